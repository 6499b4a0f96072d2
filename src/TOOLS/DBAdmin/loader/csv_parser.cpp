// The CSV record reader (see loader/csv_parser.h).
//
// States of the record cutter: 0 start of a field, 1 inside quotes, 2 a
// quote seen inside quotes, 3 after the closing quote, 11 unquoted field.
#include "loader/csv_parser.h"

#include <algorithm>
#include <iostream>

#include "section_dump.h"
#include "share/console_text.h"
#include "share/file_util.h"
#include "share/iconv_str.h"
#include "share/string_util.h"

namespace {

std::string trim(std::string s) {
    StringUtil::TrimString(s, " \t\r\n");
    return s;
}

}  // namespace

CSVParser::~CSVParser() { CloseCSVParser(); }

int CSVParser::InitCSVParser(const std::string& filename, const std::string& encoding) {
    m_first_get = true;
    m_ended = false;
    // The reader takes the stream's buffer directly, which throws on a
    // directory: such a file is refused first.
    if (FileUtil::CheckInputFile(filename, true) != 0) return -5600;
    csv_file = std::make_unique<std::ifstream>(filename, std::ios::binary);
    if (!csv_file->is_open()) return -5600;
    if (encoding != "EUCKR" && encoding != "EUC-KR" && encoding != "UTF8" && encoding != "UTF-8") return -9999;
    return 0;
}

int CSVParser::CloseCSVParser() {
    csv_file.reset();
    m_first_get = false;
    return 0;
}

int CSVParser::GetNextDocument(std::vector<std::string>& fields, unsigned& line_count, const csv_struct_t& csv_struct,
                               const std::string& src_encoding, const std::string& dst_encoding) {
    return GetNextDocument(fields, line_count, static_cast<int>(csv_struct.column_list.size()), src_encoding,
                           dst_encoding);
}

int CSVParser::GetNextDocument(std::vector<std::string>& fields, unsigned& line_count, int limit,
                               const std::string& src_encoding, const std::string& dst_encoding) {
    fields.clear();
    if (!csv_file || m_ended) return NO_MORE_DOCUMENT;
    std::streambuf* sb = csv_file->rdbuf();
    std::vector<std::string> raw;
    std::string field;
    int state = 0;
    // Past the limit the rest of the record is read and dropped, so that it
    // is not taken for a record of its own.
    bool too_many = false;
    auto complete = [&] {
        if (!too_many) raw.push_back(field);
        field.clear();
    };
    auto check_limit = [&](unsigned line) {
        if (too_many || static_cast<long long>(raw.size()) <= limit) return;
        print("\nERROR : Found Too many fields ...\nline : " + std::to_string(line) + "\n");
        PrintFields(raw, "EUC-KR");
        m_failed_line = line;
        too_many = true;
        raw.clear();
    };
    // The field that ends a record is checked too: one field past the limit
    // (an unquoted comma in the last column) would otherwise be dropped
    // without a word. At a line feed the count already stands on the next
    // line.
    auto end_of_record = [&](bool at_line_feed) {
        complete();
        check_limit(at_line_feed ? line_count - 1 : line_count);
        if (too_many) return -1;
        return convert_document_to_utf8(raw, fields, src_encoding, dst_encoding);
    };
    for (;;) {
        check_limit(line_count);
        const int ch = sb->sbumpc();
        if (ch == std::char_traits<char>::eof()) {
            m_ended = true;
            break;
        }
        const char c = static_cast<char>(ch);
        if (c == '\n') ++line_count;
        if (c == '\r') continue;
        switch (state) {
            case 0:
                if (c == '\n') return end_of_record(true);
                if (c == '"') {
                    state = 1;
                } else if (c == ',') {
                    complete();
                } else {
                    field += c;
                    state = 11;
                }
                break;
            case 1:
                if (c == '"')
                    state = 2;
                else
                    field += c;
                break;
            case 2:
                if (c == '\n') return end_of_record(true);
                if (c == '"') {
                    field += '"';
                    state = 1;
                } else if (c == ',') {
                    complete();
                    state = 0;
                } else {
                    field += c;
                    state = 3;
                }
                break;
            default:  // 3 and 11: the rest of the field up to a comma or a line feed
                if (c == '\n') return end_of_record(true);
                if (c == ',') {
                    complete();
                    state = 0;
                } else {
                    field += c;
                }
                break;
        }
    }
    // The end of the file inside a record: it ends there (a last field left
    // empty, as after a final comma, still counts).
    if (too_many) return -1;
    if (raw.empty() && field.empty()) return NO_MORE_DOCUMENT;
    return end_of_record(false);
}

int CSVParser::convert_document_to_utf8(const std::vector<std::string>& src, std::vector<std::string>& dst,
                                        const std::string& src_encoding, const std::string& dst_encoding) {
    for (const std::string& f : src) {
        std::string out;
        if (IconvString(src_encoding, dst_encoding, trim(f), out) != 0) return -5065;
        dst.push_back(std::move(out));
    }
    return 0;
}

int CSVParser::MakeSections(const std::vector<std::string>& fields, const csv_struct_t& csv_struct,
                            std::vector<section_t>& sections) {
    sections.clear();
    const size_t n = std::min(fields.size(), csv_struct.column_list.size());
    for (size_t i = 0; i < n; ++i) {
        const column_t& c = csv_struct.column_list[i];
        if (!c.do_skip) sections.emplace_back(c.mapping_section, fields[i]);
    }
    return 0;
}

void CSVParser::PrintSections(const std::vector<section_t>& sections) { loader_detail::DumpSections(sections); }

void CSVParser::PrintFields(const std::vector<std::string>& fields, const std::string& encoding) {
    const bool utf8 = encoding == "UTF8" || encoding == "UTF-8";
    std::string text = "\n==[Dump fields]========================================\n";
    for (size_t i = 0; i < fields.size(); ++i)
        text += "[" + std::to_string(i + 1) + "] : " + (utf8 ? ToConsole(fields[i]) : EucKrToConsole(fields[i])) + "\n";
    text += std::string(57, '=') + "\n";
    print(text);
}

void CSVParser::print(const std::string& text) {
    if (m_console != nullptr)
        *m_console += text;
    else
        std::cout << text;
}
