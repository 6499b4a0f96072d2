// The data manager: the one object through which a program opens a volume,
// manages its schemas and tables and writes documents and XML nodes while
// keeping primary keys and section indexes current.
//
// Ownership: the object owns its tree store / storage manager `rm` (from
// OpenDatabase, or CreateDatabase/DeleteDatabase, to CloseDatabase), the
// open table's handle and schema, and the open index handles of
// `m_index_db_map`. Documents and lists passed in belong to the caller.
// Every operation returns 0 or a negative code of the error table and leaves
// a detail text in `m_errmsg`, which every call empties first.
//
// Sharing: one thread uses an object. The indexer's stop-word sets and the
// term array are process-wide (idx/IDX_user.h, dm/term_extraction.h); the
// stop-word switch is on only around the extraction of a section whose
// stop-word flag is set. A bulk section pass hands its extraction to a
// thread of its own (dm/term_feed.h), which alone uses the indexer while
// the pass runs; the object itself stays with the pass's thread. Writes of
// several processes are serialised by the
// caller (the server's exclusive lock) and made atomic by the storage
// manager's transactions when `m_use_xct` is set.
#pragma once

#include <db.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dm/bulk_index.h"
#include "idx/IDX_user.h"
#include "protocol/ObjectClasses.h"
#include "qsm/qsm.h"
#include "reru/reru.h"

namespace dm_test_seam {
struct Access;  // the test seam (src/libdata-manager/dm_test_seam.h)
}

class DataManager {
public:
    DataManager(const std::string& volume, bool use_xct);
    DataManager(const std::string& volume, const std::string& root, bool use_xct, bool idx_init);
    ~DataManager();
    DataManager(const DataManager&) = delete;
    DataManager& operator=(const DataManager&) = delete;

    std::string get_volume_dir() const { return m_volume_dir; }

    // ---- databases, schemas, tables (dm_object.cpp)
    int CreateDatabase(const std::string& database_name);
    int DeleteDatabase(const std::string& database_name);
    int OpenDatabase(const std::string& dbname);
    int CloseDatabase();
    int CreateTableSchema(const std::string& schema_name, const Q_TABLE_SCHEMA& table_schema);
    int DeleteTableSchema(const std::string& schema_name);
    int CreateTable(const std::string& table_name, const std::string& schema_name, const std::string& alias);
    int CreateTable(const std::string& table_name, const std::string& schema_name, const std::string& alias,
                    short table_id);
    int DeleteTable(const std::string& volume, const std::string& table_name);
    int OpenTable(const std::string& table_name, bool online_flag);
    int CloseTable();
    int GetSchemaList(std::vector<std::string>& names);
    int GetTableList(std::vector<std::string>& names);
    int GetPrimarySections(const std::string& table_name, std::vector<std::string>& names);
    bool IsXmlTableType() const;
    int LogRemove(bool force);
    // LogRemove(true) for a caller that runs after every write: the
    // checkpoint (which lets Berkeley DB remove the log files no longer
    // needed) is taken only once more than 1 MB of log was written, or a
    // minute passed, since the last one. A forced checkpoint writes every
    // page the write changed to its file and syncs it, though the commit
    // had already made the write durable through the log. 0, or -5135.
    int LogRemoveWhenDue();
    // The status file's mode, and the processes using the volume: its count
    // while a live process has the volume open (at least 1, a reader being
    // uncounted there), 0 when none has, whatever count dead processes left
    // (the next open deals with those). 0, or -1 when the status file
    // cannot be read.
    int GetDBStatus(bool& log_mode, int& num_process);
    int InsertUserArea(const std::string& text);
    int GetUserArea(std::string& text);

    // ---- the stop-word switch (dm_object.cpp)
    int activateStopword(const std::string& sid);
    int deActivateStopword();

    static void PrintDocument(const std::vector<section_t>& doc);
    static void PrintSection(const section_t& section);

    // ---- term extraction helpers (dm_term_extraction.cpp)
    static unsigned char str2IndexType(const std::string& keyword);

    // ---- online document writes (dm_document_writes.cpp)
    int OnlineAppendDocument(const std::vector<section_t>& doc, q_rec_t& docid);
    int OnlineAppendDocument(DB_TXN* global_tid, const std::vector<section_t>& doc, q_rec_t& docid);
    int OnlineUpdateDocument(const q_rec_t& docid, const std::vector<section_t>& doc);
    int OnlineDeleteDocument(const q_rec_t& docid);
    int OnlineGetDocumentIdTable(const std::string& table_name, const std::vector<section_t>& doc, short& tableid,
                                 q_rec_t& docid);

    // ---- XML-node writes (dm_xml_writes.cpp)
    int OnlineAppendXMLDocument(std::vector<CXML_node_t>& nodes, const q_rec_t& pivotid, const position_t& position,
                                q_rec_t& docid);
    int OnlineUpdateXMLDocument(const q_rec_t& docid, const std::vector<section_t>& doc);
    int OnlineDeleteXMLDocument(const q_rec_t& docid, int& deleteNum);
    int OnlineDeleteXMLDocument(const q_rec_t& docid, bool deleteLink, int& deleteNum);
    int OnlineMoveXMLDocument(const q_rec_t& docid, const q_rec_t& pivotid, const position_t& position);
    int OnlineReproduceXMLDocument(const q_rec_t& docid, int method, const std::string& element_name,
                                   const std::string& attribute_name, const std::string& system_section_name,
                                   std::string& xmlDoc);

    // ---- bulk insert and tree merge (dm_bulk.cpp)
    // A loader's run of BulkInsertDocument calls on the open table
    // (qsm_m::BeginBulkLoad): nothing but BulkInsertDocument may write the
    // table between Begin and End. A refused document ends the stores' hold
    // until the next insert, as PauseBulkLoad does; CloseTable ends the run.
    // Begin: 0 or -5124 (no open table). End with `finished` (the run read
    // its input to the end) lets the storage manager compact the key store.
    int BeginBulkLoad();
    void PauseBulkLoad();
    void EndBulkLoad(bool finished = false);
    int BulkInsertDocument(const std::vector<section_t>& doc, q_rec_t& docid);
    int BulkMergeGetRoots(std::vector<q_rec_t>& roots);
    int BulkMergeTree(const std::vector<q_rec_t>& root_docids, const q_rec_t& docid, bool& merge_occurred);

    // ---- dumps of the open XML-type table, one file per stored document,
    // numbered from 1 in root-list order (dm_dump.cpp). A table that is not
    // of the XML type has no root list and gives no file. The files go to
    // the current directory (DumpTxt with show_flag: under file_prefix).
    // DumpXml: "<table>_%09d.xml", the XML declaration of output_encoding,
    // then the reproduced document in that encoding; the three names stamp
    // an attribute with the node's SYS.LEVEL or SYS.TYPE (reru.h).
    // DumpTxt: the regenerated node records (reru/quarvel_record.h) in
    // EUC-KR, or as stored with utf8_encoding_flag; show_flag names the
    // file file_prefix + "<table>.export.%09d.dat" and reports it, else
    // "<table>_%09d.txt". 0; -5223 when the root list or a document cannot
    // be read, reproduced or converted (m_errmsg names the root node); -1
    // when a file cannot be written (the table name included: it must be
    // a plain file name). Earlier documents' files stay.
    int DumpXml(const std::string& table_name, const std::string& output_encoding, const std::string& element_name,
                const std::string& attribute_name, const std::string& system_section_name);
    int DumpTxt(const std::string& file_prefix, std::string table_name, int utf8_encoding_flag, int show_flag);

    // ---- bulk indexing (dm_bulk_*.cpp, dm/bulk_index.h). A bulk section
    // pass records the terms of every document in memory, spills them to
    // "idx_cache" when the budget is reached and writes the section's index
    // store once at its end; BulkIndexTable shares a table's sections with
    // up to two other processes through the table's status file.
    int SetMaxBulkMemory(const std::int64_t& size);
    // 0 done (also when refused because three processes work on the table,
    // or nothing is left to index); -1 a status-file failure; -5313 a
    // process of the job ended while attached; else the failing code.
    int BulkIndexTable(const std::string& table_name);
    // Every document of the open table (with marked_only, only those whose
    // key is marked indexed: the documents the table's indexes hold), the
    // named basic then virtual sections; no status file, no key marks. 0 or
    // the failing code.
    int PartIndexTable(const std::string& table_name, const std::vector<std::string>& sec_names,
                       bool marked_only = false);
    // With no database open: removes the index stores of the named sections
    // (a store that is not there counts as removed), each name whatever
    // became of the names before it; `cleared` gets the names whose stores
    // are gone, in order. 0; 1 when a name is not a section of the table or
    // its store could not be removed (that store stays whole), or the table
    // cannot be read.
    int ClearIndexSection(const std::string& DBName, const std::string& TBLName,
                          const std::vector<std::string>& SecNames, std::vector<std::string>* cleared = nullptr);

    // On the open table: removes from the section's index store the
    // postings of the documents whose key is not marked indexed (the ones a
    // bulk run indexes), each as an online delete removes a document's
    // postings, and keeps those of the documents indexed before. `earlier`
    // tells whether the store holds postings of such documents; when it
    // holds none, nothing is removed (the whole store is the run's, to be
    // cleared whole). `withdrawn`: the documents whose postings went. A
    // section without store files holds nothing. 0; -4205 when the name is
    // no section of the table; else the failing code.
    int WithdrawUnindexedPostings(const std::string& table_name, const std::string& secname, bool& earlier,
                                  std::size_t& withdrawn);

    // The status file's lock (dm_bulk_status.cpp).
    int GetLockFile(const std::string& idx_info_file, int& lock_fd);
    // What brings back a volume whose bulk index job was interrupted: the
    // steps, named for this data manager's volume (one sentence).
    std::string resumeAdvice() const;

    // Document reads and key scans of the open table (dm_bulk_reads.cpp).
    int ReadDocument(q_rec_t docid, std::vector<section_t>& doc);
    int ReadSection(const std::string& secname, q_rec_t docid, section_t& section);
    int ReadSections(const std::vector<std::string>& secnames, q_rec_t docid, std::vector<section_t>& sections);

    std::string m_log_msg;  // run-log text of the bulk work

    // ---- members
    bool m_table_open = false;
    std::string m_volume_dir;
    std::string m_database_name;
    Q_TABLEHandler m_table_handler;
    Q_TABLE_SCHEMA m_table_schema;
    Reru* rm = nullptr;
    std::string m_errmsg;

private:
    friend struct dm_test_seam::Access;

    // Steps that only tests call directly (through dm_test_seam::Access): the
    // status file (dm_bulk_status.cpp; attach: 0, 3 (three attached already),
    // -1, -5313; claim: 0 claimed, 1 active elsewhere, 2 finished, -1; finish:
    // 0 or -1; detach: 0 the last one left (after `last`, run while still
    // attached, and the removal of the file), 1 or 2 still attached, -1, -5313,
    // or the code of `last`), the index map and the term extraction of one
    // section.
    int getIndexDB(const std::string& secname, Q_IDXHandler& handle);
    static int removeXmlElementTag(section_t& section);
    static int removeXmlElementTag(std::vector<section_t>& sections);
    int indexBasicSection(const std::vector<section_t>& doc, q_rec_t docid, std::size_t idx, mapContainer& index_map);
    int indexVirtualSection(const std::vector<section_t>& doc, q_rec_t docid, std::size_t idx, mapContainer& index_map);
    static bool is_same_section(const section_t& sec1, const section_t& sec2);
    static bool is_same_section(const std::vector<section_t>& secs1, const std::vector<section_t>& secs2);
    int createIdxStatusInfo(const std::string& table_name);
    int CheckReadyStatus_and_Set(const std::string& _tblname, const std::string& _secname);
    int SetFinshStatus(const std::string& _tblname, const std::string& _secname);
    int destroyIdxStatusInfo(const std::string& table_name, const std::function<int()>& last);
    // Takes back this process's claim of the section and its attach, for a
    // run that stops before writing the section: the file reads as it did
    // before the run, but for the sections the run itself finished (gone
    // again when the run made it and finished none). 0 or -1.
    int withdrawIdxStatusInfo(const std::string& table_name, const std::string& secname);
    bool m_database_open = false;
    bool m_index_open = false;
    std::string m_stopword_id;
    std::map<std::string, Q_IDXHandler> m_index_db_map;
    std::int64_t m_max_bulk_memory = 0;   // units of 1,000 bytes
    std::uint32_t gFlushingCnt = 0;       // spills of the current section pass
    std::vector<std::string> gFileNames;  // their files, in spill order
    std::string gFirstSpilledTerm;        // the smallest term of those files
    std::string m_volume_temp_dir;
    bool m_idx_init_ok = false;
    // The result of the constructor's IDX_InitIDX (0 when it was not asked
    // for): a table with sections analysed morphologically is not opened
    // after a failed one.
    int m_idx_init_rc = 0;
    bool m_use_xct = false;
    DBC* m_primary_cursor = nullptr;

    // Steps of the online writes (dm_object.cpp, dm_document_writes.cpp,
    // dm_index_maintenance.cpp, dm_term_extraction.cpp). isProtectedNodeSection:
    // true for the node system sections that only the tree store writes.
    int registerStopword(const std::string& sid, const std::set<std::string>& stops);
    int openIndexDB();
    int closeIndexDB();
    static bool idxtypeNeedLocationInfo(unsigned char code);
    static int AdoptDefaultValueToSections(const Q_TABLE_SCHEMA& schema, std::vector<section_t>& doc);
    static int OverwriteSections(std::vector<section_t>& sections, const std::vector<section_t>& secs);
    static int OverwriteSectionsWithoutSystemSection(std::vector<section_t>& sections,
                                                     const std::vector<section_t>& secs);
    static bool isProtectedNodeSection(const std::string& name);
    int insertDocumentIndex(DB_TXN* tid, const std::vector<section_t>& doc, q_rec_t docid);
    int deleteDocumentIndex(DB_TXN* tid, const std::vector<section_t>& doc, q_rec_t docid);
    int updateDocumentIndex(DB_TXN* tid, const std::vector<section_t>& orgdoc, const std::vector<section_t>& newdoc,
                            q_rec_t docid);
    int storeIndex(DB_TXN* tid, const std::string& secname, mapContainer& index_map);
    int updateIndex(DB_TXN* tid, q_rec_t docid, const std::string& secname, const std::vector<std::string>& terms,
                    mapContainer& index_map);
    int deleteIndex(DB_TXN* tid, q_rec_t docid, const std::string& secname, mapContainer& index_map);
    int setPrimaryKeyToIndexed(DB_TXN* tid, const std::string& primary_key);
    static bool get_section(const std::vector<section_t>& doc, const std::string& secname, section_t& section);
    static bool get_section(const std::vector<section_t>& doc, const std::vector<std::string>& secnames,
                            std::vector<section_t>& sections);
    int setPrimaryKeyToIndexed(const std::vector<std::string>& pkeys);
    // Bulk indexing steps (dm_bulk_*.cpp): the section passes, their spills and
    // merges, the status file's path, and the key-order cursor of the open table
    // (GetPrimaryKeyByCursor and the others: 0, 1 at the end of the store, -5131).
    int CreateCursor();
    int CloseCursor();
    int bulkIndexTablePart(const std::vector<q_rec_t>& docids, const std::string& _tblname);
    int partIndexSection(const std::vector<q_rec_t>& docids, const std::string& _tblname,
                         const std::vector<std::string>& _secNames);
    int storeBulkIndices(const std::string& secname, index_map& map, bool loc_info, const BulkPostings& p);
    int storeBulkIndices2TempFile(const std::string& secname, const std::string& tblname, index_map& map, bool loc_info,
                                  const BulkPostings& p);
    int mergeBulkIndicesFromTempFiles(const std::string& secname, index_map& map, bool loc_info, const BulkPostings& p);
    std::string statusFilePath(const std::string& table) const;
    // Where db_env_init sets the status file of an interrupted job aside.
    std::string asideStatusFilePath(const std::string& table) const;
    int GetPrimaryKeyByCursor(std::string& key, q_rec_t& docid, bool& indexed);
    int getNextDocidByCursor(q_rec_t& docid, bool& indexed);
    int GetDocumentByCursor(q_rec_t& docid, std::vector<section_t>& doc, bool& indexed);
    int GetSectionByCursor(const std::string& secname, q_rec_t& docid, section_t& section, bool& indexed);
    // Bulk indexing internals (dm_bulk_*.cpp).
    // Records a document's `termCnt` term records (at `terms`) into the
    // pass's map, spilling it first when the budget says so.
    int recordBulkTerms(q_rec_t docid, const POSTINFO* terms, int termCnt, const std::string& secname,
                        const std::string& tblname, bool basic, index_map& map, BulkPostings& p, bool loc_info);
    int bulkSectionPass(bool basic, std::size_t i, const std::vector<q_rec_t>& docids, const std::string& tbl,
                        BulkPostings& p, bool shared_job);
    // The ids (ascending, each once) and keys (in the primary-key store's
    // order) of the documents whose indexed flag `take` accepts: 0 or the
    // cursor's code.
    int gatherDocuments(const std::function<bool(bool)>& take, std::vector<q_rec_t>& ids,
                        std::vector<std::string>* keys);
    int liveAttachSlots(int& free_slot);
    void releaseAttachSlot();
    void reportDeadAttach(const std::string& table);
    std::string attachFilePath(const std::string& table) const;
    int m_attach_fd = -1;  // the slot lock of this process's attach
    int m_attach_slot = -1;
    std::string m_attach_table;
    bool m_attach_made = false;  // this process wrote the status file's first text

    // One section's postings written by an append, kept so that an append
    // without transactions can take them back when a later step fails.
    struct stored_section_t {
        std::string secname;
        mapContainer terms;
    };
    int insertDocumentIndex(DB_TXN* tid, const std::vector<section_t>& doc, q_rec_t docid,
                            std::vector<stored_section_t>* stored);
    // The steps of OnlineAppendXMLDocument (dm_xml_writes.cpp): the checks
    // of the further nodes (their keys gathered in `keys`) and of the top
    // node's level against the pivot, the key and index entries of the
    // stored top node, and the further nodes stored with their node ids.
    int checkFurtherNodes(const std::vector<std::vector<section_t>>& docs, std::set<std::string>& keys);
    int checkTopLevel(const std::vector<section_t>& top, const q_rec_t& pivotid, const position_t& position);
    int keyAndIndexTopNode(DB_TXN* tid, q_rec_t did, std::string& key);
    int appendFurtherNodes(DB_TXN* outer, std::vector<CXML_node_t>& nodes, q_rec_t top);
    // Takes back a batch append that failed without transactions after
    // storing its top node and the further nodes `further`; `lastRow` is the
    // row id the failed node drew, 0 when none.
    void undoXmlBatch(q_rec_t top, const std::vector<q_rec_t>& further, q_rec_t lastRow);
    void undoAppend(q_rec_t did, bool doc_stored, const std::string& key, bool key_stored,
                    std::vector<stored_section_t>& stored);
    int sectionOptions(const Basic_Section& bs, STRUCT_OPTION_IDX& opt, unsigned char& code);
    int sectionOptions(const Virtual_Section& vs, STRUCT_OPTION_IDX& opt, unsigned char& code);
    int extractSection(bool basic, std::size_t idx, const std::vector<section_t>& doc, q_rec_t docid,
                       mapContainer& map);
    int makeKey(const std::vector<section_t>& doc, q_rec_t docid, std::string& key);
    // 0, or -5401 when a value of one of several key sections holds "|".
    int separableKeyValues(const std::vector<section_t>& doc);
    // The key of a document about to be stored, when the schema has key
    // sections: 0, or -5401, -5406, -5402 or -5403 (a key already stored).
    // The lookup runs in `txn`: inside an XML-node batch the outer
    // transaction holds the keys it wrote, and a lookup outside it would
    // wait for them forever.
    int newPrimaryKey(DB_TXN* txn, const std::vector<section_t>& doc, std::string& key);
    int bulkInsertDocument(const std::vector<section_t>& doc, q_rec_t& docid);
    // The checks before an append: defaults filled into `defaulted`, the
    // document as given checked, and its new key. 0 or the failing code.
    int prepareAppend(DB_TXN* txn, const std::vector<section_t>& doc, std::vector<section_t>& defaulted,
                      std::string& key);
    // The key of a stored document after an update: 0, -5401, -5406 or
    // -5411 when the update would change it.
    int updatedPrimaryKey(const std::vector<section_t>& stored, const std::vector<section_t>& newdoc, q_rec_t docid,
                          std::string& key);
    // Calls fn(basic, index, name, stop-word flag) for every indexed
    // section, basic sections first, until fn fails.
    template <class Fn>
    int forEachIndexedSection(Fn fn);
    // The update of a stored document or XML node (xml_node: the node form,
    // whose write leaves the tree links to the tree store).
    int updateStored(const q_rec_t& docid, const std::vector<section_t>& doc, bool xml_node);
    // 0, or -5124 with its text when no table is open.
    int needTable();
    // ReadDocument with the data manager's code: 0 or -5201 with the text.
    int readStored(DB_TXN* tid, q_rec_t did, std::vector<section_t>& doc);
    void abortXct(DB_TXN*& tid);
};

// Rewrites the relative links of the further nodes of a batch (all but the
// first) into node ids: value -> (value + sequence - 1) * idsize; "0" stays.
void UpdateNodeId(std::vector<CXML_node_t>& nodes, int idsize, q_rec_t sequence);
