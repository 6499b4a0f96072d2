// Document term files (format in dm/document_map.h).
#include "dm/document_map.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "share/line_sort.h"

namespace {

// Reads one line without its "\n"; false at the end of the file.
bool read_line(FILE* fp, std::string& line) {
    // A last line without its newline still counts as a line; false comes back only when the end
    // is met before a single character.
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(fp)) != EOF) {
        any = true;
        if (c == '\n') return true;
        line.push_back(static_cast<char>(c));
    }
    return any;
}

bool read_number(std::istringstream& in, long long& v) {
    std::string tok;
    if (!(in >> tok)) return false;
    char* end = nullptr;
    v = std::strtoll(tok.c_str(), &end, 10);
    // The whole token must be a number: "12" passes, "12x" fails.
    return end != tok.c_str() && *end == '\0';
}

}  // namespace

document_map::document_map(const std::string& filename) : m_filename(filename) {}

document_map::~document_map() {
    closeWrite();
    closeRead();
}

int document_map::initWrite() {
    m_file.open(m_filename, std::ios::out | std::ios::trunc | std::ios::binary);
    return m_file.is_open() ? 0 : -1;
}

int document_map::closeWrite() {
    if (m_file.is_open()) m_file.close();
    return 0;
}

int document_map::initRead() {
    // Closing first lets the file be opened again from its start without leaking the earlier
    // handle.
    closeRead();
    fp = std::fopen(m_filename.c_str(), "rb");
    return fp != nullptr ? 0 : -1;
}

int document_map::closeRead() {
    if (fp != nullptr) std::fclose(fp);
    fp = nullptr;
    return 0;
}

// storeToFile leaves the collected terms in place, so this has to run between documents; otherwise
// one document's locations and count would be written again under the next id.
void document_map::clear() {
    m_one_doc.clear();
    m_one_doc_stf = 0;
}

// Gathers the locations under each term, in the order given. The count grows by n on each call, so
// calls with 3 and 2 terms leave it at 5, repeated terms included.
int document_map::add(const POSTINFO* terms, int n) {
    if (n <= 0) return 0;
    m_one_doc_stf += n;
    for (int i = 0; i < n; ++i) {
        const POSTINFO& t = terms[i];
        // A key that fills all IDX_KEY_SIZE bytes need not have a terminator, hence the bounded
        // length.
        std::string key(t.key, strnlen(t.key, IDX_KEY_SIZE));
        m_one_doc[key].push_back(locinfo_t::fromTerm(t.psgNum, t.wordNum));
    }
    return 0;
}

// Blanks separate the fields and a newline ends the record, so neither may appear raw in a term:
// "a b" becomes "a\sb". Doubling the backslash keeps a term that really contains "\s" distinct
// from an escaped blank.
std::string document_map::escapeTerm(const std::string& term) {
    std::string out;
    out.reserve(term.size());
    for (char c : term) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case ' ': out += "\\s"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

bool document_map::unescapeTerm(const std::string& text, std::string& term) {
    term.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            term.push_back(text[i]);
            continue;
        }
        // A backslash at the very end has nothing to escape, so the text is malformed.
        if (++i == text.size()) return false;
        switch (text[i]) {
            case '\\': term.push_back('\\'); break;
            case 's': term.push_back(' '); break;
            case 't': term.push_back('\t'); break;
            case 'n': term.push_back('\n'); break;
            case 'r': term.push_back('\r'); break;
            default: return false;
        }
    }
    return true;
}

// Writes one line per term: term, document id, number of locations, the document's whole term
// count, then the location pairs. For document 7 with "a" at (1,2) and (1,5) and "b" at (1,3), the
// lines are "a 7 2 3 1 2 1 5" and "b 7 1 3 1 3".
int document_map::storeToFile(std::uint32_t docid) {
    if (!m_file.is_open()) return -1;
    for (const auto& [term, locs] : m_one_doc) {
        m_file << escapeTerm(term) << ' ' << docid << ' ' << locs.size() << ' ' << m_one_doc_stf;
        for (const locinfo_t& l : locs) m_file << ' ' << l.psgNum << ' ' << l.wordNum;
        m_file << '\n';
    }
    // Flushing first makes a failed write of buffered data show in the result.
    m_file.flush();
    return m_file.good() ? 0 : -1;
}

// readFromFile groups only adjacent lines of a term, so sorting comes before reading. Closing the
// writer puts all buffered lines in the input; on success the object switches to the ".out" file,
// which the next initRead opens.
int document_map::sort() {
    closeWrite();
    const std::string out = m_filename + ".out";
    const char* files[] = {m_filename.c_str()};
    if (::sort(files, 1, out.c_str()) != 0) return -1;
    m_filename = out;
    return 0;
}

// Each call returns the next term with its documents: 0 on success, -1 when no file is open or no
// line is left, -2 on a malformed line, with the list emptied.
int document_map::readFromFile(std::string& term, std::vector<one_term_info_t>& infos) {
    infos.clear();
    if (fp == nullptr) return -1;
    // Keyed by number, the documents come out in ascending id order even where sorted text puts
    // "10" before "9". For a repeated id the first line read wins.
    std::map<std::uint32_t, one_term_info_t> kept;
    std::string current;
    bool first = true;
    std::string line;
    while (true) {
        long pos = std::ftell(fp);
        if (!read_line(fp, line)) break;
        std::istringstream in(line);
        std::string escaped, text;
        long long did = 0, count = 0, stf = 0;
        if (!(in >> escaped) || !unescapeTerm(escaped, text) || !read_number(in, did) || !read_number(in, count) ||
            !read_number(in, stf) || did < 0 || count < 0 || did > 0xFFFFFFFFLL) {
            infos.clear();
            return -2;
        }
        if (first) {
            current = text;
            first = false;
        } else if (text != current) {
            // This line belongs to the next term; going back to its start lets the next call read
            // it.
            std::fseek(fp, pos, SEEK_SET);
            break;
        }
        one_term_info_t info;
        info.docid = static_cast<std::uint32_t>(did);
        info.tf = static_cast<std::int32_t>(count);
        info.stf = static_cast<std::int32_t>(stf);
        for (long long k = 0; k < count; ++k) {
            long long p = 0, w = 0;
            if (!read_number(in, p) || !read_number(in, w)) {
                infos.clear();
                return -2;
            }
            info.loc.emplace_back(static_cast<std::int16_t>(p), static_cast<std::int16_t>(w));
        }
        term = current;
        kept.emplace(info.docid, std::move(info));
    }
    if (first) return -1;
    for (auto& kv : kept) infos.push_back(std::move(kv.second));
    return 0;
}
