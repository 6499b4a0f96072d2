// Query files, collection splitting, path patterns.
#include "lynx/lynx_text.h"

#include <fnmatch.h>
#include <ftw.h>

#include <cstdlib>
#include <iostream>

#include "share/console_text.h"

// Handles the tool's text input: it pulls numbered queries out of a tagged file, copies a limited
// number of documents from collection files into one output file, and expands wildcard paths. In
// extraction mode FileFinder_t supplies the names and a single LynxDoc reads them in turn, so its
// document count runs on across files. The file walk collects names in a static container, so two
// searches must not run at the same time. TrimmingByDelim splits table lists.
bool LynxToken::s_echoLines = false;

// A failed open is only reported here; GetToken then returns 0 and adds nothing.
LynxToken::LynxToken(const std::string& strFileName, const std::string& strStartDelimiter,
                     const std::string& strDelimiter)
    : m_strFileName(strFileName),
      m_strDelimiter(strDelimiter),
      m_strStartDelimiter(strStartDelimiter),
      ifile(strFileName, std::ios::binary) {
    if (!ifile) std::cerr << "file open failed:" << strFileName << std::endl;
}

// A start-tag line sets the number that the following text-tag lines take over. With tags <num>
// and <quer>, the lines "<num> 12" and "<quer> abc" give ID 12 and the value " abc", leading blank
// included. Text before the first number gets ID 0. The file is read to its end, so a second call
// adds nothing.
int LynxToken::GetToken(std::vector<REDOHanToken>& vstrToken) {
    if (!ifile) return 0;
    std::uint32_t number = 0;
    std::string line;
    while (std::getline(ifile, line)) {
        if (s_echoLines) std::cout << EucKrToConsole(line) << "\n";
        // An empty tag is ruled out because find would match it at position 0 of every line.
        auto at = m_strStartDelimiter.empty() ? std::string::npos : line.find(m_strStartDelimiter);
        if (at != std::string::npos) {
            number = static_cast<std::uint32_t>(std::atoi(line.c_str() + at + m_strStartDelimiter.size()));
            continue;
        }
        at = m_strDelimiter.empty() ? std::string::npos : line.find(m_strDelimiter);
        if (at != std::string::npos) {
            REDOHanToken token;
            token.tokenID = number;
            token.tokenValue = line.substr(at + m_strDelimiter.size());
            vstrToken.push_back(token);
        }
    }
    std::cout << std::flush;
    return 0;
}

LynxDoc::LynxDoc(const std::string& outFileName, const std::string& beginTag, std::uint32_t docCounter,
                 const std::string&)
    : outFile(outFileName, std::ios::binary | std::ios::trunc), m_beginTag(beginTag), m_docCounter(docCounter) {
    if (!outFile) std::cout << "file open failed:" << outFileName << std::endl;
}

LynxDoc::~LynxDoc() = default;

// The tag counts anywhere in the line. An empty tag matches nothing, so the file is then copied
// whole and uncounted.
bool LynxDoc::IsBeginDoc(const std::string& line) const {
    return !m_beginTag.empty() && line.find(m_beginTag) != std::string::npos;
}

void LynxDoc::WriteLynxDoc() {
    if (outFile) outFile.write(m_document.data(), static_cast<std::streamsize>(m_document.size()));
    m_document.clear();
}

int LynxDoc::ReadLynxDocs(const std::string& fileName) {
    // The same stream serves file after file. It has to be closed before it can open another, and
    // clear removes the end-of-file or failure state left behind.
    inFile.close();
    inFile.clear();
    inFile.open(fileName, std::ios::binary);
    if (!inFile) {
        std::cout << "file open failed:" << fileName << std::endl;
        return -1;
    }
    // m_totalDF counts the documents written. A document ends at the next
    // begin tag or at the end of its file; lines before a file's first tag
    // are written as they stand, uncounted.
    bool inDocument = false;
    // The limit holds over all files of this object, so once it is reached later files are opened
    // but nothing is copied. With a limit of 2 and documents A, B and C, the tag of B writes A
    // (1), the tag of C writes B (2), and reading stops before C.
    bool full = m_totalDF >= m_docCounter;
    std::string line;
    while (!full && std::getline(inFile, line)) {
        if (IsBeginDoc(line)) {
            WriteLynxDoc();
            if (inDocument) ++m_totalDF;
            if (m_totalDF >= m_docCounter) {
                full = true;
                break;
            }
            inDocument = true;
        }
        m_document += line;
        m_document += '\n';
    }
    if (!full) {
        WriteLynxDoc();
        if (inDocument) ++m_totalDF;
    }
    m_document.clear();
    std::cout << " -> finished... DF:" << m_totalDF << " bye ^^;" << std::endl;
    return 0;
}

// ftw passes no user data to its callback, so the names found have to be gathered in a static
// member.
std::vector<std::string> FileFinder_t::ms_filenameContainer;
const std::string FileFinder_t::ms_allowedPattern = "*?";

FileFinder_t& FileFinder_t::Instance() {
    static FileFinder_t instance;
    return instance;
}

int FileFinder_t::_GetStartPathAndPattern(const std::string& searchPath, std::string& startPath, std::string& pattern) {
    const auto p = searchPath.find_first_of(ms_allowedPattern);
    if (p == std::string::npos) return 0;
    const auto q = searchPath.rfind('/', p);
    if (q == std::string::npos) {
        std::cerr << searchPath << " is not correct" << std::endl;
        startPath = pattern = searchPath;
        return 1;
    }
    startPath = searchPath.substr(0, q);
    pattern = searchPath.substr(q + 1);
    return 1;
}

// Returning 0 tells ftw to keep walking; another value would end the walk.
int FileFinder_t::_GetFilenames(const char* name, const struct stat*, int type) {
    if (type == FTW_F) ms_filenameContainer.emplace_back(name);
    return 0;
}

// Appends to the caller's list without clearing it. A path without a wildcard is added as it
// stands, with no check that it exists.
int FileFinder_t::GetFilenames(const std::string& searchPath, std::vector<std::string>& filenameContainer) {
    ms_filenameContainer.clear();
    std::string start, pattern;
    if (_GetStartPathAndPattern(searchPath, start, pattern) == 0) {
        std::cout << "There is no pattern" << std::endl;
        filenameContainer.push_back(searchPath);
        return 0;
    }
    if (start == searchPath) return 0;  // no '/' before the wildcard
    ftw(start.empty() ? "/" : start.c_str(), _GetFilenames, 1);
    for (const std::string& path : ms_filenameContainer) {
        if (path.size() <= start.size() + 1) continue;
        const std::string rest = path.substr(start.size() + 1);
        if (fnmatch(pattern.c_str(), rest.c_str(), FNM_PATHNAME) == 0) filenameContainer.push_back(path);
    }
    return 0;
}

int TrimmingByDelim(const std::string& Str, char delim, std::vector<std::string>& strList) {
    // The added delimiter makes sure the last word has an end to find. Runs of delimiters yield no
    // empty entries: " a  b" gives a and b, and an empty text gives nothing.
    const std::string text = Str + delim;
    std::string::size_type at = 0;
    while (true) {
        const auto begin = text.find_first_not_of(delim, at);
        if (begin == std::string::npos) break;
        const auto end = text.find(delim, begin);
        strList.push_back(text.substr(begin, end - begin));
        at = end;
    }
    return 0;
}
