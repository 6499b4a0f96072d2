// The online document handlers: append, update, delete and the id lookup
// by primary key, each through the worker's data manager with exactly one
// table open for the length of the call.
#include <string>
#include <vector>

#include "dm/data_manager.h"
#include "handler_common.h"
#include "handlers.h"
#include "server_state.h"
#include "share/quarvel_error.h"
#include "varivuz/VadeZuvido.h"

namespace {

// Steps 1 and 2 of every write: the request's first document and its table.
int resolve_first_document(const Cparameter_t& request, Cparameter_t& answer, std::string& table) {
    // Both checks come before a table is opened, so a failure here needs no CloseTable. Whatever
    // code the table lookup gave, the client sees -5502.
    if (request.documents.empty()) return answer_error(answer, -5501);
    if (table_name_of(request.documents.front().table_id, table) != 0) return answer_error(answer, -5502);
    return 0;
}

// The answer's document: only its ids.
Cdocument_t id_document(q_rec_t document_id, short table_id) {
    Cdocument_t d;
    d.document_id = document_id;
    d.table_id = table_id;
    return d;
}

// Append and update: open, write, answer the ids, close.
template <typename Write>
int write_document(const Cparameter_t& request, Cparameter_t& answer, Write write) {
    std::string table;
    if (int rc = resolve_first_document(request, answer, table); rc != 0) return rc;
    const Cdocument_t& doc = request.documents.front();
    const std::vector<section_t> sections = to_document(doc.sections);
    // If the open fails there is nothing to close, so this returns directly; every later exit goes
    // through CloseTable.
    if (int rc = dm->OpenTable(table, true); rc != 0) return answer_error(answer, rc);
    // The data manager outlives the request, so an old detail text would otherwise be appended to
    // this request's error message.
    dm->m_errmsg.clear();
    // Starts as the request's id and is handed to `write` by reference: update uses it as the key,
    // append can store the new id in it. The answer then reports whatever it holds.
    q_rec_t id = doc.document_id;
    if (int rc = write(sections, id); rc != 0) {
        // The message is copied into the answer before the table is closed, and the result of that
        // close is ignored so that the write's own code is what the client gets.
        answer_error(answer, rc, dm->m_errmsg);
        dm->CloseTable();
        return rc;
    }
    answer.documents.push_back(id_document(id, doc.table_id));
    // A failed close turns a finished write into an error, and Process then skips its after-steps.
    if (int rc = dm->CloseTable(); rc != 0) return answer_error(answer, rc);
    return 0;
}

}  // namespace

int DO_OnlineAppendDocument(const Cparameter_t& request, Cparameter_t& answer) {
    return write_document(request, answer, [](const std::vector<section_t>& doc, q_rec_t& id) {
        return dm->OnlineAppendDocument(doc, id);
    });
}

int DO_OnlineUpdateDocument(const Cparameter_t& request, Cparameter_t& answer) {
    return write_document(request, answer, [](const std::vector<section_t>& doc, q_rec_t& id) {
        return dm->OnlineUpdateDocument(id, doc);
    });
}

int DO_OnlineDeleteDocument(const Cparameter_t& request, Cparameter_t& answer) {
    std::string table;
    if (int rc = resolve_first_document(request, answer, table); rc != 0) return rc;
    if (int rc = dm->OpenTable(table, true); rc != 0) return answer_error(answer, rc);
    dm->m_errmsg.clear();
    // The answer gets no document here; success is reported by the code alone.
    const int rc = dm->OnlineDeleteDocument(request.documents.front().document_id);
    say("e =========> " + std::to_string(rc));
    if (rc != 0) {
        say("e==" + std::to_string(rc));
        answer_error(answer, rc, dm->m_errmsg);
    }
    // Closes on success and on failure alike, so that the worker does not enter its next request
    // with this table open.
    const int closed = dm->CloseTable();
    if (closed != 0) answer_error(answer, closed);
    return rc != 0 ? rc : closed;
}

int DO_OnlineGetDocumentIdTables(const Cparameter_t& request, Cparameter_t& answer) {
    if (request.documents.empty()) {
        say("no document given.............------------------");
        return answer_error(answer, -5207);
    }
    if (request.table_namelist.empty()) {
        say("no table name given.............------------------");
        return answer_error(answer, -5144);
    }
    const std::vector<section_t> doc = to_document(request.documents.front().sections);
    std::vector<std::string> tables;
    bool all = false;
    // The all-tables name anywhere in the list is enough: the other names are then ignored and the
    // data manager's list is used.
    for (const std::string& n : request.table_namelist) all = all || n == QUARVEL_ALL_TABLES;
    if (all) {
        if (int rc = dm->GetTableList(tables); rc != 0) return answer_error(answer, rc);
    } else {
        tables = request.table_namelist;
    }
    int found = 0;
    for (const std::string& table : tables) {
        // A table that cannot be opened ends the whole lookup; matches from earlier tables stay in
        // the answer beside the error.
        if (int rc = dm->OpenTable(table, false); rc != 0) return answer_error(answer, rc);
        dm->m_errmsg.clear();
        short table_id = 0;
        q_rec_t document_id = 0;
        const int rc = dm->OnlineGetDocumentIdTable(table, doc, table_id, document_id);
        // -5409 only means no match in this table, so the loop goes on. With three tables and a
        // match in the second alone, `found` ends at 1 and the result is 0.
        if (rc != 0 && rc != -5409) {
            answer_error(answer, rc, dm->m_errmsg);
            dm->CloseTable();
            return rc;
        }
        if (rc == 0) {
            answer.documents.push_back(id_document(document_id, table_id));
            ++found;
        }
        // Closed before the next round opens another table, which keeps one table open at a time.
        if (int closed = dm->CloseTable(); closed != 0) return answer_error(answer, closed);
    }
    // Also reached when the data manager's table list was empty, since the loop then never ran.
    if (found == 0) return answer_error(answer, -5409);
    return 0;
}
