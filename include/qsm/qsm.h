// The storage manager: one `qsm_m` stands for one open database volume kept
// in Berkeley DB 5.3 (environment, catalog, tables, documents, primary keys,
// sequences, transactions) and, through the section-index block below, its
// inverted indexes.
//
// Ownership: the object owns the environment and catalog handles in `QDBH`
// between OpenDatabase and CloseDatabase; table handles (Q_TABLEHandler)
// belong to whoever opened the table; cursors handed out belong to the
// caller, who closes them with CloseCursor.
//
// Codes: every operation returns 0 or a negative code of the error table;
// err_msg gives the text of any code. Three rules hold for all of them:
// - A handle that is not open (no database open, a closed table, a null
//   store, cursor or transaction) or an argument out of range answers the
//   operation's own code where it has one (-4030 CreateTable, -4125
//   InsertPKey, -4232 AbortXct, ...), else -4301 "QSM: Invalid argument or
//   handle not open". No errno value is returned for it.
// - A stored record that is shorter than its layout or contradicts itself
//   (a catalog, table, document, key, sequence, count, weight, schema-copy
//   or posting record) is damaged: every read of it answers -4131
//   "QSM_RETRIEVE: Fetch result error", in place of the operation's own
//   code; a write stops there as at any failure (SetSequence and
//   SetDocumentCount replace such a value whole). A posting list that a
//   writer changed while it was read answers -4137 instead: read it again.
// - Berkeley DB's own codes (which include system error numbers) pass
//   through only in these places, for callers that rely on them:
//   DB_NOTFOUND for a missing key from TableInfo, DestroyTable,
//   getPKEntity, getPostInfo and fetch_result, and from the record
//   primitives (getRecord, delRecord, updateRecord, varRecordLen; also
//   DB_KEYEMPTY for a deleted record number, DB_BUFFER_SMALL for a buffer
//   smaller than the record); DB_KEYEXIST from createPostSize on a term that
//   exists; and the failing call's code from those primitives, the
//   table-space steps and CloseTable, generate_table_id, get_schema_list,
//   CreateSchema's name lookup, UpdateDocument's variable records, the
//   key and sequence listings, AbortXct, CheckPoint, Log_Remove and the
//   posting store's record reads and writes. Cursor walks end on
//   DB_NOTFOUND inside the library, which answers 0 for it. In logging mode
//   any of these may be DB_LOCK_DEADLOCK (the deadlock detector refused
//   the youngest locker of a cycle): the caller aborts its transaction and
//   may run the step again; the library itself retries nothing.
//
// Sharing: the object is not thread-safe; use one per thread. A handle is
// never used across fork(): a child makes its own qsm_m and opens the volume
// again. Processes of one volume agree through "__db.stat", updated under the
// volume's open/close gate, and through the attach lock (qsm_env.cpp).
#pragma once

#include <db.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qsm/db_handler.h"
#include "qsm/env_stat_t.h"
#include "qsm/pkentity_t.h"
#include "qsm/qsm_define.h"
#include "qsm/section_t.h"
#include "qsm/table_schema.h"
#include "qsm/tbl_handler.h"

// Section-index records (owned by the section-index code).
#include "qsm/idx_handler.h"
#include "qsm/postsize_t.h"
#include "qsm/linksize_t.h"
#include "qsm/rankinfo_t.h"
#include "qsm/locinfo_t.h"
#include "qsm/linkinfo_t.h"
#include "qsm/postinfo_t.h"
#include "qsm/result_t.h"
#include "qsm/rel_op_t.h"
#include "qsm/bt_compare_t.h"
#include "qsm/map_container.h"
#include "qsm/btree_compare_fnc.h"

namespace qsm_internal {
struct BulkBuild;
struct BulkLoad;
class PageWriter;
}

class qsm_m {
public:
    Q_DBHandler QDBH;

    qsm_m();
    ~qsm_m();  // closes nothing: CloseDatabase is the caller's explicit call

    qsm_m(const qsm_m&) = delete;
    qsm_m& operator=(const qsm_m&) = delete;

    // ---- environment status, DB_CONFIG, directory helpers (qsm_env.cpp, qsm_util.cpp)
    int create_env_stat_file(const std::string& dir, const bool& log_mode);
    int read_env_stat_file(const std::string& dir, env_stat_t& stat);
    // Runs `work` under the volume's open/close gate, so that no process
    // opens or closes the volume meanwhile, telling it whether a live
    // process has the environment open (the attach lock; a count left in
    // "__db.stat" by a dead process does not count). `work` must not open or
    // close a database. 0 after `work` ran; -4312 when the directory does
    // not resolve, -4003 when the attach lock cannot be taken.
    int with_volume_gate(const std::string& dir, const std::function<void(bool attached)>& work);
    // Whether a live process (this one included) has the volume's
    // environment open, asked under the gate so that no open or close is
    // half done; a count left in "__db.stat" by a dead process does not
    // count. 0 with `in_use` set; -4312 when the directory does not resolve,
    // -4003 when the attach lock cannot be taken. A directory without the
    // attach lock file has never been opened: not in use, and no lock file
    // is made there. The scoped form is qsm_volume_gate (volume_gate.h).
    int volume_in_use(const std::string& dir, bool& in_use);
    int create_db_config_file(const std::string& dir);
    int init_subsystem(const std::string& dir);

    int get_cwd(std::string& dir);
    int absolute_path(const std::string& path, std::string& abs_path, bool check);
    int read_dir(const std::string& dir, std::vector<std::string>& names);
    bool isFileExist(const std::string& name);
    // True when the name can become part of a file name: not empty, no '/',
    // no NUL, not "." or "..".
    static bool name_is_file_safe(const std::string& name);

    // ---- database lifecycle (qsm_database.cpp)
    int CreateDatabase(const std::string& name, const std::string& dir);
    int OpenDatabase(const std::string& name, const std::string& dir, bool logging);
    int CloseDatabase(const std::string& dir);
    int DestroyDatabase(const std::string& name, const std::string& dir);

    // ---- the volume's table-change mark (qsm_table_change.cpp)
    // Stored result sets are made from the tables; the result-set store
    // lives in the volume ("set") and compares this mark with the one it
    // last saw, so every path that changes tables, online or through an
    // offline tool, reaches it without knowing the store. The mark is the
    // file QSM_TABLE_CHANGE_FILE of the volume, 8 bytes, little-endian: a
    // stamp that only grows; no file reads as 0. Creating, recreating or
    // destroying a database or a table moves it at once (a server worker
    // does so while it keeps the volume open); every other change of a
    // table's documents, indexes, counts, weights or schema copy moves it
    // when the volume is closed. MarkTablesChanged gives 0 or the system's
    // error number (and writes a warning: the change itself stands);
    // TablesChangeMark gives 0 when there is no mark.
    static int MarkTablesChanged(const std::string& dir);
    static std::uint64_t TablesChangeMark(const std::string& dir);

    // ---- catalog user store, version, cursors (qsm_userdb.cpp)
    int InsertKey_UserDB(DB_TXN* txn, const std::string& key, const std::string& value);
    int FindKey_UserDB(DB_TXN* txn, const std::string& key, std::string& value);
    int DeleteKey_UserDB(DB_TXN* txn, const std::string& key);
    int keyList_UserDB(DB_TXN* txn, std::vector<std::string>& keys);
    int GetDatabaseVersion(std::string& version);
    int CreateCursor(DB* db, DBC** cursor);
    int CloseCursor(DBC* cursor);

    // ---- schemas in the catalog (qsm_schema.cpp)
    int CreateSchema(DB_TXN* txn, const std::string& name, const Q_TABLE_SCHEMA& schema);
    int ReadSchema(DB_TXN* txn, const std::string& name, Q_TABLE_SCHEMA& schema);
    int DestroySchema(DB_TXN* txn, const std::string& name);
    int get_schema_list(std::vector<std::string>& names);
    int get_secType(const Q_TABLE_SCHEMA& schema, const std::string& secName, int& type);
    int get_secSize(const Q_TABLE_SCHEMA& schema, const std::string& secName, int& size);
    int get_secAlias(const Q_TABLE_SCHEMA& schema, const std::string& secName, std::string& alias);
    int get_idxType(const Q_TABLE_SCHEMA& schema, const std::string& secName, std::string& idxType);

    // ---- tables (qsm_table.cpp)
    int CreateTable(DB_TXN* txn, const std::string& name, const std::string& schemaName, const std::string& alias,
                    const short& lowestId);
    int OpenTable(DB_TXN* txn, const std::string& name, Q_TABLE_SCHEMA& schema, Q_TABLEHandler& table);
    int CloseTable(const Q_TABLEHandler& table);
    int DestroyTable(DB_TXN* txn, const std::string& name);
    int TableInfo(DB_TXN* txn, const std::string& name, std::string& schemaName, short& id, std::string& alias,
                  Q_TABLE_SCHEMA& schema);
    int TableInfo(DB_TXN* txn, const std::string& name, bool& xml, bool& aux, std::string& schemaName, short& id,
                  std::string& alias);
    int TableInfo(DB_TXN* txn, const std::string& name, bool& xml, bool& aux, unsigned& dfInSegment,
                  std::string& schemaName, short& id, std::string& alias);
    int DescribeTable(std::vector<std::string>& names);
    int DescribeTable(const std::string& schemaName, std::vector<std::string>& names);
    int generate_table_id(const short& lowestId, short& id);
    // True when every file of table `name` made from `schema` fits the
    // file-name length limit ("T.DOC", ".T.PK", ".T.S.IDX" and ".T.S.POST"
    // of each indexed section); otherwise false with the table or section
    // name that is too long in `bad`. CreateTable refuses such a table with
    // -4030.
    static bool table_files_fit(const std::string& name, const Q_TABLE_SCHEMA& schema, std::string& bad);
    int make_table_entity(DB_TXN* txn, const std::string& name, bool xml, bool aux, unsigned dfInSegment,
                          const std::string& schemaName, short id, const std::string& alias);
    int destroy_table_entity(DB_TXN* txn, const std::string& name);

    // ---- documents and records (qsm_document.cpp, qsm_record.cpp)
    int InsertDocument(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema,
                       const std::vector<section_t>& doc, q_rec_t& did);
    int ReadDocument(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema, const q_rec_t& did,
                     std::vector<section_t>& doc);
    int UpdateDocument(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema,
                       const std::vector<section_t>& doc, const q_rec_t& did);
    int DeleteDocument(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema, const q_rec_t& did);
    int ReadSection(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema, const q_rec_t& did,
                    const std::string& secName, section_t& section);
    // The sections of ReadDocument's answer that bear the names, appended in
    // the order of the names (a name of no section adds none), with one
    // read of the fixed record and only the named sections' variable
    // records; the codes of ReadDocument.
    int ReadSections(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema, const q_rec_t& did,
                     const std::vector<std::string>& names, std::vector<section_t>& doc);
    int DocumentCount(const Q_TABLEHandler& table, unsigned long& count);
    int IncreaseDocumentCount(DB_TXN* txn, const Q_TABLEHandler& table);
    int DecreaseDocumentCount(DB_TXN* txn, const Q_TABLEHandler& table);
    int SetDocumentCount(DB_TXN* txn, const Q_TABLEHandler& table, unsigned long count);
    // The bytes (fixed_width of the section) that a document insert stores
    // for `value` in a fixed-record section: 0, -4322 (a bad date) or -4100
    // (a value equal to an empty marker, or not a fixed-record section).
    int PackStaticValue(const Basic_Section& section, const std::string& value, std::string& bytes);

    // Record primitives on record-number stores. getRecord copies at most
    // `bufSize` bytes and answers DB_BUFFER_SMALL (copying nothing) when the
    // record does not fit; Berkeley DB's codes are returned unchanged.
    int getRecord(DB_TXN* txn, DB* db, const q_rec_t& recno, void* buf, std::uint32_t bufSize);
    int putRecord(DB_TXN* txn, DB* db, int size, const void* data, q_rec_t& recno);
    int delRecord(DB_TXN* txn, DB* db, const q_rec_t& recno);
    int updateRecord(DB_TXN* txn, DB* db, const q_rec_t& recno, int oldSize, int newSize, const void* data);
    int varRecordLen(DB_TXN* txn, DB* db, const q_rec_t& recno, int& length);
    int fixRecordLen(const Q_TABLE_SCHEMA& schema, int& length);
    int varRecordID(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema, const q_rec_t& did,
                    const std::string& secName, q_rec_t& recno);

    // ---- primary keys (qsm_pkey.cpp)
    int InsertPKey(DB_TXN* txn, const Q_TABLEHandler& table, const std::string& key, const pkentity_t& entity);
    int DeletePKey(DB_TXN* txn, const Q_TABLEHandler& table, const std::string& key);
    int getPKEntity(DB_TXN* txn, const Q_TABLEHandler& table, const std::string& key, pkentity_t& entity);
    int FindPKey(DB_TXN* txn, const Q_TABLEHandler& table, const std::string& key, bool& exists);
    int PKCount(const Q_TABLEHandler& table, unsigned long& count);
    // What the stores of a table hold, for the test that they agree (a
    // sound table has one key per document, and its highest document id is
    // at least its count): the stored document count, the number of entries
    // of the key store (a walk of the key store in bulk runs), the highest
    // document id of the document store (0 when it holds none) and the
    // outcome of ReadDocument on it. Readers only. 0, or the code of the
    // count (-4106, kDamaged) or of the key or document store (-4140, -4131,
    // Berkeley DB's).
    struct Tally {
        unsigned long count = 0;
        unsigned long keys = 0;
        q_rec_t last_document = 0;
        int last_read = 0;
    };
    int TableTally(const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema, Tally& tally);
    int FirstPK(const Q_TABLEHandler& table, std::string& key);
    int LastPK(const Q_TABLEHandler& table, std::string& key);
    int NextPKList(const Q_TABLEHandler& table, const std::string& key, int pageSize, bool include,
                   std::vector<std::string>& keys, std::vector<pkentity_t>& entities);
    int PrevPKList(const Q_TABLEHandler& table, const std::string& key, int pageSize, bool include,
                   std::vector<std::string>& keys, std::vector<pkentity_t>& entities);
    int SetIndexedPKey(DB_TXN* txn, const Q_TABLEHandler& table, const std::string& key);
    // The same for keys in the key order of the store, through one cursor
    // that steps from a key to the next: 0, or -4128 at the first key that
    // cannot be marked (the keys before it stay marked). In concurrent-store
    // mode the walk holds the key store's write lock to its end.
    int SetIndexedPKeys(DB_TXN* txn, const Q_TABLEHandler& table, const std::vector<std::string>& keys);
    int UnsetIndexedPKey(DB_TXN* txn, const Q_TABLEHandler& table, const std::string& key);
    int genPKey(const Q_TABLE_SCHEMA& schema, const std::vector<section_t>& doc, std::string& key);
    // False (and the section's name in *section) when a table with several
    // key sections gets "|" in one of their values: its key text would join
    // ambiguously. Writes refuse such documents.
    bool pkeyValuesSeparable(const Q_TABLE_SCHEMA& schema, const std::vector<section_t>& doc,
                             std::string* section = nullptr);
    // Sets holds to whether every key section of stored document did holds
    // the value asked for exactly as the document would store it (a number
    // by its stored value, QCHAR[n] by its n bytes; a missing section asks
    // for the empty value). A key text found by a lookup answers a document
    // only when this holds. 0, -4104 (no such document) or -4111.
    int HoldsPKeyValues(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema, const q_rec_t& did,
                        const std::vector<section_t>& asked, bool& holds);
    int sysGenPKey(const q_rec_t& did, std::string& key);

    // ---- the table's own schema copy (qsm_table_schema.cpp)
    int create_schema_into_table(DB_TXN* txn, DB* statsDb, const std::string& tableName, const std::string& tableAlias,
                                 const Q_TABLE_SCHEMA& schema);
    int read_schema_from_table(DB_TXN* txn, DB* statsDb, std::string& tableName, std::string& tableAlias,
                               Q_TABLE_SCHEMA& schema);
    int destroy_schema_in_table(DB_TXN* txn, DB* statsDb);
    // The copy's record as bytes (a file read without an environment): the
    // same bounded decoding; 0, or -4038 for a record that ends before its
    // counts are met, leaving the outputs untouched.
    static int parse_schema_record(const std::string& record, std::string& tableName, std::string& tableAlias,
                                   Q_TABLE_SCHEMA& schema);
    // The first field in which two schemas differ, as "what: a | b"; empty
    // when they are equal (texts compared up to their first NUL, stop words
    // as sets). qsm_schema_compare.cpp.
    static std::string schema_difference(const Q_TABLE_SCHEMA& a, const Q_TABLE_SCHEMA& b);

    // ---- sequences (qsm_sequence.cpp)
    int SetSequence(DB_TXN* txn, const Q_TABLEHandler& table, const std::string& name, const std::uint32_t value);
    int GetSequence(DB_TXN* txn, const Q_TABLEHandler& table, const std::string& name, std::uint32_t& value,
                    bool advance);
    int AllSequence(DB_TXN* txn, const Q_TABLEHandler& table, std::vector<std::string>& names,
                    std::vector<std::uint32_t>& values);
    int DelSequence(DB_TXN* txn, const Q_TABLEHandler& table, const std::string& name);

    // ---- transactions (qsm_xct.cpp); meaningful in logging mode only
    int BeginXct(DB_TXN* parent, DB_TXN** txn);
    int CommitXct(DB_TXN* txn);
    int AbortXct(DB_TXN* txn);
    int CheckPoint();
    // A checkpoint only when more than `kbyte` KB of log were written, or
    // more than `minutes` minutes passed, since the environment's last one
    // (by any process); Berkeley DB's result.
    int CheckPointWhenDue(std::uint32_t kbyte, std::uint32_t minutes);
    int Log_Remove(const std::string& dir, bool force);

    // ---- time (qsm_time.cpp)
    int get_time_string(std::string& text);
    int get_time(std::uint32_t& now);
    int get_time(std::string& text);
    std::uint32_t conv_time(const std::string& text);
    std::string conv_time(const std::uint32_t& t);
    int set_update_time(std::vector<section_t>& doc);

    // ---- text conversions (qsm_string.cpp)
    int str2i(const std::string& s);
    std::string i2str(const int& v);
    unsigned int str2ui(const std::string& s);
    std::string ui2str(const unsigned int& v);
    float str2f(const std::string& s);
    std::string f2str(const float& v);
    q_rec_t str2qrec(const std::string& s);
    std::string qrec2str(const q_rec_t& v);

    // ---- error texts (qsm_error.cpp): the text a program prints for any
    // code (the error table's, else Berkeley DB's or the system's); needs
    // no object.
    static std::string err_msg(int code);

    // ---- section indexes: declared and implemented in qsm_index*.cpp / qsm_post*.cpp ----
    // Every operation takes the open index and a transaction that may be
    // null, and returns 0 or a negative code (Berkeley DB's own where noted
    // in qsm_post_store.cpp). The stored format is described in postsize_t.h.

    // Open and close (qsm_index_open.cpp). bt selects the mode, see
    // bt_compare_t.h. The table and section names become file names and are
    // refused when empty, "." or "..", or holding '/' or NUL (-4203). A
    // process without two free descriptors gets -4203 at once (Berkeley DB
    // would wait 12 s before failing with EMFILE or ENFILE, which are -4203
    // too); any other failed open gives Berkeley DB's code (ENOENT for a
    // read-only open of a section never written).
    int OpenIndex(const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema, const std::string& secName,
                  const bt_compare_t& bt, Q_IDXHandler& secIDX);
    int CloseIndex(Q_IDXHandler& secIDX);
    // Which files an open index reads (device and inode of its two stores),
    // so that a handle kept across requests can be told apart from files
    // removed or made anew since it was opened. index_files_opened: 0, or
    // -4140 when the handle holds no store or a store has no descriptor.
    // index_files_current: true while both files of the section are there
    // and are the ones recorded.
    struct index_files_t {
        std::uint64_t idx_dev = 0, idx_ino = 0, post_dev = 0, post_ino = 0;
    };
    int index_files_opened(const Q_IDXHandler& secIDX, index_files_t& files);
    bool index_files_current(const std::string& TBLName, const std::string& secName, const index_files_t& files);
    // Removes the section's two store files (".T.S.IDX", ".T.S.POST") and
    // nothing else; the catalog keeps the section and its index type, and the
    // next write of the section creates the stores again (qsm_index_destroy.cpp).
    // 0, also for a DO_NOT_INDEX section (nothing removed); -4205 when the
    // section is not in the schema or a handle cannot be made; -4313 when
    // either file is missing (then nothing is removed); else Berkeley DB's
    // code of a failed removal. Needs the database open.
    int DestroyIndex(const std::string& TBLName, const Q_TABLE_SCHEMA& q_schema, const std::string& secName);
    // Removes through the open environment whichever of the section's two
    // store files exists (a build stopped half-way leaves one alone): 0 with
    // `removed` the number of files removed (0 when neither exists); -4205
    // when a name cannot be part of a file name or a handle cannot be made;
    // Berkeley DB's code when a removal fails. The schema is not looked at.
    int remove_index_files(const std::string& TBLName, const std::string& secName, int& removed);
    int CreateCursor(const Q_IDXHandler& idx, DBC** cursor);

    // Posting headers in the term dictionary (qsm_post_store.cpp).
    int getPostSize(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term, postsize_t& postSize,
                    bool& exist);
    int existPostSize(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term, bool& exist);
    int createPostSize(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term, const postsize_t& header);
    int insertLinkSize(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term, const linksize_t& link);
    int deleteLinkSize(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term, std::int16_t link_number);
    int updateLinkSize(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term, std::int16_t link_number,
                       const linksize_t& link);
    int getPostInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term, postinfo_t& posting);
    // rankInfo must hold df x 12 bytes and locInfo ttf x 4, sized from a
    // header read under the same transaction (or with no writer between).
    int getPostInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term, std::uint32_t& df,
                    std::uint32_t& ttf, char* rankInfo, char* locInfo);
    static bool findLinkNumber(const postsize_t& ps, q_rec_t did, std::int16_t& link_number);

    // Rank and location blocks in the posting store (qsm_post_block.cpp).
    // Offsets and lengths are bytes within the record.
    int createRankInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::vector<rankinfo_t>& ranks, q_rec_t& id);
    int createRankInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, const rankinfo_t& rank, q_rec_t& id);
    int insertRankInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id, std::uint32_t loff,
                       const std::vector<rankinfo_t>& ranks);
    int insertRankInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id, std::uint32_t loff, const rankinfo_t& rank);
    int deleteRankInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id, std::uint32_t loff, std::uint32_t llen);
    int updateRankInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id, std::uint32_t loff, std::uint32_t llen,
                       const std::vector<rankinfo_t>& ranks);
    int updateRankInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id, std::uint32_t loff, std::uint32_t llen,
                       const rankinfo_t& rank);
    int destroyRankInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id);
    int readRankInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id, std::uint32_t df,
                     std::vector<rankinfo_t>& ranks);
    int readRankInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id, std::uint32_t df, char* rankInfo);
    int createLocInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::vector<locinfo_t>& locs, q_rec_t& id);
    int insertLocInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id, std::uint32_t loff,
                      const std::vector<locinfo_t>& locs);
    int deleteLocInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id, std::uint32_t loff, std::uint32_t llen);
    int updateLocInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id, std::uint32_t loff, std::uint32_t llen,
                      const std::vector<locinfo_t>& locs);
    int destroyLocInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id);
    int readLocInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id, std::uint32_t ttf,
                    std::vector<locinfo_t>& locs);
    int readLocInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id, std::uint32_t ttf, char* locInfo);

    // Bulk writer (qsm_index_build.cpp): the postings of one term for many
    // documents, ascending by document id and above the term's stored ones,
    // appended behind what the store holds: the last link is filled up to
    // df_in_segment postings, then new links follow. rankInfo holds df
    // entries of 12 bytes, locInfo ttf entries of 4 bytes (ignored without
    // loc_flag). 0 (also for df 0), -4200 when the header cannot be read,
    // -4216 when the header would need more links than it can hold, else the
    // code of the failed write; writes before a failure stay.
    int BuildIndex(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term, std::uint32_t df,
                   std::uint32_t ttf, const char* rankInfo, const char* locInfo, bool loc_flag);
    // A bulk build of one section index without a transaction: between the
    // two calls, BuildIndex on that index writes its new records in large
    // ordered batches, with the record numbers and contents that separate
    // writes give; terms should come in strictly ascending order (a term out
    // of order costs a write of what is pending). Nothing else writes the
    // index meanwhile. In concurrent-store mode a batch holds its store's
    // write lock while it is written, so a reader of that store in another
    // process waits for the batch. EndBulkBuild writes what is pending: 0 or
    // the code of the failed write. Begin: 0, or -4200 when the index cannot
    // be read.
    int BeginBulkBuild(const Q_IDXHandler& secIDX);
    int EndBulkBuild();

    // A bulk load into one table in concurrent-store mode (qsm_bulk_load.cpp):
    // between Begin and End, InsertDocument (its records and count),
    // FindPKey, getPKEntity and InsertPKey on that table with no transaction
    // go through cursors kept open from one document to the next; the
    // records, the count and every key are written at their call, with the
    // bytes, record numbers and codes of the separate calls. While the
    // cursors are open the session holds the write lock of the table's
    // document stores, count store (STATS_TABLE) and key store (PK_TABLE):
    // the storage manager's other reads and writes of those stores close
    // them first (the next use opens them again), they close after every
    // 1,024 documents so that other processes' readers and writers get in
    // between, and PauseBulkLoad closes them at once (a caller does so
    // before it waits on anything). The table's close ends the session.
    // Logging mode and XML tables keep the separate calls. Begin: 0. End
    // with `finished` (the load read its input to the end, not stopped or
    // interrupted) also compacts the key store when the session stored a
    // quarter or more of the table's keys.
    int BeginBulkLoad(const Q_TABLEHandler& table);
    void PauseBulkLoad();
    void EndBulkLoad(bool finished = false);

    // One document's terms added, removed or replaced (qsm_index_maint.cpp).
    // In logging mode every record step commits in its own child transaction
    // of tid; in concurrent-store mode the steps run without transactions.
    int AppendIndex(DB_TXN* tid, const Q_IDXHandler& secIDX, const mapContainer& map_container);
    int DeleteIndex(DB_TXN* tid, const Q_IDXHandler& secIDX, const mapContainer& map_container);
    int UpdateIndex(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::vector<std::string>& oldTerms,
                    const mapContainer& map_container);

    // Exact and pruned reads (qsm_index_read.cpp); no transaction. Buffers
    // belong to the caller and are sized from ps: df x 12 bytes of rank
    // entries, ttf x 4 of location entries, or N entries when pruned.
    int Exact_ResultLength(const Q_IDXHandler& secIDX, const std::string& key, postsize_t& ps);
    int Exact_Result(const Q_IDXHandler& secIDX, const std::string& key, const postsize_t& ps, char* rankInfo,
                     char* locInfo);
    int Exact_Result(const Q_IDXHandler& secIDX, const std::string& key, const postsize_t& ps, char* rankInfo);
    int Exact_Result(const Q_IDXHandler& secIDX, const std::string& key, const postsize_t& ps,
                     std::uint32_t pruning_size, char* rankInfo);
    int Exact_Result(const Q_IDXHandler& secIDX, const postsize_t& ps, std::uint32_t pruning_size, char* locInfo);
    int fetch_result(const Q_IDXHandler& secIDX, const std::string& key, const postsize_t& ps, char* rankInfo,
                     char* locInfo);
    int fetch_result(const Q_IDXHandler& secIDX, const std::string& key, const postsize_t& ps, char* rankInfo);
    int fetch_result(const Q_IDXHandler& secIDX, const std::string& key, const postsize_t& ps,
                     std::uint32_t pruning_size, char* rankInfo);
    int fetch_result(const Q_IDXHandler& secIDX, const postsize_t& ps, std::uint32_t pruning_size, char* locInfo);

    // Dictionary scans over a cursor from CreateCursor (qsm_index_scan.cpp);
    // results are appended in ascending key order. Finding nothing (for the
    // prefix scan also an empty prefix) appends nothing and leaves the list
    // as it was; a failure keeps what was appended before it.
    int fetch_length(DBC* cursor, const std::string& key, postsize_t& ps);
    int Range_Result(DBC* cursor, const std::string& from_key, const std::string& to_key, bool numeric_type,
                     std::vector<result_t>& resultSet);
    int Relation_Result(DBC* cursor, const std::string& pkey, const rel_op_t& relop, bool numeric_type,
                        std::vector<result_t>& resultSet);
    int Rtrunc_Result(DBC* cursor, const std::string& pkey, std::vector<result_t>& resultSet);
    // Every term of the dictionary.
    int Every_Result(DBC* cursor, std::vector<result_t>& resultSet);
    // ---- end section indexes ----

    // ---- per-table user stores in the statistics store (STATS_TABLE) ----
    // User weights (qsm_user_weighting.cpp): (document id, weight) pairs of
    // a table in one record. Insert, delete and update read and write it
    // under one write cursor in concurrent-store mode and one transaction
    // in logging mode (txn, or one of their own when txn is null), so
    // concurrent writers never drop each other's entries.
    int Insert_User_Weighting(DB_TXN* txn, const Q_TABLEHandler& table, unsigned did, double weight);
    int Delete_User_Weighting(DB_TXN* txn, const Q_TABLEHandler& table, unsigned did);
    int Update_User_Weighting(DB_TXN* txn, const Q_TABLEHandler& table, unsigned did, double weight);
    int Find_User_Weighting(DB_TXN* txn, const Q_TABLEHandler& table, unsigned did, double& weight, bool& found);
    // Adds every pair to `list`; an id already there keeps its value.
    int User_WeightList(DB_TXN* txn, const Q_TABLEHandler& table, std::map<unsigned, double>& list);

    // User keys (qsm_user_table.cpp): text pairs beside the table's own
    // keys. Insert and delete refuse the storage manager's keys (document
    // count, schema copy, root-node list, user weights); find and the key
    // list see every key of the store.
    int InsertKey_UserTable(DB_TXN* txn, const Q_TABLEHandler& table, const std::string& key, const std::string& value);
    int DeleteKey_UserTable(DB_TXN* txn, const Q_TABLEHandler& table, const std::string& key);
    int FindKey_UserTable(DB_TXN* txn, const Q_TABLEHandler& table, const std::string& key, std::string& value);
    int keyList_UserTable(DB_TXN* txn, const Q_TABLEHandler& table, std::vector<std::string>& keys);

    // ---- posting block codec (qsm_post_compress.cpp; format there) ----
    // Rank and location blocks as packed variable-length integers. No store
    // uses it: the posting store keeps the plain blocks of postsize_t.h.
    // Compressed output needs up to kPackedRankBytes per rank entry and
    // kPackedLocBytes per location entry; the decompressors write at most
    // out_size bytes (whole values only) and return the bytes written.
    static constexpr std::size_t kPackedRankBytes = 15;
    static constexpr std::size_t kPackedLocBytes = 10;
    // One value into VB (room for 5 bytes); the bytes written, 1 to 5.
    static int EncodeUInt(std::uint32_t i, unsigned char* VB);
    // Window form: reads exactly 5 bytes at VB, so VB must have 5 readable
    // bytes, and it decodes right only when the bytes after the encoding
    // are zero. Packed streams are read with the length form.
    static int DecodeUInt(const unsigned char* VB, std::uint32_t& i);
    // Length form: the value of the byte_count bytes at VB.
    static int DecodeUInt(const unsigned char* VB, int byte_count, std::uint32_t& i);
    static std::uint32_t compressRankInfo(const char* rankInfo, std::uint32_t df, char* out);
    static std::uint32_t decompressRankInfo(const char* in, std::uint32_t rank_size, char* out, std::size_t out_size);
    static std::uint32_t compressLocInfo(const char* locInfo, std::uint32_t tf, char* out);
    static std::uint32_t decompressLocInfo(const char* in, std::uint32_t loc_size, char* out, std::size_t out_size);

private:
    // The steps of the operations above, used by nothing outside the library:
    // the status file (qsm_env.cpp), the table files (qsm_table.cpp), default
    // documents (qsm_document.cpp), posting headers (qsm_post_store.cpp) and
    // the write paths with and without locations (qsm_index_build.cpp,
    // qsm_index_maint.cpp).
    int update_env_stat_file(const std::string& dir, const env_stat_t& stat);
    int destroy_env_stat_file(const std::string& dir);
    int make_table_space(DB_TXN* txn, const std::string& name, const std::string& alias, const Q_TABLE_SCHEMA& schema);
    int open_table_space(const std::string& name, Q_TABLEHandler& table);
    int close_table_space(const Q_TABLEHandler& table);
    int destroy_table_space(const std::string& name, const Q_TABLE_SCHEMA& schema);
    int defaultDoc(const Q_TABLE_SCHEMA& schema, std::vector<section_t>& doc);
    int overWriteTodefaultDoc(const Q_TABLE_SCHEMA& schema, const std::vector<section_t>& given,
                              std::vector<section_t>& doc);
    int destroyPostSize(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term);
    int getLinkInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term, const linksize_t& link,
                    linkinfo_t& linkInfo);
    int buildIndexWithLocation(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term, std::uint32_t df,
                               std::uint32_t ttf, const char* rankInfo, const char* locInfo);
    int buildIndexWithOutLocation(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term, std::uint32_t df,
                                  std::uint32_t ttf, const char* rankInfo);
    int appendIndexWithLocation(DB_TXN* tid, const Q_IDXHandler& secIDX, const mapContainer& map_container);
    int appendIndexWithOutLocation(DB_TXN* tid, const Q_IDXHandler& secIDX, const mapContainer& map_container);
    int deleteIndexWithLocation(DB_TXN* tid, const Q_IDXHandler& secIDX, const mapContainer& map_container);
    int deleteIndexWithOutLocation(DB_TXN* tid, const Q_IDXHandler& secIDX, const mapContainer& map_container);
    int updateIndexWithLocation(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::vector<std::string>& oldTerms,
                                const mapContainer& map_container);
    int updateIndexWithOutLocation(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::vector<std::string>& oldTerms,
                                   const mapContainer& map_container);

    // The count store of the table a bulk load last began on, until that
    // table's close: the close that flushes a load's stores, where the test
    // kill points "close:documents" and "close:keys" are.
    const DB* bulk_loaded_table_ = nullptr;
    // A table or index store of this open failed to close (its pages may not
    // have reached the files): CloseDatabase then leaves the open counted,
    // so the next opener treats the volume as not closed cleanly.
    bool store_close_failed_ = false;
    // This open raised the count in "__db.stat" (a process that only reads
    // does not, qsm/reading_process.h); its close lowers it only then.
    bool open_counted_ = false;
    // This open changed what a table holds: CloseDatabase moves the mark.
    bool tables_changed_ = false;
    void note_tables_changed() { tables_changed_ = true; }
    // Moves the mark of the open volume now (and clears tables_changed_).
    void mark_open_volume_changed();
    // A table made or removed (rc 0, or a removal that got part way): noted,
    // and marked at once when no transaction holds it back; a transaction
    // marks at its commit. Returns rc.
    int table_changed(DB_TXN* txn, int rc);
    // The open bulk build (qsm_index_build.cpp), or null.
    std::shared_ptr<qsm_internal::BulkBuild> bulk_build_;
    qsm_internal::BulkBuild* bulk_build_for(const Q_IDXHandler& secIDX) const;
    // The open bulk load (qsm_bulk_load.cpp) when it serves `table` without
    // a transaction, else null; its count, with IncreaseDocumentCount's codes.
    std::shared_ptr<qsm_internal::BulkLoad> bulk_load_;
    // The page writer (qsm_internal.h) of the open bulk build, or of the
    // close of a loaded table; else null. A build's stops at the build's
    // end, and any stops before a store of this object closes or is
    // removed, and before the volume closes.
    std::shared_ptr<qsm_internal::PageWriter> page_writer_;
    void start_page_writer(std::initializer_list<DB*> stores, bool write_cache);
    void stop_page_writer() { page_writer_.reset(); }
    qsm_internal::BulkLoad* bulk_load_for(DB_TXN* txn, const Q_TABLEHandler& table) const;
    int bulk_count(qsm_internal::BulkLoad& b);
    // putRecord of `bytes` into the table's document store `db`, through
    // the bulk load's cursor of that store while the table has one.
    int append_document_record(DB_TXN* txn, const Q_TABLEHandler& table, DB* db, const std::string& bytes,
                               q_rec_t& recno);
    // The session's key lookups (a get's outcome) and key puts (a
    // DB_NOOVERWRITE put's) through its kept cursor.
    int bulk_find_key(qsm_internal::BulkLoad& b, const std::string& key, DBT& entry);
    int bulk_put_key(qsm_internal::BulkLoad& b, const std::string& key, const void* entry, std::uint32_t size);
    // Closes the session's cursors when `db` is one of its stores: called
    // before any other read or write of this process on it.
    void pause_bulk_for(const DB* db);
    // The open flags of catalog and table stores in the mode in effect.
    std::uint32_t store_open_flags() const;
    // generate_table_id under a transaction (CreateTable's own).
    int next_table_id(DB_TXN* txn, const short& lowestId, short& id);
};

// Tests only: when set, OpenDatabase calls it after each step at which a
// process may be killed (1 the status kept, 2 the old environment removed,
// 3 the new one built, 4 the catalog opened, 5 attached); the volume must
// open normally afterwards. Null in every program.
namespace qsm_test {
extern void (*open_step)(int step);
}
