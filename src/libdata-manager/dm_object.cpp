// The data manager object: life cycle, databases, schemas, tables, the
// stop-word hooks, the open index map and the print helpers.
#include <cstdio>
#include <cstring>
#include <memory>

#include "share/diagnostics.h"
#include "dm/data_manager.h"
#include "share/console_text.h"
#include "share/index_type.h"
#include "share/quarvel_error.h"

namespace {

// These two are kept apart from the codes of the single operations, so a caller can tell a
// transaction that could not begin or commit from a refused schema or table change.
constexpr int kBeginXct = -5133;
constexpr int kCommitXct = -5134;

// Index types whose Korean words go through the morphological analyser.
bool analysed(const char* idxType) {
    const int code = IndexTypeCode(idxType);
    return code == IDX_INDEX_BY_MA || code == IDX_INDEX_AS_IS_MA || code == IDX_INDEX_BY_MIX_MA;
}

// One analysed section, basic or virtual, is enough. OpenTable asks this to decide whether a
// failed start of the indexer matters for the table.
bool needsAnalyser(const Q_TABLE_SCHEMA& schema) {
    for (const Basic_Section& bs : schema.BS)
        if (analysed(bs.idxType)) return true;
    for (const Virtual_Section& vs : schema.VS)
        if (analysed(vs.idxType)) return true;
    return false;
}

}  // namespace

// Keeps the volume and the transaction mode only. Starting the indexer is left to the other
// constructor.
DataManager::DataManager(const std::string& volume, bool use_xct) : m_volume_dir(volume), m_use_xct(use_xct) {}

DataManager::DataManager(const std::string& volume, const std::string& root, bool use_xct, bool idx_init)
    : m_volume_dir(volume), m_use_xct(use_xct) {
    if (idx_init) {
        // A constructor cannot return the code, so it is kept until OpenTable meets a schema that
        // needs the analyser. The flag below records that the start was made here, which obliges
        // the destructor to close the indexer.
        m_idx_init_rc = IDX_InitIDX(root.c_str());
        m_idx_init_ok = true;
    }
}

DataManager::~DataManager() {
    releaseAttachSlot();
    // The database is closed while rm still exists, since closing the table, its indexes and the
    // database all go through it. The delete that follows also covers a manager that was created
    // without an open database.
    if (m_database_open) CloseDatabase();
    delete rm;
    rm = nullptr;
    if (m_idx_init_ok) {
        IDX_CloseIDX();
        m_idx_init_ok = false;
    }
}

// A null transaction is accepted, so error paths can call this without asking whether transactions
// are in use. The caller's pointer is cleared, so it cannot be committed or aborted a second time.
void DataManager::abortXct(DB_TXN*& tid) {
    if (tid != nullptr && rm != nullptr) rm->AbortXct(tid);
    tid = nullptr;
}

int DataManager::CreateDatabase(const std::string& database_name) {
    m_errmsg.clear();
    // A database can be created or deleted before one is open, so the storage manager is made on
    // demand and kept for later calls.
    if (rm == nullptr) rm = new Reru();
    int rc = rm->CreateDatabase(database_name, m_volume_dir);
    if (rc == 0) return 0;
    // Only this cause gets a message of its own; every failure returns the same code.
    if (rc == -4005) m_errmsg = "database name cannot be a file name : " + database_name;
    return -5160;
}

int DataManager::DeleteDatabase(const std::string& database_name) {
    m_errmsg.clear();
    if (rm == nullptr) rm = new Reru();
    if (rm->DestroyDatabase(database_name, m_volume_dir) != 0) return -5162;
    return 0;
}

int DataManager::OpenDatabase(const std::string& dbname) {
    m_errmsg.clear();
    // A second open is refused and leaves the open database as it is, so the caller has to close
    // first.
    if (m_database_open) {
        m_errmsg = "database was already opened";
        return -5105;
    }
    // A manager left over from creating or deleting a database is not reused; each open starts
    // with a new one.
    delete rm;
    rm = new Reru();
    int rc = rm->OpenDatabase(dbname, m_volume_dir, m_use_xct);
    if (rc != 0) {
        // -4312: the volume directory itself is missing; the other two name
        // what is missing in a directory that exists.
        if (rc == -4312)
            m_errmsg = "database directory does not exist : " + m_volume_dir;
        else if (rc == -4311)
            m_errmsg = "database directory cannot be read : " + m_volume_dir + "/" + QSM_DATA_DIR;
        else if (rc == -4016)
            m_errmsg = "database status file cannot be read : " + m_volume_dir + "/" + QSM_ENV_STAT_FILE;
        else if (rc == -4005)
            m_errmsg = "database name does not exist : " + dbname;
        else if (rc == -4024)
            m_errmsg = rm->err_msg(rc);
        // This must follow the messages above, one of which still asks rm for its text. With rm
        // null again, a later open or create starts afresh.
        delete rm;
        rm = nullptr;
        return -5105;
    }
    m_database_open = true;
    m_database_name = dbname;
    return 0;
}

int DataManager::CloseDatabase() {
    m_errmsg.clear();
    if (!m_database_open) return -5107;
    // A table store that fails to close may have lost writes: the database
    // is still closed, and the failure reported.
    const bool table_failed = m_table_open && CloseTable() != 0;
    // The table had to be closed before this point, while the database still counted as open and
    // its manager was at hand.
    m_database_open = false;
    m_database_name.clear();
    // The storage manager's close stands first in the condition so that it runs even when the
    // table has already failed.
    if (rm->CloseDatabase(m_volume_dir) != 0 || table_failed) return -5107;
    delete rm;
    rm = nullptr;
    return 0;
}

int DataManager::CreateTableSchema(const std::string& schema_name, const Q_TABLE_SCHEMA& table_schema) {
    m_errmsg.clear();
    if (rm == nullptr) return -5108;
    // Without transactions tid stays null through the whole call: the storage manager is given
    // null, abortXct does nothing and the commit is skipped. The other schema and table operations
    // follow the same pattern.
    DB_TXN* tid = nullptr;
    if (m_use_xct && rm->BeginXct(nullptr, &tid) != 0) return kBeginXct;
    int rc = rm->CreateSchema(tid, schema_name, table_schema);
    if (rc != 0) {
        abortXct(tid);
        // A duplicate gets its own code so that callers can tell an existing schema from a failed
        // write.
        if (rc == -4023) {
            m_errmsg = "Duplicated in creating a table schema";
            return -5109;
        }
        m_errmsg = "Create schema error";
        return -5108;
    }
    if (tid != nullptr && rm->CommitXct(tid) != 0) return kCommitXct;
    return 0;
}

int DataManager::DeleteTableSchema(const std::string& schema_name) {
    m_errmsg.clear();
    if (rm == nullptr) return -5120;
    DB_TXN* tid = nullptr;
    if (m_use_xct && rm->BeginXct(nullptr, &tid) != 0) return kBeginXct;
    std::vector<std::string> names;
    // The name is looked up before anything is destroyed, so an unknown schema is reported by name
    // instead of as a bare storage failure.
    if (rm->get_schema_list(names) != 0) {
        abortXct(tid);
        m_errmsg = "get schema list from db";
        return -5120;
    }
    bool found = false;
    for (const std::string& n : names) found = found || n == schema_name;
    if (!found) {
        abortXct(tid);
        m_errmsg = "schema name does not exist : " + schema_name;
        return -5120;
    }
    if (rm->DestroySchema(tid, schema_name) != 0) {
        abortXct(tid);
        return -5120;
    }
    if (tid != nullptr && rm->CommitXct(tid) != 0) return kCommitXct;
    return 0;
}

int DataManager::CreateTable(const std::string& table_name, const std::string& schema_name, const std::string& alias) {
    // Callers that give no table id get 1.
    return CreateTable(table_name, schema_name, alias, 1);
}

int DataManager::CreateTable(const std::string& table_name, const std::string& schema_name, const std::string& alias,
                             short table_id) {
    m_errmsg.clear();
    if (rm == nullptr) return -5121;
    DB_TXN* tid = nullptr;
    if (m_use_xct && rm->BeginXct(nullptr, &tid) != 0) return kBeginXct;
    int rc = rm->CreateTable(tid, table_name, schema_name, alias, table_id);
    if (rc != 0) {
        // The transaction ends before the cause is looked into; the schema read below runs without
        // one.
        abortXct(tid);
        if (rc == -4034) {
            m_errmsg = "Duplicated in creating a table";
            return -5122;
        }
        // A name too long to become part of the table's file names.
        Q_TABLE_SCHEMA schema;
        std::string bad;
        // The storage code does not say which name was too long, so the schema is read again and
        // the file names are tested. If the read fails or all names fit, the general error below
        // is used.
        if (rc == -4030 && rm->ReadSchema(nullptr, schema_name, schema) == 0 &&
            !qsm_m::table_files_fit(table_name, schema, bad)) {
            // The offending name comes back in bad. When it is not the table's own name it is a
            // section's, which has a code of its own because the remedy lies in the schema, not in
            // the table name.
            if (bad != table_name) {
                m_errmsg = "section name too long for the index file names of table " + table_name + " : " + bad;
                return -5008;
            }
            m_errmsg = "table name too long for a file name : " + table_name;
            return -5121;
        }
        m_errmsg = "Create table error";
        return -5121;
    }
    if (tid != nullptr && rm->CommitXct(tid) != 0) return kCommitXct;
    return 0;
}

int DataManager::DeleteTable(const std::string&, const std::string& table_name) {
    m_errmsg.clear();
    if (rm == nullptr) return -5123;
    DB_TXN* tid = nullptr;
    if (m_use_xct && rm->BeginXct(nullptr, &tid) != 0) return kBeginXct;
    std::vector<std::string> names;
    // As with schemas, the list is checked first so that a missing table is told apart from a
    // table that could not be destroyed.
    if (rm->DescribeTable(names) != 0) {
        abortXct(tid);
        m_errmsg = "get table list from db";
        return -5123;
    }
    bool found = false;
    for (const std::string& n : names) found = found || n == table_name;
    if (!found) {
        abortXct(tid);
        m_errmsg = "table name does not exist : " + table_name;
        return -5123;
    }
    if (rm->DestroyTable(tid, table_name) != 0) {
        abortXct(tid);
        m_errmsg = "table name : " + table_name;
        return -5123;
    }
    if (tid != nullptr && rm->CommitXct(tid) != 0) return kCommitXct;
    return 0;
}

int DataManager::OpenTable(const std::string& table_name, bool online_flag) {
    m_errmsg.clear();
    if (m_table_open) {
        m_errmsg = "table was already opend, first close table";
        return -5124;
    }
    if (rm == nullptr || !m_database_open) return -5124;
    if (rm->OpenTable(nullptr, table_name, m_table_schema, m_table_handler) != 0) return -5124;
    // Whether the analyser is needed shows only in the schema, which the open above has just read.
    // The table is therefore open in the storage manager by now and has to be closed by hand. A
    // table without analysed sections opens even though the indexer did not start.
    if (m_idx_init_rc != 0 && needsAnalyser(m_table_schema)) {
        rm->CloseTable(m_table_handler);
        m_table_handler.clear();
        m_errmsg = QuarvelError::GetErrorMsg(m_idx_init_rc);
        return m_idx_init_rc;
    }
    // A failure below closes the table again: callers do not close after a
    // failed open, and a table left marked open would refuse every later
    // open of the process with -5124.
    auto undo = [&](int rc) {
        rm->CloseTable(m_table_handler);
        m_table_handler.clear();
        m_table_open = false;
        return rc;
    };
    // Set before the steps that can still fail; undo takes it back.
    m_table_open = true;
    // The set name joins database and table, such as "news:t1" for table t1 of database news. The
    // indexer keeps its sets for the whole process, so the table name alone would mix up equal
    // names in two databases. The stop-word scopes activate the set under this same name.
    m_stopword_id = m_database_name + ":" + table_name;
    // The words are registered when this object started the indexer, and for every online open.
    if (m_idx_init_ok || online_flag) {
        int rc = registerStopword(m_stopword_id, m_table_schema.SW);
        if (rc != 0) return undo(rc);
    }
    if (online_flag) {
        // Index handles are opened here for an online open only. On failure openIndexDB has
        // already closed the handles it opened, so undo has just the table left to close.
        int rc = openIndexDB();
        if (rc != 0) return undo(rc);
        m_index_open = true;
    }
    return 0;
}

int DataManager::CloseTable() {
    m_errmsg.clear();
    if (!m_table_open) {
        m_errmsg = "table was not opend";
        return -5125;
    }
    // The cursor reads a store of this table, so it has to go before that store is closed.
    if (m_primary_cursor != nullptr) {
        rm->CloseCursor(m_primary_cursor);
        m_primary_cursor = nullptr;
    }
    // The indexes go first: they belong to the table's environment handles.
    int idx_rc = 0;
    if (m_index_open) {
        idx_rc = closeIndexDB();
        if (idx_rc == 0) m_index_open = false;
    } else if (!m_index_db_map.empty()) {
        // Handles present without the online flag are closed too, but their result does not enter
        // the return value.
        closeIndexDB();
    }
    // The stores are closed even when one fails: the table is closed
    // either way, and the failure reported.
    const int table_rc = rm->CloseTable(m_table_handler);
    m_table_open = false;
    m_table_handler.clear();
    // A failed table store outranks a failed index: the index code is returned only when the
    // stores closed well.
    return table_rc != 0 ? -5125 : idx_rc;
}

int DataManager::GetSchemaList(std::vector<std::string>& names) {
    m_errmsg.clear();
    if (rm == nullptr || rm->get_schema_list(names) != 0) return -5142;
    return 0;
}

int DataManager::GetTableList(std::vector<std::string>& names) {
    m_errmsg.clear();
    if (rm == nullptr || rm->DescribeTable(names) != 0) return -5143;
    return 0;
}

// Opens the table into a local schema and handler, so the table this object may have open is not
// disturbed. Only basic sections are listed, in schema order. After a failed close the names are
// already filled in, although -5125 is returned.
int DataManager::GetPrimarySections(const std::string& table_name, std::vector<std::string>& names) {
    m_errmsg.clear();
    names.clear();
    if (rm == nullptr) return -5124;
    Q_TABLE_SCHEMA schema;
    Q_TABLEHandler table;
    if (rm->OpenTable(nullptr, table_name, schema, table) != 0) return -5124;
    for (const Basic_Section& bs : schema.BS) names.push_back(bs.secName);
    if (rm->CloseTable(table) != 0) return -5125;
    return 0;
}

// Reads the handler that OpenTable fills and CloseTable clears, so the answer has a meaning only
// while a table is open.
bool DataManager::IsXmlTableType() const { return m_table_handler.Type; }

// The cursor runs over the primary key store of the open table. CloseTable closes it if the caller
// has not done so.
int DataManager::CreateCursor() {
    m_errmsg.clear();
    if (rm == nullptr || !m_table_open || rm->CreateCursor(m_table_handler.PK_DB, &m_primary_cursor) != 0) return -5130;
    return 0;
}

int DataManager::CloseCursor() {
    m_errmsg.clear();
    if (rm == nullptr || m_primary_cursor == nullptr) return -5132;
    int rc = rm->CloseCursor(m_primary_cursor);
    // Dropped even when the close failed, so that CloseTable does not try to close the same cursor
    // again.
    m_primary_cursor = nullptr;
    return rc != 0 ? -5132 : 0;
}

int DataManager::LogRemove(bool force) {
    m_errmsg.clear();
    // Without transactions there is nothing to do, and that counts as success even with no
    // database open.
    if (!m_use_xct) return 0;
    if (rm == nullptr || rm->Log_Remove(m_volume_dir, force) != 0) return -5135;
    return 0;
}

int DataManager::LogRemoveWhenDue() {
    m_errmsg.clear();
    if (!m_use_xct) return 0;
    // These are passed on as thresholds of 1024 kilobytes and one minute; the storage manager
    // decides whether a checkpoint is due.
    constexpr std::uint32_t kLogKbyte = 1024, kMinutes = 1;
    if (rm == nullptr || rm->CheckPointWhenDue(kLogKbyte, kMinutes) != 0) return -5135;
    return 0;
}

int DataManager::GetDBStatus(bool& log_mode, int& num_process) {
    m_errmsg.clear();
    // A separate manager is used so that the status can be read without opening the database or
    // touching rm.
    Reru probe;
    env_stat_t stat;
    // When the status file cannot be read, both outputs keep the caller's values.
    if (probe.read_env_stat_file(m_volume_dir, stat) != 0) return -1;
    // A process killed with the volume open leaves its count: not a user.
    // When the attach lock cannot tell, the count stands.
    bool in_use = true;
    if (probe.volume_in_use(m_volume_dir, in_use) != 0) in_use = stat.num_of_process > 0;
    log_mode = stat.log_mode;
    // If the volume is not in use the count is 0, even when the file still says 3. If it is in
    // use, a count of 2 stays 2, while a count of 0 becomes 1, since somebody must be holding it.
    num_process = !in_use ? 0 : stat.num_of_process > 0 ? stat.num_of_process : 1;
    return 0;
}

int DataManager::InsertUserArea(const std::string& text) {
    m_errmsg.clear();
    if (rm == nullptr) return -5170;
    // Both user-area functions use this one fixed key, so the database has a single text. It is
    // written without a transaction.
    int rc = rm->InsertKey_UserDB(nullptr, "USERKEY", text);
    if (rc != 0) {
        DiagnoseLine(DiagStream::Out, rm->err_msg(rc));
        return -5170;
    }
    return 0;
}

int DataManager::GetUserArea(std::string& text) {
    m_errmsg.clear();
    if (rm == nullptr) return -5171;
    int rc = rm->FindKey_UserDB(nullptr, "USERKEY", text);
    if (rc != 0) {
        // The storage manager's text goes to the diagnostics only; m_errmsg stays empty.
        DiagnoseLine(DiagStream::Out, rm->err_msg(rc));
        return -5171;
    }
    return 0;
}

// A table that is dropped and created again under the same name must not
// keep the words of its earlier life, so a set already registered is
// replaced by the schema's words.
int DataManager::registerStopword(const std::string& sid, const std::set<std::string>& stops) {
    // The array borrows the strings of the set, so stops must stay unchanged until the calls below
    // have returned.
    std::vector<const char*> words;
    words.reserve(stops.size());
    for (const std::string& w : stops) words.push_back(w.c_str());
    int rc = RegisterSWSet(sid.c_str(), words.data(), static_cast<int>(words.size()));
    // An answer of 2 means that the set is already registered.
    if (rc == 2) rc = ReplaceSWSet(sid.c_str(), words.data(), static_cast<int>(words.size()));
    // The indexer's calls answer 0 for failure, the reverse of this class, so the sense is turned
    // round here. After a replacement it is that call's answer which is tested.
    return rc == 0 ? -5306 : 0;
}

// The indexer's single-set activation answers 0 for a set it does not know
// (another data manager of the process closed the indexer, which forgets
// every set): the stop words would then be indexed, so the write fails. A
// name that request cannot carry (256 bytes or more, or a blank) is
// activated as a list, which skips unknown names.
int DataManager::activateStopword(const std::string& sid) {
    constexpr std::size_t kNameField = 256;
    if (sid.empty() || sid.size() >= kNameField || sid.find(' ') != std::string::npos) {
        const char* ids[] = {sid.c_str()};
        return ActivateSWSet(ids, 1) == 0 ? -5307 : 0;
    }
    char data[kNameField + 1] = {};
    // The buffer is zeroed and one byte larger than the field, so the longest name that gets here,
    // 255 bytes, is still terminated.
    std::memcpy(data, sid.data(), sid.size());
    return IDX_MainProc(IDX_REQ_SW_ACTIVATE, data, nullptr, 0, STRUCT_OPTION_IDX{}) == 0 ? -5307 : 0;
}

int DataManager::deActivateStopword() { return DeActivateSWSet() == 0 ? -5308 : 0; }

int DataManager::openIndexDB() {
    m_index_db_map.clear();
    // A handle enters the map only after its index was opened. The clean-up below relies on this,
    // since it closes whatever the map holds.
    auto open_one = [&](const std::string& name) {
        Q_IDXHandler h;
        if (rm->OpenIndex(m_table_handler, m_table_schema, name, bt_compare_t(3), h) != 0) return false;
        m_index_db_map[name] = h;
        return true;
    };
    // The first failure turns ok off, and the remaining sections of both kinds are then passed
    // over.
    bool ok = true;
    for (const Basic_Section& bs : m_table_schema.BS)
        if (ok && std::string(bs.idxType) != "DO_NOT_INDEX") ok = open_one(bs.secName);
    for (const Virtual_Section& vs : m_table_schema.VS)
        if (ok && std::string(vs.idxType) != "DO_NOT_INDEX") ok = open_one(vs.virsecName);
    if (!ok) {
        // Nothing stays open behind a failed open.
        for (auto& kv : m_index_db_map) rm->CloseIndex(kv.second);
        m_index_db_map.clear();
        return -5309;
    }
    return 0;
}

int DataManager::closeIndexDB() {
    bool failed = false;
    // Every handle is tried even after one has failed, so a single bad index does not keep the
    // others open.
    for (auto& kv : m_index_db_map)
        if (rm == nullptr || rm->CloseIndex(kv.second) != 0) failed = true;
    if (failed) return -5310;
    m_index_db_map.clear();
    return 0;
}

// The map holds only sections that are indexed and whose index was opened. For any other name the
// result is -5311 and handle is not touched.
int DataManager::getIndexDB(const std::string& secname, Q_IDXHandler& handle) {
    auto it = m_index_db_map.find(secname);
    if (it == m_index_db_map.end()) return -5311;
    handle = it->second;
    return 0;
}

// The whole dump is built first and written with one call, so its lines stay together. The length
// shown is the stored secLen, which is not measured from the value.
void DataManager::PrintDocument(const std::vector<section_t>& doc) {
    std::string text = "=====[DUMP DOC]================\n";
    int n = 1;
    for (const section_t& s : doc)
        text += std::to_string(n++) + ":[" + s.secName + "](" + std::to_string(s.secLen) + "):[" + ToConsole(s.secVal) +
                "]\n";
    text += "==============================";
    DiagnoseLine(DiagStream::Out, text);
}

void DataManager::PrintSection(const section_t& s) {
    const std::string line(57, '#');
    DiagnoseLine(DiagStream::Out, line + "\n[" + s.secName + "](" + std::to_string(s.secLen) + "):[" +
                                      ToConsole(s.secVal) + "]\n" + line);
}
