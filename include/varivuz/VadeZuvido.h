// The retrieval engine's registry of the open tables of one database: per
// table its open handle, schema, schema name, document count and flags (by
// name and by id), per schema its tables, one section id (SID) per section
// name shared by all tables, the retrieval options and limits the server
// configures, the special and user-weighting section names and the user
// keyword weights of the current request.
//
// Ownership: the registry opens every table it registers and closes them
// (CloseTables, the destructor); handles and schemas handed out by the
// lookups are copies whose stores stay the registry's and go stale at the
// next Refresh. The tree store object `rm` is the caller's: the registry
// never closes the database.
//
// Sharing: one registry per process (the server's `tablesInfo` in each
// worker, varivuz/engine_state.h). During a query the posting-reader threads
// only read it; nothing changes it while a query runs, and Refresh runs
// between requests. Worker processes each have their own.
//
// Every operation returns 0 or a negative code of the error table unless
// its comment says otherwise. Table names are compared exactly.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "protocol/ObjectClasses.h"
#include "qsm/idx_handler.h"
#include "qsm/qsm.h"
#include "qsm/table_schema.h"
#include "qsm/tbl_handler.h"
#include "varivuz/post_records.h"
#include "varivuz/redo_hash_records.h"

class Reru;

// What the registry keeps of one table. Copies share the open stores of
// the handle (a handle copy never reopens or closes anything).
struct REDOTableInfo_t {
    bool m_bAuxFlag = false;
    Q_TABLEHandler m_qTable;
    Q_TABLE_SCHEMA m_qSchema;
    std::string m_schemaName;
    std::uint64_t m_totalTableSize = 0;
    bool m_bTypeXML = false;
};

// One schema with the names of its registered tables, in registry order.
struct REDOSchemaTableInfo_t {
    Q_TABLE_SCHEMA m_qSchema;
    std::vector<std::string> m_tableList;
};

// One user keyword weight: the keyword (ASCII letters lower-cased), its
// section and its normalised weight.
struct REDOPostRank_t {
    std::string Key;
    std::string Sec;
    double Weight = 0.0;
};

// Working record of one section while a keyword list is turned into weights.
struct REDOKeyGroup_t {
    double totalTF = 0.0;
    std::vector<REDOPostRank_t> keywordWeightList;
};

// Key: section name immediately followed by the lower-cased keyword.
typedef std::map<std::string, REDOPostRank_t> REDOPostRanking_t;

// The ordering of keywords: the greater weight first.
bool PostRank_Quick(const REDOPostRank_t& a, const REDOPostRank_t& b);

// The table name that stands for every table of the database in a request.
#define QUARVEL_ALL_TABLES "_QUARVEL_ALL_TABLES_"

class VadeZuvido {
public:
    // Lists the tables and schemas of the open database and registers every
    // table (InitTables); a failure is printed and the tables registered
    // before it stay.
    explicit VadeZuvido(Reru& tree);
    ~VadeZuvido();
    VadeZuvido(const VadeZuvido&) = delete;
    VadeZuvido& operator=(const VadeZuvido&) = delete;

    // ---- lifecycle (VadeZuvido.cpp)
    int InitTables();
    int InitTable(const short& tid);
    int CloseTables();
    int CloseTable(const short& tid);
    // Without arguments: closes every table, lists the tables and schemas
    // again and registers them anew. With a table id: reopens that table.
    int Refresh();
    int Refresh(const short& tid);
    int RefreshTablesCnt();

    // ---- lookups (VadeZuvido_lookup.cpp): -2100 for an empty name, -2102
    // for an unknown table, table id 0 or an unknown schema.
    int FindTable(const std::string& name, Q_TABLEHandler& table, Q_TABLE_SCHEMA& schema);
    // The same giving the registry's own schema, valid until the registry
    // next changes (a refresh or a schema command).
    int FindTable(const std::string& name, Q_TABLEHandler& table, const Q_TABLE_SCHEMA*& schema);
    int FindTable(const std::string& name, Q_TABLEHandler& table, Q_TABLE_SCHEMA& schema, std::uint64_t& count);
    int FindTable(const std::string& name, Q_TABLEHandler& table, Q_TABLE_SCHEMA& schema, std::string& schemaName,
                  std::uint64_t& count);
    int FindTable(const short& tid, Q_TABLEHandler& table, Q_TABLE_SCHEMA& schema);
    int FindTable(const short& tid, Q_TABLEHandler& table, Q_TABLE_SCHEMA& schema, bool& xml);
    int FindTable(const short& tid, std::string& name);
    int FindTable(const std::string& name, short& tid);
    int FindTable(const std::string& name, short& tid, std::uint64_t& count);
    int FindTable(const std::string& name, short& tid, std::uint64_t& count, std::string& alias);
    // The data type text of a basic section; always 0. Peers rely on the
    // fallbacks: "QINT" here, "QSTRING" in the form with the count (the
    // count is set only when the table exists).
    int FindTable(const std::string& name, const std::string& secName, std::string& dataType);
    int FindTable(const std::string& name, const std::string& secName, std::string& dataType, std::uint64_t& count);
    int FindSchemaName(const short& tid, std::string& schemaName);
    int FindSchema(const std::string& schemaName, std::vector<std::string>& tables);
    int FindSchema(const std::string& schemaName, Q_TABLE_SCHEMA& schema);
    // The index type text of a basic section; -2102 when it is none.
    int FindIndexType(const short& tid, const std::string& secName, std::string& idxType);
    // Unknown name or SID: SID 0 or an empty name, and -2210.
    int FindSID(const std::string& secName, short& sid);
    int FindSID(const short& sid, std::string& secName);
    // -2100 when no table is registered.
    int GetMaxTableID(short& tid);

    // ---- checks of a request's table list (VadeZuvido_lookup.cpp)
    // 1 with the request copied when its first name is not
    // "_QUARVEL_ALL_TABLES_"; otherwise every table name and the listing's
    // code; -2100 for an empty request.
    int CheckingOption(const std::vector<std::string>& request, std::vector<std::string>& tables);
    // Looks every table of the expanded request up; the schema of the last.
    int CheckingTableList(const std::vector<std::string>& request, Q_TABLE_SCHEMA& schema);
    // The same giving the registry's own schema (null when the list names no
    // table): valid until the registry next changes (a refresh or a schema
    // command), so for the rest of a request.
    int CheckingTableList(const std::vector<std::string>& request, const Q_TABLE_SCHEMA*& schema);
    // As CheckingTableList without the expansion, and -2101 when two
    // neighbouring tables have different schemas.
    int CheckingSchemaName(const std::vector<std::string>& tables, Q_TABLE_SCHEMA& schema);
    int IsSameSchema(const std::vector<std::string>& tables, bool& same);
    // A fixed section is indexed "INDEX_AS_IS" or "INDEX_AS_NUMERIC".
    int IsFixedSection(const short& tid, const std::string& secName, bool& fixed);
    int IsFixedSection(const std::vector<std::string>& tables, const std::string& secName, bool& fixed);
    static bool CheckingFixedSection(const Q_TABLE_SCHEMA& schema, const std::string& secName);

    // ---- counts; they return the count, not a code
    static std::uint32_t TotalDocSize(const std::vector<REDOPostInfo_t>& posts);
    // Entries of the maps together.
    static std::uint32_t TotalDocSize(const std::vector<REDOHash_t>& maps);
    static std::uint32_t TotalTFSize(const std::vector<REDOPostInfo_t>& posts);
    static std::uint32_t UnPruningTotalDocSize(const std::vector<REDOPostInfo_t>& posts);
    // Unknown names count nothing.
    std::uint64_t TotalTableSize(const std::vector<std::string>& tables);
    int AllTablesSize(std::uint32_t& total);
    unsigned GetTotalTableSize() const { return static_cast<unsigned>(m_tableList.size()); }
    // 1 once a table of a known schema has been registered, else 0.
    unsigned GetIDSize() const { return m_idSize ? 1u : 0u; }
    bool getXMLDB() const { return m_bXMLDB; }
    bool getAuxDB() const { return m_bAuxDB; }

    // ---- options and limits (VadeZuvido_options.cpp)
    void SetTablePruningSize(const unsigned& size);  // 0 becomes 200000
    unsigned GetTablePruningSize() const { return m_pruningTableSize; }
    void SetMaxSortingSize(const int& size);  // -1 kept, other values <= 0 become 100000
    int GetMaxSortingSize() const { return m_maxSortingSize; }
    void SetMaxQuerySize(const int& size);  // <= 0 becomes -1 (no limit)
    int GetMaxQuerySize() const { return m_maxQuerySize; }
    void SetMaxAsteriskQuerySize(const int& size);  // <= 0 becomes 20
    int GetMaxAsteriskQuerySize() const { return m_maxAsteriskQuerySize; }
    void SetMaxAsteriskQueryLength(const int& length);  // a negative value is ignored
    // True for a right-truncated term ("...*") with fewer bytes before the
    // '*' than the configured length.
    bool GetMaxAsteriskQueryLength(const std::string& term) const;
    void SetMaxDocListSize(const unsigned& size);  // 0 becomes 1000
    unsigned GetMaxDocListSize() const { return m_maxDocListSize; }
    void SetMaxGroupBySize(const int& size);  // <= 0 becomes 4000
    int GetMaxGroupBySize() const { return m_maxGroupBySize; }
    // "long"/"high" 0, "short"/"low" 2 (lower or upper case), any other 1.
    void SetDocumentLengthNormalization(const std::string& mode);
    int GetDocumentLengthNormalization() const { return m_documentLengthNormalization; }
    void SetUsingSummaryDB(const bool& on) { m_bUsingSummaryDB = on; }
    bool GetUsingSummaryDB() const { return m_bUsingSummaryDB; }
    void SetMemoryFiltering(const bool& on) { m_bMemoryFiltering = on; }
    bool GetMemoryFiltering() const { return m_bMemoryFiltering; }
    void SetDoNotUseRightTruncPruning(const bool& on) { m_bDoNotUseRightTruncPruning = on; }
    bool GetDoNotUseRightTruncPruning() const { return m_bDoNotUseRightTruncPruning; }
    void SetUserQueryBrowser(const bool& on) { m_bUQ = on; }
    bool GetUserQueryBrowser() const { return m_bUQ; }
    void SetDoNotKeepingOldDID(const bool& on) { m_bDoNotKeepingOnOldDID = on; }
    bool GetDoNotKeepingOldDID() const { return false; }  // the flag is kept but never answered
    // The first three names with a SID get 10000.0, 5000.0 and 1000.0.
    void SetUserWeightingSection(const std::vector<std::string>& names);
    void GetUserWeightingSection(std::vector<std::string>& names) const { names = m_userdefinedSecList; }
    double FindUserWeightingSection(const short& sid) const;
    void SetAuthorSection(const std::string& name) { m_author_section = name; }
    void SetJobSection(const std::string& name) { m_job_section = name; }
    void SetTopicSection(const std::string& name) { m_topic_section = name; }
    void SetTitleSection(const std::string& name) { m_title_section = name; }
    void SetAbstractSection(const std::string& name) { m_abstract_section = name; }
    std::string GetAuthorSection() const { return m_author_section; }
    std::string GetJobSection() const { return m_job_section; }
    std::string GetTopicSection() const { return m_topic_section; }
    std::string GetTitleSection() const { return m_title_section; }
    std::string GetAbstractSection() const { return m_abstract_section; }

    // ---- kept section indexes (VadeZuvido_indexes.cpp)
    // The section index of a registered table opened for reading with the
    // key order of selector `cType` (0..2, qsm/bt_compare_t.h), opened at its
    // first use and kept until the table is closed here (CloseTable,
    // CloseTables, the refreshes), so that a query does not open and close
    // the index's stores for every operand. Other processes' writes are
    // read through the shared environment; a kept index whose files were
    // removed or made anew since it was opened is closed and the section
    // opened again.
    // The set is bounded by the descriptor limit: sized at the first open
    // after the tables are registered, from the limit less the descriptors
    // the process holds and a reserve for the rest of its work (at least
    // 256, a quarter of the limit from 1,024 up), the least recently used
    // index is closed to make room; an open that finds no descriptor closes
    // every kept index and tries once more. `kept` tells whether `idx` is
    // the registry's (the caller never closes it) or, with no room to keep
    // it, the caller's to close after its read.
    // A section without files yet is kept as nothing: `absent` is set and 0
    // returned, and the next call looks again. Otherwise the open's code
    // (-4203 when no descriptor is left); -4136 for a selector that does not
    // open for reading.
    int KeptIndex(const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema, const std::string& secName, int cType,
                  Q_IDXHandler& idx, bool& absent, bool& kept);
    // A server marks each request it serves: a kept index is then checked
    // against its files once a request, at its first use, not at every
    // operand's (a replacement of the files later in the request is seen by
    // the next request, as one landing after the request's reads is).
    // Without marks every use checks.
    void BeginRequest() { ++m_request; }

    // ---- user keyword weights (user_keyword_weight.cpp)
    // Replaces (add false) or extends (add true) m_userKeywordWeight.
    int SetUserKeywordWeight(const std::vector<Ckeyword_weight_t>& keywords, const bool& add);
    void ClearUserKeywordWeight() { m_userKeywordWeight.clear(); }

    // ---- members
    std::map<std::string, REDOSchemaTableInfo_t> schTableInfo;
    std::map<std::string, REDOTableInfo_t> TableInfo;
    std::map<short, REDOTableInfo_t> tidTableInfo;
    REDOPostRanking_t m_userKeywordWeight;
    std::string m_author_section;
    std::string m_job_section;
    std::string m_topic_section;
    std::string m_title_section;
    std::string m_abstract_section;
    Reru& rm;
    std::vector<std::string> m_tableList;   // ascending table id
    std::vector<std::string> m_schemaList;  // byte order
    unsigned m_pruningTableSize = 0;
    int m_maxSortingSize = 100000;
    int m_maxQuerySize = -1;
    int m_maxAsteriskQuerySize = -1;
    int m_maxAsteriskQueryLength = 2;
    unsigned m_maxDocListSize = 0;
    bool m_table_init = false;
    bool m_bUsingSummaryDB = false;
    bool m_bUserWeightingSection = false;
    int m_documentLengthNormalization = 1;
    bool m_bMemoryFiltering = false;
    bool m_bDoNotUseRightTruncPruning = false;
    bool m_bDoNotKeepingOnOldDID = false;
    bool m_bXMLDB = false;
    bool m_bAuxDB = false;
    bool m_bUQ = false;
    int m_maxGroupBySize = 4000;
    std::vector<std::string> m_userdefinedSecList;
    std::map<std::string, short> m_sectionIDMap;
    std::map<short, std::string> m_sectionIDSMap;
    std::map<short, double> m_userSectionIDMap;

private:
    // Table name, section name, numeric key order.
    using KeptKey = std::tuple<std::string, std::string, bool>;
    struct KeptIndexStore {
        Q_IDXHandler idx;
        qsm_m::index_files_t files;
        std::list<KeptKey>::iterator use;  // its place in m_keptUse
        unsigned long checkedIn = 0;        // the request whose first use checked the files
    };
    using KeptIndexes = std::map<KeptKey, KeptIndexStore>;
    KeptIndexes m_keptIndexes;
    std::list<KeptKey> m_keptUse;  // most recently used first
    long m_keptCapacity = -1;      // indexes; -1 until sized
    unsigned long m_request = 0;   // requests marked by BeginRequest; 0: none
    std::size_t keptCapacity();
    void closeKept(KeptIndexes::iterator it);
    void closeKeptIndexes(const std::string& table);

    bool m_idSize = false;
    int listNames();
    void numberSections(const Q_TABLE_SCHEMA& schema);
    const REDOTableInfo_t* byName(const std::string& name, int& rc) const;
    const REDOTableInfo_t* byId(const short& tid, int& rc) const;
    int closeEntry(const std::string& name, REDOTableInfo_t& entry);
    int walkSchemas(const std::vector<std::string>& tables, const REDOTableInfo_t*& last, bool& same) const;
};
