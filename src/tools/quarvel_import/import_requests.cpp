// Applying one document to the server: an insert is appended; a delete or
// an update first finds the stored document by the primary key its
// sections carry (in both passes), then, in the execute pass, deletes or
// replaces it; a skip sends nothing. Each request goes over its own
// connection with standard output silenced, since the client library
// prints while it works.
#include <iostream>

#include "import_doc.h"
#include "protocol/ClientLIB.h"
#include "protocol/StdoutRedirect.h"

namespace {

// Marks stand for the outcome of a document when -p is not given; every
// hundredth closes its row.
void mark(const T_DOC& doc, char c) {
    if (doc.print_more_flag) return;
    std::cout << c;
    if (doc.doc_no % 100 == 0) std::cout << " [" << doc.doc_no << "]\n";
    std::cout << std::flush;
}

int request(const T_DOC& doc, const std::string& name, Cparameter_t& in, Cparameter_t& out) {
    ClientLIB client(doc.ip, doc.port, false);
    out = Cparameter_t();
    RedirectStdoutInit();
    const int rc = client.Request(name, in, out);
    RedirectStdoutClose();
    return rc;
}

std::vector<Csection_t> sections_of(const std::vector<std::string>& names, const std::vector<std::string>& values) {
    std::vector<Csection_t> out(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        out[i].section_name = names[i];
        out[i].section_value = values[i];
    }
    return out;
}

Cdocument_t document(int16_t table_id, uint32_t document_id, std::vector<Csection_t> sections) {
    Cdocument_t d;
    d.table_id = table_id;
    d.document_id = document_id;
    d.sections = std::move(sections);
    return d;
}

// An answer that must carry a document but carries none is a failed
// request, never a read of an empty list.
void missing_document(Cparameter_t& answer) {
    answer.errcode = -1004;
    answer.errmsg = "Server Message Error";
}

std::string error_text(const Cparameter_t& answer) {
    return answer.errmsg + "(" + std::to_string(answer.errcode) + ")";
}

// A failed document under -o: the line with -p, the mark without; the run
// ends non-zero.
void go_on_after(T_DOC& doc, const std::string& line) {
    doc.failed = true;
    if (doc.print_more_flag)
        std::cout << line << std::endl;
    else
        mark(doc, 'E');
}

// A document that cannot be read whole, after its report: without -o the
// run ends here; under -o it is counted as failed for its action and named,
// and the run goes on to end non-zero.
void unreadable(T_DOC& doc) {
    if (!doc.force_flag) StopRun();
    int& fail = doc.action_flag == 1 ? doc.insert_fail : doc.action_flag == 2 ? doc.delete_fail : doc.update_fail;
    fail += 1;
    go_on_after(doc, "ERROR(READ)-[" + std::to_string(doc.doc_no) + "] : file[" + doc.file_name +
                         "] : the document cannot be read whole");
}

// A section the table's schema lacks would be refused or lost: the name of
// the first, or empty. A schema listed without its sections, and the
// system's "SYS." sections (which the list may leave out), are not checked.
std::string unknown_section(const std::string& table, const Cparameter_t& db_info,
                            const std::vector<std::string>& names) {
    for (const Cschema_info_t& s : db_info.schemas)
        for (const Ctable_info_t& t : s.tables) {
            if (t.table_name != table || s.basic_sections.empty()) continue;
            for (const std::string& name : names) {
                // The system's sections may be left out of the list.
                bool known = name.rfind("SYS.", 0) == 0;
                for (const Cbasic_section_t& b : s.basic_sections) known = known || b.section_name == name;
                if (!known) return name;
            }
            return "";
        }
    return "";
}

void stop_with(const std::string& line) {
    std::cout << line << std::endl;
    StopRun();
}

void insert(T_DOC& doc, const Cparameter_t& db_info, const std::string& table, const std::vector<std::string>& names,
            const std::vector<std::string>& values, const std::string& keys) {
    const std::string no = std::to_string(doc.doc_no);
    doc.insert_fail += 1;
    if (table.empty()) {
        std::cout << "ERROR(INSERT)-[" << no << Con("] : 삽입될 테이블을 지정하시기 바랍니다.\n");
        StopRun();
    }
    const int table_id = getTableID(table, db_info);
    if (table_id < 0) {
        std::cout << "ERROR(INSERT)-[" << no << Con("] : 지정한 테이블 [") << table << Con("]을 찾을 수 없습니다.\n");
        StopRun();
    }
    if (doc.execute_flag == 0) {
        doc.insert_fail -= 1;
        mark(doc, '.');
        return;
    }
    Cparameter_t in, out;
    in.documents.push_back(document(static_cast<int16_t>(table_id), 0, sections_of(names, values)));
    int rc = request(doc, "APPEND_DOCUMENT", in, out);
    if (rc == 0 && doc.print_more_flag && out.documents.empty()) {
        missing_document(out);
        rc = CLIENT_BAD_ANSWER;
    }
    if (rc != 0) {
        if (out.errcode == -1104)
            stop_with("ERROR(INSERT) : check <AccessList> element in the server configuration file");
        const std::string tail = table + ") [" + no + "] : " + error_text(out);
        if (!doc.force_flag) stop_with("ERROR(INSERT)-[" + no + "]" + tail);
        go_on_after(doc, "ERROR(INSERT)-[" + no + "] " + tail);
        return;
    }
    if (doc.print_more_flag)
        std::cout << "INSERT(" << table << ")-" << no << " : [" << keys << "]<-->[" << out.documents[0].table_id << ","
                  << out.documents[0].document_id << "]" << std::endl;
    else
        mark(doc, 'I');
    doc.insert_fail -= 1;
    doc.insert_success += 1;
    doc.service_time += static_cast<int>(out.service_time);
}

// Deletes (update false) or updates the document the key finds.
void change(T_DOC& doc, const Cparameter_t& db_info, bool update, const std::string& table,
            const std::vector<std::string>& names, const std::vector<std::string>& values, const std::string& keys,
            bool has_keys) {
    const std::string no = std::to_string(doc.doc_no);
    const std::string op = update ? "UPDATE" : "DELETE";
    const std::string head = "ERROR(" + op + ")-[" + no + "] : ";
    int& fail = update ? doc.update_fail : doc.delete_fail;
    int& success = update ? doc.update_success : doc.delete_success;
    fail += 1;
    if (table.empty()) {
        std::cout << "ERROR(" << op << ")-[" << no
                  << Con(update ? "] : 수정될 문서의 테이블을 지정하시기 바랍니다.\n"
                                : "] : 삭제될 문서의 테이블을 지정하시기 바랍니다.\n");
        StopRun();
    }
    if (table != kAllTables && getTableID(table, db_info) < 0)
        stop_with(head + Con("테이블명[") + table + Con("]을 찾을 수 없습니다"));

    Cparameter_t in, out;
    in.table_namelist.push_back(table);
    in.documents.push_back(document(0, 0, sections_of(names, values)));
    int rc = request(doc, "GET_DOCUMENT_ID_WITH_DOCUMENT", in, out);
    if (out.documents.size() > 1) {
        std::string report = head + "too many documents to " + (update ? "update" : "delete") + " in table[" + table +
                             "]\n[" + (has_keys ? keys : "") + "]<-->[";
        for (const Cdocument_t& d : out.documents)
            report += " (" + std::to_string(d.table_id) + "," + std::to_string(d.document_id) + ") ";
        report += "]";
        if (!doc.force_flag) stop_with(report);
        go_on_after(doc, report);
        return;
    }
    if (rc == 0 && out.documents.empty()) {
        missing_document(out);
        rc = CLIENT_BAD_ANSWER;
    }
    if (rc != 0) {
        std::string report = head + error_text(out);
        if (update) stop_with(report);
        if (has_keys) report += "\nPrimary Key Lists : [" + keys + "]\n";
        if (!doc.force_flag) {
            std::cout << report << (has_keys ? "" : "\n") << std::flush;
            StopRun();
        }
        if (has_keys) report.pop_back();
        go_on_after(doc, report);
        return;
    }
    doc.service_time += static_cast<int>(out.service_time);
    const Cdocument_t found = out.documents[0];
    in.documents.assign(1, document(found.table_id, found.document_id,
                                    update ? sections_of(names, values) : std::vector<Csection_t>()));
    if (doc.execute_flag == 0) {
        fail -= 1;
        mark(doc, '.');
        return;
    }
    rc = request(doc, update ? "UPDATE_DOCUMENT" : "DELETE_DOCUMENT", in, out);
    if (rc == 0 && update && doc.print_more_flag && out.documents.empty()) {
        missing_document(out);
        rc = CLIENT_BAD_ANSWER;
    }
    if (rc != 0) {
        if (out.errcode == -1104)
            stop_with("ERROR(" + op + ") : check <AccessList> element in the server configuration file");
        if (!doc.force_flag) stop_with(head + error_text(out));
        go_on_after(doc, head + error_text(out));
        return;
    }
    if (!doc.print_more_flag)
        mark(doc, update ? 'U' : 'D');
    else if (update)
        std::cout << "UPDATE(" << table << "[" << found.table_id << "," << found.document_id << "])-" << no << " : ["
                  << keys << "]<-->[" << out.documents[0].table_id << "," << out.documents[0].document_id << "]"
                  << std::endl;
    else
        std::cout << "DELETE(" << table << ")-" << no << " : [" << keys << "]<-->[" << found.table_id << ","
                  << found.document_id << "]" << std::endl;
    fail -= 1;
    success += 1;
    doc.service_time += static_cast<int>(out.service_time);
}

}  // namespace

int getTableID(const std::string& table, const Cparameter_t& db_info) {
    for (const Cschema_info_t& s : db_info.schemas)
        for (const Ctable_info_t& t : s.tables)
            if (t.table_name == table) return t.table_id;
    return -1;
}

int getPKLists(const std::string& table, const Cparameter_t& db_info, std::vector<std::string>& names) {
    for (const Cschema_info_t& s : db_info.schemas)
        for (const Ctable_info_t& t : s.tables)
            if (t.table_name == table) {
                for (const Cprimary_section_t& p : s.primary_sections) names.push_back(p.primary_section_name);
                return 1;
            }
    return -1;
}

std::string printPKLists(const std::vector<std::string>& pk_names, const std::vector<std::string>& names,
                         const std::vector<std::string>& values) {
    if (pk_names.empty()) return "";
    std::string text;
    bool matched = false;
    for (size_t i = 0; i < names.size(); ++i)
        for (const std::string& pk : pk_names)
            if (pk == names[i]) {
                text += values[i] + "|";
                matched = true;
            }
    if (!matched) return "#########";
    text.pop_back();
    return Con(text);
}

int ProcessingDocument(T_DOC& doc, const Cparameter_t& db_info) {
    if (doc.action_flag == 4) {
        if (doc.print_more_flag)
            std::cout << "SKIP-" << doc.doc_no << std::endl;
        else
            mark(doc, 'S');
        doc.skip_count += 1;
        return 1;
    }
    std::vector<std::string> names, values;
    const std::string dump = Con("=============== 문서 덤프 ===============================\n") +
                             FileTextToConsole(doc.document_text, doc.encoding) + "\n";
    if (!doc.cut.empty()) {
        std::cout << "ERROR [" << doc.doc_no << "] : " << doc.cut << "\n" << dump;
        unreadable(doc);
        return 1;
    }
    if (AnalyzeDocument(doc, names, values) < 0) {
        std::cout << "ERROR [" << doc.doc_no << "] : AnalyzeDocument()\n" << dump;
        unreadable(doc);
        return 1;
    }
    const std::string table = doc.table_name.empty() ? doc.default_table : doc.table_name;
    // A NUL byte would end the value in the server's key but not in the
    // stored section.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i].find('\0') != std::string::npos) {
            std::cout << "ERROR [" << doc.doc_no << "] : section[" << Con(names[i]) << "] holds a NUL byte\n" << dump;
            unreadable(doc);
            return 1;
        }
    if (const std::string name = unknown_section(table, db_info, names); !name.empty()) {
        std::cout << "ERROR [" << doc.doc_no << "] : section[" << Con(name) << "] is not in the schema of table["
                  << table << "]\n"
                  << dump;
        unreadable(doc);
        return 1;
    }
    if (doc.convert_flag == 1) ChangeSpecialChars(doc, names, values);
    std::vector<std::string> pk_names;
    getPKLists(table, db_info, pk_names);
    const std::string keys = printPKLists(pk_names, names, values);
    switch (doc.action_flag) {
        case 1: insert(doc, db_info, table, names, values, keys); break;
        case 2:
        case 3: change(doc, db_info, doc.action_flag == 3, table, names, values, keys, !pk_names.empty()); break;
        default: break;
    }
    return 1;
}
