// The dispatcher: every request name the server answers, with its access
// class, its lock on the pid file, its handler and the steps after it.
//
// Locks: read (shared fcntl lock on the pid file) for retrievals, reads and
// structured queries; write (exclusive) for document and XML-node writes,
// schema processing and sequence writes; none for status, information,
// keyword and dirty-set requests. A lock that cannot be taken is answered
// as an error (the pid file cannot be opened: "File Open error").
#include <time.h>

#include <iostream>

#include "dm/data_manager.h"
#include "handlers.h"
#include "protocol/Message.h"
#include "query_setup.h"
#include "server_state.h"
#include "share/file_util.h"
#include "share/quarvel_error.h"
#include "stores/mem_m.h"
#include "stores/set_m.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

extern DataManager* dm;

namespace {

enum Access { ENTRY, ADMIN };
enum Lock { NO_LOCK, READ_LOCK, WRITE_LOCK };
enum After { NOTHING, DOC_APPEND, DOC_UPDATE, DOC_DELETE, XML_WRITE, SCHEMA_REFRESH, REPRODUCE_LOG };

constexpr int kLockFailure = -1203;  // "File Open error": the pid file could not be locked

using Handler = int (*)(const Cparameter_t&, Cparameter_t&);

// Constant data: the table is in place in every worker from its start.
struct Route {
    const char* names[2];  // the second may be null
    Access access;
    Lock lock;
    Handler handler;
    After after;
};

void set_error(Cparameter_t& answer, int code) {
    answer.errcode = code;
    answer.errmsg = QuarvelError::GetErrorMsg(code);
}

int check_dirty_set(const Cparameter_t& request, Cparameter_t& answer) {
    say("in set_id:" + std::to_string(request.set_id));
    bool dirty = false;
    const int rc = sm->check_dirty(request.set_id, dirty);
    answer.flag = dirty;
    say(std::string("out flag:") + (dirty ? "1" : "0"));
    // A set that no longer exists counts as dirty.
    if (rc == 0 || dirty) return 0;
    answer.errcode = rc;
    answer.errmsg = sm->err_msg(rc);
    return rc;
}

constexpr Route kRoutes[] = {
    {{"GET_DB_INFO"}, ENTRY, NO_LOCK, DO_DataBaseInfo, NOTHING},
    {{"CHECK_DIRTY_SET"}, ENTRY, NO_LOCK, check_dirty_set, NOTHING},
    {{"GET_TOPIC_INFO"}, ENTRY, NO_LOCK, DO_GetTopicInfo, NOTHING},
    {{"GET_HUMAN_NET_INFO"}, ENTRY, NO_LOCK, DO_GetHumanNetInfo, NOTHING},
    {{"GET_SET_INFO", "GET_META_INFO_QUERY"}, ENTRY, NO_LOCK, DO_SetInfo, NOTHING},
    {{"RETRIEVE", "RETRIEVE_BULK_GROUPBY"}, ENTRY, READ_LOCK, DO_Retrieve, NOTHING},
    {{"REVO_RETRIEVE"}, ENTRY, READ_LOCK, DO_REVORetrieve, NOTHING},
    {{"REVO_GET_DOCUMENTS_FROM_RESULT"}, ENTRY, READ_LOCK, DO_REVOGetDocumentsFromResult, NOTHING},
    {{"MULTIPLE_RETRIEVE"}, ENTRY, READ_LOCK, DO_MultipleTableRetrieve, NOTHING},
    {{"MULTIPLE_RETRIEVE_IN_RESULT"}, ENTRY, READ_LOCK, DO_MultipleTableRetrieveInResult, NOTHING},
    {{"RETRIEVE_IN_RESULT"}, ENTRY, READ_LOCK, DO_RetrieveInResult, NOTHING},
    {{"RETRIEVE_SIMILAR_DOCUMENTS"},
     ENTRY,
     READ_LOCK,
     [](const Cparameter_t& q, Cparameter_t& a) { return DO_RetrieveSimilarDocuments(q, a); },
     NOTHING},
    {{"GET_REALTIME_KEYWORD"}, ENTRY, NO_LOCK, DO_RealTimeKeyWord, NOTHING},
    {{"GET_TOP_KEYWORD"}, ENTRY, NO_LOCK, DO_TopKeyWord, NOTHING},
    {{"GET_DOCUMENTS_FROM_RESULT", "GET_BULK_DOCUMENTS_FROM_RESULT"},
     ENTRY,
     READ_LOCK,
     DO_DocumentsFromResult,
     NOTHING},
    {{"GET_DOCUMENTS_WITH_IDS"}, ENTRY, READ_LOCK, DO_DocumentsWithIDs, NOTHING},
    {{"GET_DOCUMENTS_WITH_PRIMARY_KEY"}, ENTRY, READ_LOCK, DO_DocumentsWithPrimaryKey, NOTHING},
    {{"GET_DOCUMENT_ID_WITH_DOCUMENT"}, ENTRY, READ_LOCK, DO_OnlineGetDocumentIdTables, NOTHING},
    {{"SORT_BY_SECTION"}, ENTRY, READ_LOCK, DO_SortBySection, NOTHING},
    {{"GET_CATEGORY"}, ENTRY, READ_LOCK, DO_Category, NOTHING},
    {{"RETRIEVE_DOCUMENTS_WITH_FOREIGN_KEY"}, ENTRY, NO_LOCK, DO_RetrieveDocumentsWithForeignKey, NOTHING},
    {{"BROWSE_ALL_DOCUMENTS"}, ENTRY, READ_LOCK, DO_BrowseAllDocuments, NOTHING},
    {{"GET_MAX_SECTION_VALUE_LIST"}, ENTRY, READ_LOCK, DO_MaxSectionValueList, NOTHING},
    {{"DO_SEQUENCE"}, ENTRY, NO_LOCK, DO_Sequence, NOTHING},  // a write: see sequence_writes
    {{"GET_XML_NODES_FROM_RESULT"}, ENTRY, READ_LOCK, DO_XmlNodesFromResult, NOTHING},
    {{"GET_XML_NODES_WITH_IDS"}, ENTRY, READ_LOCK, DO_XmlNodesWithIDs, NOTHING},
    {{"GET_XML_NODES_INFO"}, ENTRY, READ_LOCK, DO_XmlNodesInfo, NOTHING},
    {{"GET_XML_TREE"}, ENTRY, READ_LOCK, DO_XmlTree, NOTHING},
    {{"CALCULATE"}, ENTRY, READ_LOCK, DO_StatisticalSectionManager, NOTHING},
    {{"PROCESS_DATABASE_SCHEMA"},
     ADMIN,
     WRITE_LOCK,
     [](const Cparameter_t& q, Cparameter_t& a) { return DO_OnlineProcessDatabaseSchema(config->m_db_dir, q, a); },
     SCHEMA_REFRESH},
    {{"APPEND_DOCUMENT"}, ADMIN, WRITE_LOCK, DO_OnlineAppendDocument, DOC_APPEND},
    {{"UPDATE_DOCUMENT"}, ADMIN, WRITE_LOCK, DO_OnlineUpdateDocument, DOC_UPDATE},
    {{"DELETE_DOCUMENT"}, ADMIN, WRITE_LOCK, DO_OnlineDeleteDocument, DOC_DELETE},
    {{"APPEND_XML_NODE"}, ADMIN, WRITE_LOCK, DO_OnlineAppendXMLNode, XML_WRITE},
    {{"UPDATE_XML_NODE"}, ADMIN, WRITE_LOCK, DO_OnlineUpdateXMLNode, XML_WRITE},
    {{"DELETE_XML_NODE"}, ADMIN, WRITE_LOCK, DO_OnlineDeleteXMLNode, XML_WRITE},
    {{"MOVE_XML_NODE"}, ADMIN, WRITE_LOCK, DO_OnlineMoveXMLNode, XML_WRITE},
    {{"REPRODUCE_XML_NODE"}, ENTRY, READ_LOCK, DO_OnlineReproduceXMLNode, REPRODUCE_LOG},
};

// A sequence request that stores a value (type 1 sets; type 0 with the
// flag increments) is a write.
bool sequence_writes(const Cparameter_t& request) {
    return request.sequence_type == 1 || (request.sequence_type == 0 && request.flag);
}

// After every write: a checkpoint only when one is due (see
// LogRemoveWhenDue); the commit has made the write durable already.
int remove_logs() {
    const int rc = dm->LogRemoveWhenDue();
    if (rc != 0) {
        QuarvelError::PrintError(rc);
        say("ERROR e = " + std::to_string(rc));
    }
    return rc;
}

int memory_step(After after, const Cparameter_t& request, const Cparameter_t& answer) {
    const Cdocument_t& doc = request.documents.front();
    std::string table;
    if (int rc = tablesInfo->FindTable(doc.table_id, table); rc != 0) {
        QuarvelError::PrintError(rc);
        say("ERROR e = " + std::to_string(rc));
        say("Cann't Find Table name ");
        return rc;
    }
    if (config->m_memory_sections.empty()) return 0;
    for (const Csection_t& s : doc.sections) {
        if (!config->m_memory_sections.count(s.section_name)) continue;
        int rc;
        if (after == DOC_APPEND) {
            const q_rec_t did = answer.documents.empty() ? 0 : answer.documents.front().document_id;
            rc = mem_m->insertSectionInMemory(table, s.section_name, did, s.section_value);
            if (rc == -6006) {
                say("Warning -- Need increase ADDITIONAL_MEMORY_SIZE option in server config file..");
                continue;
            }
        } else {
            rc = mem_m->updateSectionInMemory(table, s.section_name, doc.document_id, s.section_value);
            if (rc == -6006) continue;
        }
        if (rc != 0) {
            QuarvelError::PrintError(rc);
            say("ERROR e = " + std::to_string(rc));
            say("Change Memory DB ERROR");
            return rc;
        }
    }
    return 0;
}

// The steps after a successful handler, under its lock.
int after_steps(After after, const Cparameter_t& request, const Cparameter_t& answer) {
    switch (after) {
        case NOTHING: return 0;
        case SCHEMA_REFRESH: return RefreshTableSet();
        case REPRODUCE_LOG: return remove_logs();
        case XML_WRITE:
            if (int rc = sm->RefreshSetDB(); rc != 0) return rc;
            if (int rc = RefreshTableSet(); rc != 0) return rc;
            return remove_logs();
        default: break;
    }
    if (int rc = sm->RefreshSetDB(); rc != 0) return rc;
    if (request.documents.empty()) return 0;  // the handlers refuse such a request
    if (int rc = RefreshTableSet(request.documents.front().table_id); rc != 0) return rc;
    if (int rc = remove_logs(); rc != 0) return rc;
    if (after == DOC_APPEND || after == DOC_UPDATE) return memory_step(after, request, answer);
    return 0;
}

// 100 ms plus 10 ms per unit of SEARCH_PRIORITY, which spaces out the
// writes of one client and leaves the locks to the searches; a priority of
// -10 or less gives no pause. A stop signal ends it early.
void pause_after_write() {
    const long long us = 100000LL + 10000LL * config->m_search_priority;
    if (us <= 0) return;
    const timespec t{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    nanosleep(&t, nullptr);
}

int denied(Cparameter_t& answer) {
    say("Access Denied");
    set_error(answer, -1104);
    return -1104;
}

}  // namespace

int Process(const std::string& name, const Cparameter_t& request, Cparameter_t& answer) {
    say("<Process->", name);
    if (name == "CHECK_STATUS") {
        answer.flag = VerifyAccessRight() != -1;
        answer.server_type = config->m_server_kind;
        answer.db_description = config->m_db_desc;
        answer.server_version = QUARVEL_PROTOCOL_VERSION;
        return 0;
    }
    if (VerifyAccessRight() == -1) return denied(answer);
    const Route* route = nullptr;
    for (const Route& r : kRoutes) {
        for (const char* n : r.names)
            if (n != nullptr && name == n) route = &r;
        if (route) break;
    }
    if (!route) {
        say("INVALID SERVICE REQUEST");
        set_error(answer, -1103);
        return -1103;
    }
    Access access = route->access;
    Lock lock = route->lock;
    if (name == "DO_SEQUENCE" && sequence_writes(request)) {
        access = ADMIN;
        lock = WRITE_LOCK;
    }
    if (access == ADMIN && VerifyAccessRight() < 1) return denied(answer);

    // The worker keeps the pid file open across requests: it is made before
    // the workers start and removed after they end, and the worker never
    // closes another descriptor of it while it holds the lock.
    static KeptLockFile pid_file;
    int fd = -1;
    if (lock != NO_LOCK) {
        fd = pid_file.Lock(config->m_pid_path, lock == WRITE_LOCK);
        if (fd < 0) {
            say(lock == READ_LOCK ? "ERROR - Get read Lock  fail" : "ERROR - Get Write Lock fail");
            set_error(answer, kLockFailure);
            return kLockFailure;
        }
    }
    int rc = route->handler(request, answer);
    if (rc == 0) rc = after_steps(route->after, request, answer);
    if (fd >= 0 && pid_file.Unlock(fd) != 0) {
        say(lock == READ_LOCK ? "ERROR - UnLock  fail" : "ERROR - Unlock fail");
        if (rc == 0) rc = -1;
    }
    const bool wrote = route->after == DOC_APPEND || route->after == DOC_UPDATE || route->after == DOC_DELETE ||
                       route->after == XML_WRITE;
    if (wrote && answer.errcode == 0) pause_after_write();
    return rc;
}
