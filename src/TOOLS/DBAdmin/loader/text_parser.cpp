// The tagged-text document reader (see loader/text_parser.h).
//
// Error record (one per rejected document, appended to the error file):
//   <border string>\n#QUARVEL_ERROR=<reason>\n#<section>=<value>\n ...
// or, for a document that could not be split, the border line and error
// line followed by the document text as read. Values are written in the
// data file's encoding, so that the record can be corrected and loaded again
// with the same loader map.
#include "loader/text_parser.h"

#include <algorithm>
#include <iostream>
#include <strings.h>
#include <string_view>
#include <utility>

#include "line_reader.h"
#include "section_dump.h"
#include "share/file_util.h"
#include "share/iconv_str.h"

namespace {

// Whether the line that starts at `at` of `text` (and runs to its end) is a
// border line.
bool is_border_line(const std::string& text, std::size_t at, const std::string& border) {
    return text.size() > at && !border.empty() && text.compare(at, border.size(), border) == 0;
}

// The text without its leading and trailing blanks (all blanks: empty).
std::string_view trim(std::string_view s) {
    const char* const blanks = " \t\r\n";
    const size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// Asked twice a document: compared in place, without an upper-cased copy.
bool is_utf8_name(const std::string& encoding) {
    return (encoding.size() == 5 && strcasecmp(encoding.c_str(), "UTF-8") == 0) ||
           (encoding.size() == 4 && strcasecmp(encoding.c_str(), "UTF8") == 0);
}

// UTF-8 text back in the data file's encoding; unchanged when no converter
// exists for it.
std::string in_file_encoding(const std::string& text, const std::string& encoding) {
    if (is_utf8_name(encoding)) return text;
    std::string out;
    if (IconvString("UTF-8", encoding, text, out) != 0) return text;
    return out;
}

void append_record(const std::string& filename, const std::string& record) {
    FileUtil fu;
    if (fu.IsExist(filename))
        fu.AppendFile(filename, record);
    else
        fu.WriteFile(filename, record);
}

// The line cutter of the two document sources. The lines are read straight
// into the document, which starts with "\n"; a border line read there is
// taken off again.
template <typename Source>
int cut_document(Source& src, bool& first_get, std::string& document, const std::string& border_string) {
    document.assign(1, '\n');
    for (;;) {
        const std::size_t at = document.size();
        if (!loader_detail::AppendTextLine(src, document)) break;
        if (is_border_line(document, at, border_string)) {
            document.resize(at);
            if (first_get) {
                first_get = false;
                continue;
            }
            break;
        }
        if (first_get) document.resize(at);
    }
    if (first_get) {
        document.clear();
        return TextParser::BORDER_STRING_NOT_FOUND;
    }
    return 0;
}

struct BufferSource {
    const std::string& text;
    std::int64_t& pos;
    bool chunk(const char*& p, std::size_t& n) const {
        if (pos >= static_cast<std::int64_t>(text.size())) return false;
        p = text.data() + pos;
        n = text.size() - static_cast<std::size_t>(pos);
        return true;
    }
    void skip(std::size_t n) { pos += static_cast<std::int64_t>(n); }
    int get() { return pos < static_cast<std::int64_t>(text.size()) ? static_cast<unsigned char>(text[pos++]) : -1; }
    int peek() const {
        return pos < static_cast<std::int64_t>(text.size()) ? static_cast<unsigned char>(text[pos]) : -1;
    }
};

}  // namespace

TextParser::TextParser() = default;

TextParser::~TextParser() { CloseParser(); }

int TextParser::InitParser(const std::string& filename, const std::string& encoding) {
    m_first_get = true;
    m_file_ended = false;
    m_block.clear();
    m_block_pos = 0;
    // The reader takes the stream's buffer directly, which throws on a
    // directory: such a file is refused first.
    if (FileUtil::CheckInputFile(filename, true) != 0) return -5600;
    text_file = std::make_unique<std::ifstream>(filename, std::ios::binary);
    if (!text_file->is_open()) return -5600;
    if (encoding == "EUCKR" || encoding == "EUC-KR" || encoding == "UTF8" || encoding == "UTF-8") {
        m_read_from_file = true;
        return 0;
    }
    m_read_from_file = false;
    FileUtil fu;
    std::string raw;
    if (fu.ReadFile(filename, raw) != 0) return -5600;
    if (IconvString(encoding, "UTF-8", raw, m_contents) != 0) return -5065;
    m_contents_size = static_cast<std::int64_t>(m_contents.size());
    m_contents_pos = 0;
    return 0;
}

int TextParser::getNextDocumentFromFile(std::string& document, const std::string& border_string) {
    if (m_file_ended || !text_file) return NO_MORE_DOCUMENT;
    loader_detail::StreamSource src{text_file->rdbuf(), m_file_ended, m_block, m_block_pos};
    return cut_document(src, m_first_get, document, border_string);
}

int TextParser::getNextDocumentFromBuffer(std::string& document, const std::string& border_string) {
    if (m_contents_pos >= m_contents_size) return NO_MORE_DOCUMENT;
    BufferSource src{m_contents, m_contents_pos};
    return cut_document(src, m_first_get, document, border_string);
}

int TextParser::GetNextDocument(std::string& document, const std::string& border_string,
                                const std::string& org_encoding, const std::string& dst_encoding) {
    document.clear();
    if (!m_read_from_file) return getNextDocumentFromBuffer(document, border_string);
    // Sound UTF-8 read for UTF-8 is the document as it stands: it is read in
    // place and only checked, the conversion's copy left out.
    const bool same = is_utf8_name(org_encoding) && is_utf8_name(dst_encoding);
    std::string& raw = same ? document : m_raw;
    raw.clear();
    const int rc = getNextDocumentFromFile(raw, border_string);
    if (rc != 0) return rc;
    if (same) {
        if (IsWellFormedUtf8(document)) return 0;
        m_raw.swap(document);
    }
    if (IconvString(org_encoding, dst_encoding, m_raw, document) != 0) return -5065;
    return 0;
}

int TextParser::SplitIntoSections(const std::string& document, const doc_struct_t& doc_struct,
                                  std::vector<section_t>& sections, std::string& err_log) {
    // Start of each recognised tag (the character after its "\n") and the
    // tag, in document order; of two tags found at one place the first of
    // the structure counts. A tag occurs where a "\n" is followed by its
    // name: one walk over the line ends finds every occurrence of every tag.
    const std::vector<doc_tag_t>& tags = doc_struct.tag_list;
    m_tag_first.assign(tags.size(), std::string::npos);
    m_tag_twice.assign(tags.size(), 0);
    for (size_t nl = document.find('\n'); nl != std::string::npos; nl = document.find('\n', nl + 1)) {
        // The line's first byte settles most tags without a comparison.
        const int first = nl + 1 < document.size() ? static_cast<unsigned char>(document[nl + 1]) : -1;
        for (size_t i = 0; i < tags.size(); ++i) {
            const std::string& name = tags[i].tag_name;
            if (!name.empty() && static_cast<unsigned char>(name[0]) != first) continue;
            if (document.compare(nl + 1, name.size(), name) != 0) continue;
            if (m_tag_first[i] == std::string::npos)
                m_tag_first[i] = nl + 1;
            else
                m_tag_twice[i] = 1;
        }
    }
    std::vector<std::pair<size_t, size_t>>& found = m_tag_found;
    found.clear();
    for (size_t i = 0; i < tags.size(); ++i) {
        if (m_tag_first[i] == std::string::npos) continue;
        if (m_tag_twice[i] != 0) {
            err_log = "TAG[" + tags[i].tag_name + "] was duplicated...";
            return TOO_MANY_TAGS;
        }
        found.emplace_back(m_tag_first[i], i);
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                found.end());
    const size_t before = sections.size();
    for (auto it = found.begin(); it != found.end(); ++it) {
        const doc_tag_t& tag = doc_struct.tag_list[it->second];
        auto next = std::next(it);
        // The value ends at the "\n" that opens the next tag's line.
        const size_t end = next == found.end() ? document.size() : next->first - 1;
        const size_t start = it->first + tag.tag_name.size();
        if (tag.do_skip) continue;
        std::string_view value = start < end ? trim(std::string_view(document).substr(start, end - start)) : "";
        const std::string& name = tag.mapping_section;
        if (value.empty() && (name == "SYS.DATE" || name == "SYS.CDATE" || name == "SYS.UDATE"))
            value = "_QUARVEL_DATE_";
        section_t& section = sections.emplace_back();
        section.secName = name;
        section.secVal.assign(value.data(), value.size());
        section.secLen = static_cast<std::int32_t>(value.size());
    }
    return sections.size() > before ? 0 : NO_SPLIT_RESULT;
}

int TextParser::WriteSections(const std::string& filename, const std::string& border_string,
                              const std::string& encoding, const std::vector<section_t>& section,
                              const std::string& err_log) {
    std::string record = border_string + "\n" + "#QUARVEL_ERROR=" + err_log + "\n";
    for (const section_t& s : section) record += "#" + s.secName + "=" + in_file_encoding(s.secVal, encoding) + "\n";
    append_record(filename, record);
    return 0;
}

int TextParser::WriteDocument(const std::string& filename, const std::string& border_string,
                              const std::string& encoding, const std::string& _doc, const std::string& err_log) {
    append_record(filename, border_string + "\n#QUARVEL_ERROR=" + err_log + in_file_encoding(_doc, encoding));
    return 0;
}

void TextParser::PrintSections(const std::vector<section_t>& section) { loader_detail::DumpSections(section); }

int TextParser::CloseParser() {
    text_file.reset();
    m_first_get = false;
    return 0;
}
