// The XML document-group processor (see xml_data_processor.h).
#include "xml_data_processor.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <fstream>
#include <iostream>
#include <memory>
#include <unistd.h>

#include "dbadmin_error.h"
#include "dm/check_doc.h"
#include "dm/data_manager.h"
#include "load_frame.h"
#include "loader/document_feed.h"
#include "share/console_text.h"
#include "share/document_body.h"
#include "share/file_util.h"
#include "share/iconv_str.h"
#include "share/print_count.h"
#include "share/quarvel_error.h"

namespace {

const char kMarkerText[] = "LOCKFILE : for loading specified XML documents";
const std::size_t kLineBuffer = 1000000;  // a line holds one byte less
const int kCountWidth = 8;
const char kDocGroupEnd[] = "</DOCGRP>";
const char kDocumentEnd[] = "</DOCUMENT>";

// The lines of one file, a line feed ending each (and not part of it).
class LineReader {
public:
    // A directory or unreadable file is told as such, and not opened.
    explicit LineReader(const std::string& path) : m_buf(kLineBuffer) {
        // Binary mode keeps the bytes as they are: in a file with CRLF line ends each line still
        // holds its '\r', which is why is_document_start accepts one after the tag.
        if (FileUtil::CheckInputFile(path, true) == 0) m_in.open(path, std::ios::binary);
    }
    bool is_open() const { return m_in.is_open(); }
    // 1 a line; 0 the end of the file; -1 a line longer than the buffer.
    int next(std::string& line) {
        m_in.getline(m_buf.data(), static_cast<std::streamsize>(m_buf.size()));
        const std::streamsize n = m_in.gcount();
        // The line feed was found and is counted in n, though it is not stored: "abc\n" gives n =
        // 4 and a line of 3 bytes.
        if (m_in.good()) {
            line.assign(m_buf.data(), static_cast<std::size_t>(n - 1));
            ++m_number;
            return 1;
        }
        // A last line without a line feed ends here with all n bytes its own. A call after that
        // reads nothing, so n is 0 and the result is 0, however often it is repeated.
        if (m_in.eof()) {
            line.assign(m_buf.data(), static_cast<std::size_t>(n));
            if (n > 0) ++m_number;
            return n > 0 ? 1 : 0;
        }
        // The stream failed without reaching the end of the file, so the buffer filled up before a
        // line feed came. The stream stays failed, and `line` and the line number are unchanged.
        return -1;
    }
    // The number of the last line read, from 1.
    int number() const { return m_number; }

private:
    std::ifstream m_in;
    std::vector<char> m_buf;
    int m_number = 0;
};

// "<DOCUMENT" as a whole tag name: what follows it cannot continue a name.
bool is_document_start(const std::string& line) {
    static const std::string tag = "<DOCUMENT";
    // Each hit is tested by the character after it, and the search goes on from the next position:
    // "<DOCUMENTS>" does not count, but a "<DOCUMENT " later on the same line does.
    for (std::size_t p = line.find(tag); p != std::string::npos; p = line.find(tag, p + 1)) {
        const std::size_t after = p + tag.size();
        if (after == line.size()) return true;
        const char c = line[after];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/') return true;
    }
    return false;
}

// The text between `attr` + '"' and the next '"': 1 found, 0 no such
// attribute, -1 the closing quote is missing.
int quoted_attribute(const std::string& line, const std::string& attr, std::string& value) {
    // Cleared first, so that the results 0 and -1 leave an empty value. An attribute written as
    // table="" is also empty but returns 1, and callers tell the two apart by the result.
    value.clear();
    const std::string opening = attr + "=\"";
    const std::size_t p = line.find(opening);
    if (p == std::string::npos) return 0;
    const std::size_t start = p + opening.size();
    const std::size_t end = line.find('"', start);
    if (end == std::string::npos) return -1;
    value = line.substr(start, end - start);
    return 1;
}

// The encoding named by the first line: 1 EUC-KR, 0 UTF-8, -1 none of the
// eight spellings in double quotes.
int declared_encoding(const std::string& line) {
    static const char* const euckr[] = {"EUC-KR", "euc-kr", "EUCKR", "euckr"};
    static const char* const utf8[] = {"UTF-8", "utf-8", "UTF8", "utf8"};
    const std::string opening = "encoding=\"";
    const std::size_t p = line.find(opening);
    if (p == std::string::npos) return -1;
    const std::size_t start = p + opening.size();
    // The closing quote is part of the comparison, so a longer name that merely begins with one of
    // the spellings, such as "UTF-8X", is not taken for it.
    auto named = [&](const char* name) {
        return line.compare(start, std::string(name).size() + 1, std::string(name) + "\"") == 0;
    };
    for (const char* n : euckr)
        if (named(n)) return 1;
    for (const char* n : utf8)
        if (named(n)) return 0;
    return -1;
}

std::string long_line_text(const std::string& file) {
    return "\nERROR : a line of file[" + file + "] is longer than " + std::to_string(kLineBuffer - 1) + " bytes\n";
}

void print_long_line(const std::string& file) { std::cout << long_line_text(file) << std::flush; }

// The first line: 0 with the record's encoding set, or -1 after the
// message.
int read_declaration(LineReader& reader, xml_doc_t& doc, bool announce_utf8) {
    std::string line;
    const int got = reader.next(line);
    // An empty file is no error: the encoding stays as it was, the load finds no documents and the
    // name pass finds no tables.
    if (got == 0) return 0;
    if (got < 0) {
        print_long_line(doc.fileName);
        return -1;
    }
    // The header and its encoding must both stand on the first line; a declaration that begins or
    // continues further down is refused.
    if (line.find("<?xml") == std::string::npos) {
        std::cout << "can't find xml header in file[" << doc.fileName << "]" << std::endl;
        return -1;
    }
    const int encoding = declared_encoding(line);
    if (encoding < 0) {
        std::cout << "found an invalid encoding type : [" << line << "]" << std::endl;
        return -1;
    }
    doc.encoding = encoding;
    if (encoding == 0 && announce_utf8) std::cout << "encoding: UTF-8 " << std::endl;
    return 0;
}

void print_table_error(const std::string& line) {
    std::cout << ToConsole("ERROR : 테이블이 정의되지 않았거나 잘못 정의되어 있습니다") << std::endl;
    std::cout << " line : [" << line << "]" << std::endl;
}

int action_code(const std::string& action) {
    static const char* const names[] = {"insert", "delete", "update", "skip"};
    // The index plus 2 is the code that LoadPass::endDocument switches on: insert 2, delete 3,
    // update 4, skip 5. The sizes are compared first because std::equal reads as many characters
    // of `action` as the name has.
    for (int i = 0; i < 4; ++i) {
        const std::string name = names[i];
        if (name.size() == action.size() && std::equal(name.begin(), name.end(), action.begin(), nocase_compare))
            return i + 2;
    }
    return -1;
}

// The reading side of a load pass: the file's lines after the declaration
// cut into documents, one FedGroupDocument at a time, in the read-ahead's
// thread. It prints nothing: what the pass says about the reading travels
// in the documents, in the words the pass has always used.
class GroupReading {
public:
    GroupReading(LineReader& reader, const std::string& file) : m_reader(reader), m_file(file) {}
    void read(FedGroupDocument& d);

private:
    // Why a closing line cannot end its document whole (empty: it can): a
    // line holding more than its markers ends a value that held them.
    std::string cut(const std::string& line, const std::vector<std::string>& markers) const;
    // Only blanks and comments may follow "</DOCGRP>": documents there would
    // be lost. Empty, or the message.
    std::string afterGroup(std::string rest);
    void endDocument(FedGroupDocument& d);

    // Both references must outlive this object, which the read-ahead uses from its own thread.
    LineReader& m_reader;
    const std::string& m_file;
    // After a document cut at a "</DOCUMENT>" its value held (kept only
    // under the force flag), the rest of that document up to its own closing
    // line belongs to it.
    bool m_cut_rest = false;
    int m_ended = 0;  // documents ended so far
    // The document read: after its start line, its text so far.
    bool m_in_document = false;
    std::string m_text;
};

// A document normally takes two calls: the first returns at its start line with `document` set,
// the second gathers the text and returns at the closing line with `ended` set. Splitting it this
// way lets the pass check the table and action without waiting for the text. What lies between the
// calls is kept in m_in_document and m_text.
void GroupReading::read(FedGroupDocument& d) {
    d.document = d.ended = false;
    d.end = 0;
    d.start.clear();
    d.text.clear();
    d.cut.clear();
    d.console.clear();
    // Only the message and the end mark are set. A document that ended in the same call stays in
    // `d`, and Run applies it before it prints the message.
    auto fail = [&](std::string message) {
        d.console = std::move(message);
        d.end = -1;
    };
    std::string line;
    for (;;) {
        const int got = m_reader.next(line);
        if (got < 0) return fail(long_line_text(m_file));
        // The end of the file is accepted without "</DOCGRP>", as long as no document is open; the
        // check after the loop decides that.
        if (got == 0) break;
        // Without this skip, the real closing line of a cut document would be reported as
        // "</DOCUMENT> without <DOCUMENT>". That closing line is consumed here, while a new start
        // line or the group's end falls through to the normal handling below.
        if (m_cut_rest) {
            const bool next = line.find(kDocGroupEnd) != std::string::npos || is_document_start(line);
            if (!next && line.find(kDocumentEnd) == std::string::npos) continue;
            m_cut_rest = false;
            if (!next) continue;
        }
        const std::size_t group_end = line.find(kDocGroupEnd);
        if (group_end != std::string::npos) {
            // "</DOCUMENT></DOCGRP>": the document ends before the group.
            const std::size_t doc_end = line.find(kDocumentEnd);
            if (m_in_document && doc_end != std::string::npos && doc_end < group_end) {
                d.cut = cut(line, {kDocumentEnd, kDocGroupEnd});
                endDocument(d);
            }
            // A document still open here means that "</DOCGRP>" came before its "</DOCUMENT>". The
            // loop is then left and the check after it reports the unfinished document.
            if (!m_in_document) {
                // sizeof counts the terminating null, so sizeof minus 1 is the 9 characters of
                // "</DOCGRP>", and the rest begins right after the tag.
                std::string message = afterGroup(line.substr(group_end + sizeof kDocGroupEnd - 1));
                if (!message.empty()) return fail(std::move(message));
            }
            break;
        }
        if (is_document_start(line)) {
            // Documents do not nest: a second start line before "</DOCUMENT>" ends the reading,
            // and the message shows the text gathered so far.
            if (m_in_document) {
                const std::string dashes(89, '-');
                return fail(
                    ToConsole(
                        "ERROR : 문서가 잘못 구성되어 있습니다(</DOCUMENT>태그가 나오기 전에 <DOCUMENT>태그가 나옴") +
                    "\n" + dashes + "\n" + m_text + "\n" + dashes + "\n");
            }
            m_in_document = true;
            d.document = true;
            d.start = line;
            return;
        } else if (line.find(kDocumentEnd) != std::string::npos) {
            if (!m_in_document)
                return fail("\nERROR : </DOCUMENT> without <DOCUMENT> in file[" + m_file + "]\n line : [" + line +
                            "]\n");
            // The closing line itself is not added to the text. If it holds more than the marker,
            // the reason goes into d.cut, and the lines up to the document's own end are skipped
            // on the next call.
            d.cut = cut(line, {kDocumentEnd});
            m_cut_rest = !d.cut.empty();
            endDocument(d);
            return;
        } else if (m_in_document) {
            // The reader took the line feed off, so it is put back to keep the line breaks inside
            // section values.
            m_text += line;
            m_text += '\n';
        }
    }
    // The number is that of the open document: after two ended documents the message says (3).
    if (m_in_document)
        return fail("\nERROR : the documents of file[" + m_file + "] end inside a document (" +
                    std::to_string(m_ended + 1) + ") without </DOCUMENT>\n");
    d.end = 1;
}

void GroupReading::endDocument(FedGroupDocument& d) {
    d.ended = true;
    // The swap hands the text over without copying it, which matters for large documents.
    d.text.swap(m_text);
    m_text.clear();
    // A document cut short is never stored; the others are split here, in
    // the reading thread, whatever their action.
    if (d.cut.empty())
        d.body = ParseDocumentBody(d.text);
    else
        d.body = DocumentBody();
    m_in_document = false;
    ++m_ended;
}

std::string GroupReading::cut(const std::string& line, const std::vector<std::string>& markers) const {
    if (OnlyMarkers(line, markers)) return std::string();
    return "line " + std::to_string(m_reader.number()) + " holds text beside " + markers[0];
}

std::string GroupReading::afterGroup(std::string rest) {
    // Taken before the loop, since each next() moves the number on: the message names the line of
    // "</DOCGRP>", not the last line of the file.
    const int first = m_reader.number();
    std::string line;
    for (int got; (got = m_reader.next(line)) != 0;) rest += "\n" + line;
    // The remaining lines are joined and parsed as one body, so that a comment spread over several
    // lines is recognized. One section name or any parse error is enough to refuse the file.
    const DocumentBody tail = ParseDocumentBody(rest);
    if (tail.error == DocumentBody::kNone && tail.names.empty()) return std::string();
    return "\nERROR : file[" + m_file + "] holds text after </DOCGRP> (line " + std::to_string(first) +
           "): it is not read\n";
}

// One load pass over one file.
class LoadPass {
public:
    LoadPass(XMLDataProcessor& proc, DataManager& dm, bool force, xml_doc_t& doc, const std::string& prefix,
             std::vector<std::string>& names, std::vector<std::string>& values, std::string& log)
        : m_proc(proc),
          m_dm(dm),
          m_force(force),
          m_doc(doc),
          m_prefix(prefix),
          m_names(names),
          m_values(values),
          m_log(log),
          m_tty(isatty(STDOUT_FILENO) == 1) {}
    // Every early return of Run relies on this: the open table is closed and the marker removed
    // without cleanup at the return itself.
    ~LoadPass() { release(); }

    int Run();

private:
    int startDocument(const std::string& line);
    int endDocument();
    // Opens the table of a document (sharing the one open when it is the
    // same) with its marker: 0 or the failure.
    int takeTable(const std::string& table);
    // Closes the open table and removes its marker: 0, -5 or -1.
    // `finished`: the file was read to its end.
    int releaseTable(bool finished = false);
    // After a failure: the table closed and the marker gone, quietly.
    void release();
    void summary();

    XMLDataProcessor& m_proc;
    DataManager& m_dm;
    bool m_force;
    xml_doc_t& m_doc;
    const std::string& m_prefix;
    std::vector<std::string>& m_names;
    std::vector<std::string>& m_values;
    std::string& m_log;
    bool m_tty;

    // One tally per table, in the order in which the file first names them; the summary prints
    // them in that order.
    std::vector<tbl_doc_cnt_struct> m_tallies;
    // An index, not a pointer, because push_back may move the tallies. It is -1 until a document
    // has named a table.
    std::ptrdiff_t m_current = -1;
    std::string m_text;
    std::string m_cut;  // why the current document cannot be read whole
    DocumentBody m_body;  // its sections, when it can
    std::string m_doc_table;
    // Holds the name of the open table only while m_table_open is true; after a close the old name
    // remains.
    std::string m_open_table;
    bool m_table_open = false;
    // The open table's document check, made once for its documents.
    std::unique_ptr<CheckDoc> m_check;
    JobLock m_marker;
    bool m_have_tables = false;
    std::set<std::string> m_tables;
    int m_processed = 0;
};

int LoadPass::Run() {
    LineReader reader(m_doc.fileName);
    if (!reader.is_open()) {
        std::cout << "file[" << m_doc.fileName << "] open failed...." << std::endl;
        return -1;
    }
    // The declaration is read here, before the read-ahead is given the reader; after that only the
    // reading side calls it.
    int rc = read_declaration(reader, m_doc, false);
    if (rc != 0) return rc;
    if (m_tty) {
        init_print_count(kCountWidth);
        std::cout << std::flush;
    }
    // The file is read ahead while its documents are applied; the reading
    // ends with the pass, stopped or not.
    GroupReading reading(reader, m_doc.fileName);
    // Declared after `reader` and `reading`, so it is destroyed before them on every return; its
    // callback refers to both.
    ReadAheadFeed<FedGroupDocument> feed([&reading](FedGroupDocument& d) { reading.read(d); });
    for (;;) {
        // One item can carry several things at once: for "</DOCUMENT></DOCGRP>" both `ended` and
        // `end` are set. The order of the tests below therefore matters: the document is applied
        // before the end or an error is acted on.
        FedGroupDocument& d = feed.Next();
        if (d.document) {
            rc = startDocument(d.start);
            if (rc != 0) return rc;
        }
        if (d.ended) {
            // Swaps avoid copying the text and sections; what the pass held before goes back into
            // the item, which read() clears before using it again.
            m_text.swap(d.text);
            m_cut.swap(d.cut);
            std::swap(m_body, d.body);
            rc = endDocument();
            if (rc != 0) return rc;
        }
        if (d.end < 0) {
            std::cout << d.console << std::flush;
            return -1;
        }
        if (d.end > 0) break;
    }
    // The only call that passes true. A change of table in takeTable and every failure end the
    // bulk load with false.
    rc = releaseTable(true);
    if (rc != 0) return rc;
    // A pass that stopped early has returned by now, so it prints no summary and leaves m_tdcs as
    // it was.
    summary();
    return 0;
}

int LoadPass::startDocument(const std::string& line) {
    std::string table;
    // Fails when the closing quote is missing, or when the line has no table attribute and the map
    // gave no default table.
    if (m_proc.getTableName(line, table) < 0) {
        print_table_error(line);
        return -1;
    }
    if (!table.empty()) {
        // Tables may alternate in a file: for news, mail, news the tallies are news at 0 and mail
        // at 1, and the third document goes back to 0.
        m_current = -1;
        for (std::size_t i = 0; i < m_tallies.size(); ++i)
            if (m_tallies[i].tbl_name == table) m_current = static_cast<std::ptrdiff_t>(i);
        if (m_current < 0) {
            tbl_doc_cnt_struct tally;
            tally.tbl_name = table;
            m_tallies.push_back(tally);
            m_current = static_cast<std::ptrdiff_t>(m_tallies.size() - 1);
        }
    }
    std::string action;
    if (m_proc.getAction(line, action) < 0) {
        std::cout << ToConsole("ERROR : 액션이 정의되지 않았거나 잘못 정의되어 있습니다") << std::endl;
        std::cout << " line : [" << line << "]" << std::endl;
        return -1;
    }
    m_doc.action_flag = -1;
    // Reached with action="" in the line. The default action stands in only for a missing
    // attribute, not for an empty one.
    if (action.empty()) {
        std::cout << ToConsole("ERROR : 액션이 잘못 정의되어 있습니다") << std::endl;
        std::cout << "line  : [" << line << "]" << std::endl;
        std::cout << "action(" << action.size() << ") : " << action << std::endl;
        return -1;
    }
    const int code = action_code(action);
    if (code < 0) {
        std::cout << ToConsole("ERROR  : 액션이 잘못 정의되어 있습니다") << std::endl;
        std::cout << "action : [" << action << "]" << std::endl;
        std::cout << "line   : [" << line << "]" << std::endl;
        return -1;
    }
    m_doc.action_flag = code;
    m_doc_table = table;
    // The table is locked and opened whatever the action is, so even a document that is only
    // counted needs a table that exists and can be opened.
    return takeTable(table);
}

int LoadPass::takeTable(const std::string& table) {
    // Consecutive documents of one table share one opening, one check and one bulk load. A file
    // that alternates between two tables closes and reopens at each change.
    if (m_table_open && table == m_open_table) return 0;
    int rc = releaseTable();
    if (rc != 0) return rc;
    // The table list is fetched once per pass, at the first document, and serves all later changes
    // of table.
    if (!m_have_tables) {
        std::vector<std::string> list;
        rc = m_dm.GetTableList(list);
        if (rc != 0) {
            QuarvelError::PrintError(rc, m_dm.m_errmsg);
            return rc;
        }
        m_tables.insert(list.begin(), list.end());
        m_have_tables = true;
    }
    // The name becomes a file name only when it is one of the database's
    // tables; anything else is the report of a table that does not open.
    if (!IsFileSafeName(table) || m_tables.count(table) == 0) {
        DBAdminError::PrintErrorMsg(-5124, "table name : '" + table + "'");
        return -5124;
    }
    // The marker comes before OpenTable, so the table is opened only once this run holds its job
    // lock file.
    if (m_marker.TakePath(m_prefix + table, kMarkerText) != 0) return -1;
    rc = m_dm.OpenTable(table, false);
    if (rc != 0) {
        DBAdminError::PrintErrorMsg(rc, "table name : '" + table + "'");
        // m_table_open is still false here, so release() will not try to close a table that never
        // opened; only the marker has to go.
        m_marker.Finish("file deletion failed: ");
        return rc;
    }
    // Set before BeginBulkLoad, so that release() closes the table if that call fails.
    m_table_open = true;
    m_open_table = table;
    // Built from the schema of the table just opened, so it must come after OpenTable; both
    // closing paths drop it before CloseTable.
    m_check = std::make_unique<CheckDoc>(m_dm.m_table_schema);
    // The table's documents go in as one bulk load, as in the other loads.
    rc = m_dm.BeginBulkLoad();
    if (rc != 0) {
        DBAdminError::PrintErrorMsg(rc, "table name : '" + table + "'");
        release();
        return rc;
    }
    return 0;
}

int LoadPass::releaseTable(bool finished) {
    if (!m_table_open) return 0;
    // Dropped before the closing starts, so that the destructor does not close the table a second
    // time when CloseTable or the marker's removal fails.
    m_table_open = false;
    m_check.reset();
    m_dm.EndBulkLoad(finished);
    const int rc = m_dm.CloseTable();
    if (rc != 0) {
        DBAdminError::PrintErrorMsg(rc, "table name : '" + m_open_table + "'");
        // The marker is removed even though the close failed, and the result is -5 whatever code
        // CloseTable gave; that code appears only in the message.
        m_marker.Finish("file deletion failed: ");
        return -5;
    }
    // Here a marker that cannot be removed counts as a failure and stops the pass, unlike in the
    // index command, which goes on.
    return m_marker.Finish("file deletion failed: ");
}

void LoadPass::release() {
    m_check.reset();
    if (m_table_open) {
        m_table_open = false;
        m_dm.EndBulkLoad(false);
        // The result is dropped on purpose: the failure that led here has its own code, and that
        // is the one returned.
        m_dm.CloseTable();
    }
    m_marker.Finish("file deletion failed: ");
}

int LoadPass::endDocument() {
    // Counts every ended document, rejected ones included, so the number in a message gives the
    // document's position in the file.
    ++m_doc.total_count;
    m_doc.document.swap(m_text);
    // m_current was set by startDocument, which must have returned 0 before Run comes here.
    tbl_doc_cnt_struct& tally = m_tallies[static_cast<std::size_t>(m_current)];
    const bool cut = !m_cut.empty();
    if (cut) {
        std::cout << "\nERROR : document (" << m_doc.total_count << ") of file[" << m_doc.fileName
                  << "] cannot be read whole: " << m_cut << std::endl;
        m_cut.clear();
        // Without the force flag a document that was cut stops the load; with it the document is
        // counted as rejected and the file goes on.
        if (!m_force) return -1;
        ++tally.rejectedCnt;
    }
    // A cut document is switched to 0, which no action uses, so it is neither inserted nor counted
    // a second time under its action.
    switch (cut ? 0 : m_doc.action_flag) {
        case 0: break;
        case 2: {
            const int rc =
                m_proc.InsertBulkXMLDoc(m_dm, *m_check, m_body, m_force, m_doc, m_doc_table, m_names, m_values, m_log);
            // Comes back only under the force flag; the reason has already been printed by
            // InsertBulkXMLDoc.
            if (rc == XMLDataProcessor::kRejected) {
                ++tally.rejectedCnt;
            } else if (rc != 0) {
                std::cout << "Can't insert xml doc " << std::endl;
                return rc;
            } else {
                ++tally.insertedCnt;
            }
            break;
        }
        case 3: ++tally.deletedCnt; break;
        case 4: ++tally.updatedCnt; break;
        // Takes code 5, the skip action, as startDocument lets only the codes 2 to 5 through.
        default: ++tally.skippedCnt; break;
    }
    ++m_processed;
    if (m_tty) {
        print_count(m_processed, kCountWidth);
        std::cout << std::flush;
    }
    m_text.clear();
    m_doc.document.clear();
    // InsertBulkXMLDoc appends to both lists and then stores all they hold, so sections left here
    // would end up in the next document.
    m_names.clear();
    m_values.clear();
    return 0;
}

void LoadPass::summary() {
    const std::string line(75, '=');
    std::string out =
        "\n" + line + "\n" + "The number of the inserted/deleted/updated/skipped/ documents in each table\n";
    for (const tbl_doc_cnt_struct& t : m_tallies) {
        // Rejected documents belong to the total: 3 inserted, 1 skipped and 1 rejected give 5.
        // Their own line is printed only when there are some.
        const int total = t.insertedCnt + t.deletedCnt + t.updatedCnt + t.skippedCnt + t.rejectedCnt;
        out += "## " + t.tbl_name + " ##\n";
        out += "Inserted Doc : " + std::to_string(t.insertedCnt) + "\n";
        out += "Deleted Doc : " + std::to_string(t.deletedCnt) + "\n";
        out += "Updated Doc : " + std::to_string(t.updatedCnt) + "\n";
        out += "Skipped Doc : " + std::to_string(t.skippedCnt) + "\n";
        if (t.rejectedCnt > 0) out += "Rejected Doc : " + std::to_string(t.rejectedCnt) + "\n";
        out += "Total Processed Doc: " + std::to_string(total) + "\n";
    }
    out += line + "\n";
    std::cout << out << std::flush;
    // Leaves the counts with the processor, where they outlast this pass.
    m_proc.m_tdcs = m_tallies;
}

}  // namespace

bool nocase_compare(char c1, char c2) {
    // The casts are needed because toupper is defined only for unsigned char values and EOF; a
    // byte above 127 may be negative as a plain char.
    return std::toupper(static_cast<unsigned char>(c1)) == std::toupper(static_cast<unsigned char>(c2));
}

int XMLDataProcessor::InitXMLProcessor(xml_doc_t& moonseo, const std::string& default_table,
                                       const std::string& default_action, const std::string& file_name) {
    defaultTblName = default_table;
    // A map without an action leads to skipping, so a document is inserted only if its own line or
    // the map says so.
    defaultAction = default_action.empty() ? "SKIP" : default_action;
    moonseo.fileName = file_name;
    return 0;
}

int XMLDataProcessor::getTableName(std::string line, std::string& table_name) {
    // Returns 0 for a name from the line and 1 for the default. A missing closing quote is an
    // error and does not fall back to the default.
    const int found = quoted_attribute(line, "table", table_name);
    if (found < 0) return -1;
    if (found > 0) return 0;
    if (defaultTblName.empty()) return -1;
    table_name = defaultTblName;
    return 1;
}

int XMLDataProcessor::getAction(std::string line, std::string& action) {
    const int found = quoted_attribute(line, "action", action);
    if (found < 0) return -1;
    // Returns 1 whether the action came from the line or from the default, so the caller cannot
    // tell which it was.
    if (found == 0) action = defaultAction.empty() ? "SKIP" : defaultAction;
    return 1;
}

int XMLDataProcessor::ProcessingXMLFile(DataManager& dm, bool force, xml_doc_t& moonseo,
                                        const std::string& temp_lock_file_name, std::vector<std::string>& section_names,
                                        std::vector<std::string>& section_values, std::string& log) {
    LoadPass pass(*this, dm, force, moonseo, temp_lock_file_name, section_names, section_values, log);
    return pass.Run();
}

int XMLDataProcessor::InsertBulkXMLDoc(DataManager& dm, CheckDoc& check, const DocumentBody& body, bool force,
                                       xml_doc_t& moonseo, const std::string&, std::vector<std::string>& section_names,
                                       std::vector<std::string>& section_values, std::string&) {
    const std::string dashes(67, '-');
    const std::string number = std::to_string(moonseo.total_count);
    auto dumped = [&](const std::string& message) {
        std::cout << ToConsole(message) << "\n" << dashes << "\n" << body.text << std::endl << dashes << std::endl;
    };
    // The first three errors stop the load even under the force flag; only stray text can be
    // turned into a rejection.
    switch (body.error) {
        case DocumentBody::kNone: break;
        case DocumentBody::kUnclosedComment:
            std::cout << ToConsole("ERROR [" + number + " : 주석의 끝('-->')을 >찾을 수 없습니다") << "\n"
                      << body.text << std::endl;
            return -1;
        case DocumentBody::kNoTagEnd: dumped("ERROR [" + number + " : '>'를 찾을 수 없습니다"); return -1;
        case DocumentBody::kNoEndTag: dumped("ERROR : 종료태그[" + body.detail + "]를 찾을 수 없습니다"); return -1;
        case DocumentBody::kStrayText:
            // A value that held its section's end tag was cut there.
            dumped("ERROR [" + number + " : text outside the sections [" + body.detail +
                   "]: the document cannot be read whole");
            return force ? kRejected : -1;
    }
    for (std::size_t i = 0; i < body.names.size(); ++i) {
        section_names.push_back(body.names[i]);
        // Only the values of an EUC-KR file are converted; the section names are passed on as they
        // were read.
        section_values.push_back(moonseo.encoding == 1 ? EUCONVCODE(body.values[i]) : body.values[i]);
    }

    std::vector<section_t> document;
    document.reserve(section_names.size());
    // Takes everything in the two lists, which must therefore be empty on entry; LoadPass clears
    // them after each document.
    for (std::size_t i = 0; i < section_names.size(); ++i) document.emplace_back(section_names[i], section_values[i]);
    // Checked before the insert, so a document that does not fit the table's schema never reaches
    // the bulk load.
    int rc = check.Check(document);
    if (rc != 0) {
        std::cout << std::endl;
        QuarvelError::PrintError(rc, check.m_errmsg);
        return force ? kRejected : rc;
    }
    q_rec_t docid = 0;
    rc = dm.BulkInsertDocument(document, docid);
    if (rc == 0) return 0;
    DBAdminError::PrintErrorMsg(rc, dm.m_errmsg);
    // Under the force flag just these two codes reject the single document; any other code stops
    // the load. The message is printed in both cases.
    if (force && (rc == -5403 || rc == -5406)) return kRejected;
    return rc;
}

int XMLDataProcessor::GetTableNames(xml_doc_t& moonseo, std::vector<std::string>& table_names) {
    LineReader reader(moonseo.fileName);
    if (!reader.is_open()) {
        std::cout << "file[" << moonseo.fileName << "] open failed...." << std::endl;
        return -1;
    }
    if (read_declaration(reader, moonseo, true) != 0) return -1;
    // Starts with the names already in the caller's list, so those are not added again.
    std::set<std::string> seen(table_names.begin(), table_names.end());
    std::string line;
    for (int got; (got = reader.next(line)) != 0;) {
        if (got < 0) {
            print_long_line(moonseo.fileName);
            return -1;
        }
        if (line.find(kDocGroupEnd) != std::string::npos) break;
        // Only start lines are looked at and the action is not read, so a table named solely by
        // skip or delete documents is listed, and thus indexed, too.
        if (!is_document_start(line)) continue;
        std::string table;
        if (getTableName(line, table) < 0) {
            print_table_error(line);
            return -1;
        }
        // The set only filters repeats, while the list keeps the order of first appearance: news,
        // mail, news gives news, mail.
        if (!table.empty() && seen.insert(table).second) table_names.push_back(table);
    }
    return 0;
}
