// Text pieces of the retrieval experiment tool: the test-collection query
// file reader (LynxToken), the collection splitter (LynxDoc), the path
// pattern expander (FileFinder_t) and the one-character splitter
// (TrimmingByDelim). Plain bytes throughout: no character-set conversion.
//
// Query file: a line holding the number tag sets the current query number
// (what follows the tag's first occurrence, read as atoi reads); otherwise
// a line holding the text tag makes one query of the current number whose
// text is all after the tag; other lines are ignored.
//
// Single-threaded; FileFinder_t's instance lives until the process ends.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

struct REDOHanToken {
    std::uint32_t tokenID = 0;
    std::string tokenValue;
    void clear() {
        tokenID = 0;
        tokenValue.clear();
    }
};

class LynxToken {
public:
    LynxToken(const std::string& strFileName, const std::string& strStartDelimiter, const std::string& strDelimiter);
    // Appends one token per text line: 0.
    int GetToken(std::vector<REDOHanToken>& vstrToken);

    // Set by the builds that echo every query-file line as read.
    static bool s_echoLines;

private:
    std::string m_strFileName;
    std::string m_strDelimiter;
    std::string m_strStartDelimiter;
    std::ifstream ifile;
};

// Splits raw collection files at a begin tag into one output file, up to
// a document limit counted over every file of one extraction. A document
// runs from its begin-tag line to the next begin tag or the end of its
// file; lines before a file's first begin tag are copied uncounted. The
// output is the documents' lines, each followed by "\n".
class LynxDoc {
public:
    LynxDoc(const std::string& outFileName, const std::string& beginTag, std::uint32_t docCounter,
            const std::string& extFileName = "");
    ~LynxDoc();
    // 0, or -1 when the file cannot be opened.
    int ReadLynxDocs(const std::string& fileName);
    void WriteLynxDoc();
    bool IsBeginDoc(const std::string& line) const;

private:
    std::ifstream inFile;
    std::ofstream outFile;
    std::string m_document;
    std::string m_beginTag;
    std::string m_outFileName;
    std::uint32_t m_totalDF = 0;
    std::uint32_t m_docCounter = 0;
};

class FileFinder_t {
public:
    static FileFinder_t& Instance();
    // Appends the files under the path's start directory whose rest matches
    // its wildcard pattern (no wildcard: the path itself): 0.
    int GetFilenames(const std::string& searchPath, std::vector<std::string>& filenameContainer);
    // 1 when the path has a wildcard ('*' or '?').
    int _GetStartPathAndPattern(const std::string& searchPath, std::string& startPath, std::string& pattern);
    static int _GetFilenames(const char* name, const struct stat* status, int type);

    static std::vector<std::string> ms_filenameContainer;
    static const std::string ms_allowedPattern;

private:
    FileFinder_t() = default;
};

// Appends the runs between delimiters (no empty token): 0.
int TrimmingByDelim(const std::string& Str, char delim, std::vector<std::string>& strList);
