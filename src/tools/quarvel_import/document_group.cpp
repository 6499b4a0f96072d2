// Reading one document-group file for the import tool. It is a line
// scanner, not an XML parser: the file's first markup after blanks and
// comments is the XML declaration with its encoding; "<DOCGRP>" stands on a
// later line; every document starts on a line holding "<DOCUMENT" (with its
// action and table attributes) and ends on a line holding "</DOCUMENT";
// "</DOCGRP>" ends the group. The lines in between are the body, a flat
// run of <SECTION>value</SECTION> elements.
#include <iostream>
#include <istream>

#include "import_doc.h"
#include "share/document_body.h"
#include "share/file_util.h"
#include "share/iconv_str.h"

namespace {

constexpr size_t kLineLimit = 999999;

// Lines of a file with their numbers; a line over the limit is reported,
// never cut silently.
class LineReader {
public:
    explicit LineReader(std::istream& in) : in_(in) {}
    // False at the end of the file. `too_long` is set for a line over the
    // limit (its rest is skipped).
    bool next(std::string& line, bool& too_long) {
        line.clear();
        too_long = false;
        std::streambuf* sb = in_.rdbuf();
        bool any = false;
        for (;;) {
            const int ch = sb->sbumpc();
            if (ch == std::char_traits<char>::eof()) break;
            any = true;
            if (ch == '\n') break;
            if (line.size() < kLineLimit)
                line.push_back(static_cast<char>(ch));
            else
                too_long = true;
        }
        if (any) ++number_;
        return any;
    }
    int number() const { return number_; }

private:
    std::istream& in_;
    int number_ = 0;
};

void dump_body(const std::string& body, int dashes, int encoding) {
    const std::string line(static_cast<size_t>(dashes), '-');
    std::cout << line << "\n" << FileTextToConsole(body, encoding) << "\n" << line << "\n";
}

// A header-class error: -1 under -o, else the end of the run.
int header_error(T_DOC& doc) {
    if (doc.force_flag) {
        doc.failed = true;
        return -1;
    }
    StopRun();
}

int line_too_long(T_DOC& doc, int line) {
    std::cout << "ERROR : line " << line << " of file[" << doc.file_name << "] is longer than " << kLineLimit
              << " characters" << std::endl;
    return header_error(doc);
}

// The header scan's states: 1 between markup, 2 after "<", 3 and 4 the
// dashes of "<!--", 5 to 7 inside a comment and its end, 10 to 12 "?xml",
// 13 the declaration found; 0 an error.
int scan_header_line(const std::string& line, int state) {
    for (char c : line) {
        switch (state) {
            case 1:
                if (c == ' ' || c == '\t' || c == '\n') break;
                state = c == '<' ? 2 : 0;
                break;
            case 2: state = c == '!' ? 3 : c == '?' ? 10 : 0; break;
            case 3:
            case 4: state = c == '-' ? state + 1 : 0; break;
            case 5:
                if (c == '-') state = 6;
                break;
            case 6: state = c == '-' ? 7 : 5; break;
            case 7: state = c == '>' ? 1 : 5; break;
            case 10: state = c == 'x' ? 11 : 0; break;
            case 11: state = c == 'm' ? 12 : 0; break;
            case 12: state = c == 'l' ? 13 : 0; break;
        }
        if (state == 0 || state == 13) break;
    }
    return state;
}

// The encoding attribute's value in double quotes: 0 EUC-KR, 1 UTF-8, -1.
int header_encoding(const std::string& line) {
    const std::string key = "encoding=\"";
    const size_t at = line.find(key);
    if (at == std::string::npos) return -1;
    const size_t end = line.find('"', at + key.size());
    if (end == std::string::npos) return -1;
    const std::string name = line.substr(at + key.size(), end - at - key.size());
    if (name == "EUC-KR" || name == "euc-kr" || name == "EUCKR" || name == "euckr") return 0;
    if (name == "UTF-8" || name == "utf-8" || name == "UTF8" || name == "utf8") return 1;
    return -1;
}

// The value of NAME="..." in the line: 1 found, 0 absent, -1 unclosed.
int quoted_attribute(const std::string& line, const std::string& name, std::string& value) {
    const std::string key = name + "=\"";
    const size_t at = line.find(key);
    if (at == std::string::npos) return 0;
    const size_t end = line.find('"', at + key.size());
    if (end == std::string::npos) return -1;
    value = line.substr(at + key.size(), end - at - key.size());
    return 1;
}

bool has_lower(const std::string& s) {
    for (char c : s)
        if (c >= 'a' && c <= 'z') return true;
    return false;
}

bool has_upper(const std::string& s) {
    for (char c : s)
        if (c >= 'A' && c <= 'Z') return true;
    return false;
}

bool same_word(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

// Resolves the action and the table of a DOCUMENT line into the record.
void start_document(T_DOC& doc, const std::string& line) {
    std::string action, table;
    const std::string shown = FileTextToConsole(line, doc.encoding);
    if (getAction(doc.default_action, line, action) < 0) {
        std::cout << Con("ERROR : 액션이 정의되지 않았거나 잘못 정의되어 있습니다") << "\n"
                  << " line : [" << shown << "]" << std::endl;
        StopRun();
    }
    if (getTableName(doc.default_table, line, table) < 0) {
        std::cout << Con("ERROR : 테이블이 정의되지 않았거나 잘못 정의되어 있습니다") << "\n"
                  << " line : [" << shown << "]" << std::endl;
        StopRun();
    }
    doc.table_name = table;
    static const char* const kActions[] = {"insert", "delete", "update", "skip"};
    for (int i = 0; i < 4; ++i)
        if (same_word(action, kActions[i])) {
            doc.action_flag = i + 1;
            return;
        }
    const std::string shown_action = FileTextToConsole(action, doc.encoding);
    if (action.empty())
        std::cout << Con("ERROR : 액션이 잘못 정의되어 있습니다") << "\n"
                  << "line  : [" << shown << "]\n"
                  << "action(" << action.size() << ") : " << shown_action << std::endl;
    else
        std::cout << Con("ERROR  : 액션이 잘못 정의되어 있습니다") << "\n"
                  << "action : [" << shown_action << "]\n"
                  << "line   : [" << shown << "]" << std::endl;
    StopRun();
}

bool is_utf8(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80) {
            size_t length = 0;
            return iconv_string("UTF-8", "UTF-8", text.data(), text.data() + text.size(), nullptr, &length) == 0;
        }
    return true;
}

// A section name as the server's schema holds it (UTF-8). The system's own
// writers of document groups (the export tool, the table dumps) put names
// into EUC-KR files as stored, in UTF-8; a file written wholly in EUC-KR
// carries them in EUC-KR. A name that is valid UTF-8 is taken as written,
// any other is converted like the values: as written no section could
// match it.
std::string section_name(const std::string& name, int encoding) {
    return encoding == 1 || is_utf8(name) ? name : EUCONVCODE(name);
}

void malformed(const T_DOC& doc, const std::string& what, int line) {
    std::cout << Con("ERROR : 문서가 잘못 구성되어 있습니다(" + what + ") : file[") << doc.file_name << "] line["
              << line << "]" << std::endl;
    StopRun();
}

void end_document(T_DOC& doc, std::string& body, bool& open, const Cparameter_t& db_info) {
    doc.doc_no += 1;
    doc.document_text = body;
    ProcessingDocument(doc, db_info);
    body.clear();
    doc.cut.clear();
    open = false;
}

// After "</DOCGRP>" only blanks and comments may follow: documents there
// (the group cut by a value that held its end) would be lost. Under -o the
// run goes on and ends non-zero.
void after_group(T_DOC& doc, LineReader& reader, std::string rest) {
    const int first = reader.number();
    std::string line;
    bool too_long = false;
    while (reader.next(line, too_long)) rest += "\n" + line;
    const DocumentBody tail = ParseDocumentBody(rest);
    if (tail.error == DocumentBody::kNone && tail.names.empty()) return;
    std::cout << "ERROR : file[" << doc.file_name << "] holds text after </DOCGRP> (line " << first
              << "): it is not read" << std::endl;
    doc.failed = true;
    if (!doc.force_flag) StopRun();
}

std::string ordinal(int n) {
    if (n == 1) return "1st ";
    if (n == 2) return "2nd ";
    if (n == 3) return "3rd ";
    return std::to_string(n) + "th ";
}

// The execute pass's file summary, on the console and (with -l) in the log.
void file_summary(T_DOC& doc) {
    const std::string dashes(60, '-');
    const float seconds = static_cast<float>(doc.end_time - doc.start_time);
    const float service = static_cast<float>(doc.service_time) / 1000;
    const float docs = static_cast<float>(doc.doc_no);
    const std::string counters = CounterLines(doc.insert_success, doc.insert_fail, doc.delete_success, doc.delete_fail,
                                              doc.update_success, doc.update_fail, doc.skip_count);
    auto write = [&](std::ostream& out, auto text, const std::string& processed) {
        out << dashes << "\n"
            << ordinal(doc.file_no) << "filename : " << doc.file_name << "\n"
            << text("시작 시간 : " + KoreanTime(doc.start_time)) << "\n"
            << text("종료 시간 : " + KoreanTime(doc.end_time)) << "\n"
            << dashes << "\n"
            << "total execution time : " << doc.end_time - doc.start_time << " seconds [avg. " << seconds / docs
            << "]\n"
            << "QUARVEL service time : " << service << " seconds [avg. " << service / docs << "]\n"
            << processed << counters;
    };
    std::cout << "\n";
    write(std::cout, Con, "total " + std::to_string(doc.doc_no) + " document(s) processed\n");
    std::cout << std::flush;
    if (doc.log_flag) {
        write(doc.log_stream, Log, "processed document(s) : " + std::to_string(doc.doc_no) + "\n");
        doc.log_stream.flush();
    }
}

}  // namespace

int getAction(const std::string& default_action, const std::string& line, std::string& action) {
    std::string value;
    const int found = quoted_attribute(line, "action", value);
    if (found < 0) return -1;
    if (found == 0) {
        if (default_action.empty()) return -1;
        action = default_action;
        return 1;
    }
    // An upper-case default overrides lower-case and empty actions; a
    // lower-case one only fills in a missing attribute.
    if (!default_action.empty() && !has_lower(default_action) && !has_upper(value)) value = default_action;
    action = value;
    return 1;
}

int getTableName(const std::string& default_table, const std::string& line, std::string& table) {
    std::string value;
    const int found = quoted_attribute(line, "table", value);
    if (found < 0) return -1;
    if (found == 1) {
        table = value;
        return 0;
    }
    if (default_table.empty()) return -1;
    table = default_table;
    return 1;
}

int AnalyzeDocument(T_DOC& doc, std::vector<std::string>& names, std::vector<std::string>& values) {
    const DocumentBody body = ParseDocumentBody(doc.document_text);
    switch (body.error) {
        case DocumentBody::kNone: break;
        case DocumentBody::kUnclosedComment:
            std::cout << "ERROR [" << doc.doc_no << Con(" : 주석의 끝('-->')을 찾을 수 없습니다") << std::endl;
            dump_body(body.text, 67, doc.encoding);
            return -1;
        case DocumentBody::kNoTagEnd:
            std::cout << "ERROR [" << doc.doc_no << Con(" : '>'를 찾을 수 없습니다") << std::endl;
            dump_body(body.text, 67, doc.encoding);
            return -1;
        case DocumentBody::kNoEndTag:
            std::cout << Con("ERROR : 종료태그[") << FileTextToConsole(body.detail, doc.encoding)
                      << Con("]를 찾을 수 없습니다") << std::endl;
            dump_body(body.text, 67, doc.encoding);
            return -1;
        case DocumentBody::kStrayText:
            // A value that held its section's end tag was cut there.
            std::cout << "ERROR [" << doc.doc_no << " : text outside the sections ["
                      << FileTextToConsole(body.detail, doc.encoding) << "]" << std::endl;
            dump_body(body.text, 67, doc.encoding);
            return -1;
    }
    for (std::size_t i = 0; i < body.names.size(); ++i) {
        const std::string& value = body.values[i];
        names.push_back(section_name(body.names[i], doc.encoding));
        values.push_back(doc.encoding == 1 ? value : EUCONVCODE(value));
    }
    return 1;
}

int ChangeSpecialChars(T_DOC& doc, const std::vector<std::string>& names, std::vector<std::string>& values) {
    static const struct {
        const char* entity;
        char c;
    } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}};
    for (size_t i = 0; i < values.size() && i < names.size(); ++i) {
        if (!doc.sections.empty() && doc.sections.count(names[i]) == 0) continue;
        const std::string& v = values[i];
        std::string out;
        out.reserve(v.size());
        for (size_t p = 0; p < v.size();) {
            bool decoded = false;
            if (v[p] == '&')
                for (const auto& e : kEntities)
                    if (v.compare(p, std::char_traits<char>::length(e.entity), e.entity) == 0) {
                        out.push_back(e.c);
                        p += std::char_traits<char>::length(e.entity);
                        decoded = true;
                        break;
                    }
            if (!decoded) out.push_back(v[p++]);
        }
        values[i] = std::move(out);
    }
    return 1;
}

int ProcessingOneFile(T_DOC& doc, const Cparameter_t& db_info) {
    std::ifstream in;
    if (FileUtil::CheckInputFile(doc.file_name) == 0) in.open(doc.file_name, std::ios::binary);
    if (!in.is_open()) {
        std::cout << "ERROR : file[" << doc.file_name << "] open failed....\n";
        doc.failed = true;
        return -1;
    }
    LineReader reader(in);
    std::string line;
    bool too_long = false;

    // The header: blanks and comments, then the XML declaration.
    int state = 1;
    std::string header;
    for (;;) {
        if (!reader.next(line, too_long)) {
            header.clear();
            break;
        }
        if (too_long) return line_too_long(doc, reader.number());
        state = scan_header_line(line, state);
        if (state == 0) {
            std::cout << "ERROR : there are some errors in header part[" << doc.file_name << "]" << std::endl;
            return header_error(doc);
        }
        if (state == 13) {
            header = line;
            break;
        }
    }
    if (header.find("<?xml") == std::string::npos) {
        std::cout << "ERROR : can't find xml header in file[" << doc.file_name << "]" << std::endl;
        return header_error(doc);
    }
    const int encoding = header_encoding(header);
    if (encoding < 0) {
        std::cout << "ERROR : found an invalid encoding type : [" << FileTextToConsole(header, 1) << "]" << std::endl;
        StopRun();
    }
    doc.encoding = encoding;

    for (;;) {
        if (!reader.next(line, too_long)) {
            std::cout << Con("ERROR : 문서가 잘못 구성되어 있습니다(<DOCGRP>태그를 발견하지 못했습니다.\n")
                      << std::flush;
            StopRun();
        }
        if (too_long) return line_too_long(doc, reader.number());
        if (line.find("<DOCGRP>") != std::string::npos) break;
    }

    bool open = false;
    std::string body;
    // A closing line that holds more than its markers ends a value that
    // held them: the document is cut there.
    auto check_cut = [&](const std::vector<std::string>& markers) {
        if (!OnlyMarkers(line, markers))
            doc.cut = "line " + std::to_string(reader.number()) + " holds text beside " + markers[0];
    };
    // After a document cut at a "</DOCUMENT" its value held, the rest of
    // that document up to its own closing line belongs to it.
    bool cut_rest = false;
    while (reader.next(line, too_long)) {
        if (too_long) return line_too_long(doc, reader.number());
        if (cut_rest) {
            const bool next =
                line.find("</DOCGRP>") != std::string::npos || line.find("<DOCUMENT") != std::string::npos;
            if (!next && line.find("</DOCUMENT") == std::string::npos) continue;
            cut_rest = false;
            if (!next) continue;
        }
        const size_t group_end = line.find("</DOCGRP>");
        if (group_end != std::string::npos) {
            if (open) {
                // The last document may end on the group's closing line.
                const size_t doc_end = line.find("</DOCUMENT>");
                if (doc_end == std::string::npos || doc_end > group_end)
                    doc.cut =
                        "the document group ends inside the document (line " + std::to_string(reader.number()) + ")";
                else
                    check_cut({"</DOCUMENT>", "</DOCGRP>"});
                end_document(doc, body, open, db_info);
            }
            after_group(doc, reader, line.substr(group_end + 9));
            break;
        }
        if (line.find("<DOCUMENT") != std::string::npos) {
            if (open) {
                std::cout << Con(
                    "ERROR : 문서가 잘못 구성되어 있습니다(</DOCUMENT>태그가 나오기 전에 "
                    "<DOCUMENT>태그가 나옴\n");
                dump_body(body, 89, doc.encoding);
                StopRun();
            }
            start_document(doc, line);
            open = true;
        } else if (line.find("</DOCUMENT") != std::string::npos) {
            if (!open) malformed(doc, "<DOCUMENT>태그 없이 </DOCUMENT>태그가 나옴", reader.number());
            check_cut({"</DOCUMENT>"});
            cut_rest = !doc.cut.empty();
            end_document(doc, body, open, db_info);
        } else if (open) {
            body += line;
            body += "\n";
        }
    }
    if (!doc.print_more_flag && doc.doc_no % 100 != 0) std::cout << " [" << doc.doc_no << "]\n";
    in.close();
    doc.end_time = time(nullptr);
    if (doc.execute_flag == 0)
        std::cout << "\n" << doc.doc_no << " document(s) checked\n";
    else
        file_summary(doc);
    std::cout << std::flush;
    return 0;
}
