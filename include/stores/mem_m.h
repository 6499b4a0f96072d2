// Memory-resident section store: for each configured section of a table, one
// fixed-width value slot per document id, loaded from the section's file
// "memdb/<table>.<section>" of the volume directory. The engine reads values
// by document id and scans them for LIKE, relation and range operands.
//
// Ownership: `memory_db` owns every table record, section record and value
// area it made; pointers that get_tableMap / get_secMap return stay valid
// until DestroyMemoryDB (or the store's destruction). Values come back as
// owned strings.
//
// Sharing: none. The server loads the store in its parent before it forks;
// each worker then works on its own copy-on-write copy and from one thread at
// a time. Writes change only the writing process's copy and are never
// written back to the files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qsm/qsm_define.h"
#include "qsm/rel_op_t.h"
#include "stores/set_post_t.h"

// Directory of the section files in a volume.
#define QUARVEL_MEMDB_DIR "memdb"
// Answers of the section record's value operations.
#define QUARVEL_MEMDB_NOTFOUND "QUARVEL_MEMDB_NOTFOUND"
#define QUARVEL_MEMDB_OK "QUARVEL_MEMDB_OK"
// A value wider than its slot is kept as this one-character text.
#define QUARVEL_MEMDB_TOO_LONG "@"

// Build record of one memory-resident section, filled by the server: the
// slot width and highest id come from the section file's header, the
// document count from the table, the spare slots from ADDITIONAL_MEMORY_SIZE.
struct memory_section_info_t {
    std::string tableName;
    std::string secName;
    std::string dataType;
    std::uint32_t max_value_size = 0;
    std::uint32_t max_id = 0;
    std::uint32_t total_doc_count = 0;
    std::uint32_t reserved_doc_count = 0;

    memory_section_info_t() = default;
    memory_section_info_t(const std::string& table, const std::string& section, const std::string& type,
                          std::uint32_t valueSize, std::uint32_t maxId, std::uint32_t docCount,
                          std::uint32_t spareCount)
        : tableName(table),
          secName(section),
          dataType(type),
          max_value_size(valueSize),
          max_id(maxId),
          total_doc_count(docCount),
          reserved_doc_count(spareCount) {}
    memory_section_info_t(const memory_section_info_t&) = default;
    memory_section_info_t& operator=(const memory_section_info_t&) = default;
};

// One loaded section: (max_id + reserved_doc_count) slots of max_value_size
// bytes; the slot of document id d starts at (d - 1) * max_value_size. A
// slot holds the value's bytes padded with zero bytes (no terminator when the
// value fills it); an all-zero slot holds no value.
class memory_section_t {
public:
    char secName[256];
    char dataType[256];
    std::uint32_t max_value_size = 0;
    q_rec_t max_id = 0;
    std::uint32_t total_doc_count = 0;
    std::uint32_t append_doc_count = 0;    // values inserted since loading
    std::uint32_t reserved_doc_count = 0;  // spare slots beyond max_id
    char* secMap = nullptr;                // value area and one zero byte; null until loaded

    memory_section_t();
    ~memory_section_t();
    memory_section_t(const memory_section_t&) = delete;
    memory_section_t& operator=(const memory_section_t&) = delete;

    std::uint32_t doc_count() const { return total_doc_count + append_doc_count; }
    // Number of slots, max_id + reserved_doc_count (64 bits: the sum can pass
    // 2^32).
    std::uint64_t slot_count() const { return std::uint64_t(max_id) + reserved_doc_count; }

    // The value of the id, or QUARVEL_MEMDB_NOTFOUND for an empty slot or an
    // id outside 1 .. slot_count(). get_cnt_secVal takes a slot position,
    // which is the document id.
    std::string get_secVal(const q_rec_t& id) const;
    std::string get_cnt_secVal(const unsigned& position) const;
    // Writes the value into the id's slot ("@" when it is wider than the
    // slot): QUARVEL_MEMDB_OK, or QUARVEL_MEMDB_NOTFOUND for an id outside
    // the slots. insert_secVal also counts the value in append_doc_count.
    std::string insert_secVal(const q_rec_t& id, const std::string& value);
    std::string update_secVal(const q_rec_t& id, const std::string& value);

    // The id's value inside the area (empty for no value or a bad id); valid
    // until the slot is written or the area released.
    std::string_view value_view(std::uint64_t id) const;

private:
    bool write_slot(std::uint64_t id, const std::string& value);
};

// One table of the store and its sections, in creation order.
class memory_table_t {
public:
    char tableName[256];
    std::vector<memory_section_t*> MEMORY_SECTIONS;  // owned by the store

    memory_table_t();
    memory_table_t(const memory_table_t&) = delete;
    memory_table_t& operator=(const memory_table_t&) = delete;

    void push_secMap(memory_section_t* section) { MEMORY_SECTIONS.push_back(section); }
    // The first section named exactly so, or null.
    memory_section_t* get_secMap(const std::string& name) const;
};

struct memory_db_t {
    std::string DBName;                          // the database name
    std::string DBDir;                           // the volume directory
    std::vector<memory_table_t*> MEMORY_TABLES;  // owned by the store

    void push_tableMap(memory_table_t* table) { MEMORY_TABLES.push_back(table); }
    // The first table named exactly so, or null.
    memory_table_t* get_tableMap(const std::string& name) const;
};

// Section file "memdb/<table>.<section>", all integers little-endian:
//   0   u32  max_id           highest document id with a slot
//   4   u32  max_value_size   width of every slot
//   8   u32  total_doc_count  the table's document count when written
//   12  max_id * max_value_size bytes of slots, document id 1 first
// A header whose slots would run past the end of the file is refused.
class memory_db {
public:
    memory_db_t MEMDB;

    memory_db(const std::string& dbName, const std::string& volumeDir);
    ~memory_db();  // releases what DestroyMemoryDB releases
    memory_db(const memory_db&) = delete;
    memory_db& operator=(const memory_db&) = delete;

    // The first two header fields of the section's file: 0 or -6009.
    int read_section_info(const std::string& table, const std::string& section, unsigned& max_value_size,
                          q_rec_t& max_id);
    // Table and section records without values, one section per build record:
    // 0, or -6000 for a name that does not fit its 255-byte field.
    int CreateMemoryDB(const std::vector<memory_section_info_t>& sections);
    // Loads the section's file into the record: 0, -6008 or -6009.
    int readSectionIntoMemory(const std::string& table, const std::string& section, memory_section_t* record);
    // Releases every value area, section and table: 0.
    int DestroyMemoryDB();

    // Writes of an appended or updated document's value: 0, -6004, -6005 or
    // -6006 (an id outside the section's slots).
    int insertSectionInMemory(const std::string& table, const std::string& section, const q_rec_t& did,
                              const std::string& value);
    int updateSectionInMemory(const std::string& table, const std::string& section, const q_rec_t& did,
                              const std::string& value);
    // The document's value: 0, -6004, -6005 or -6006 (the value then holds
    // QUARVEL_MEMDB_NOTFOUND).
    int findSectionInMemory(const std::string& table, const std::string& section, const q_rec_t& did,
                            std::string& value);
    int findSectionInMemoryByCount(const std::string& table, const std::string& section, const unsigned& position,
                                   std::string& value);
    // doc_count() of the section: 0, -6004 or -6005.
    int getDocCountInMemorySection(const std::string& table, const std::string& section, unsigned& count);

    // Appends a hit (the table id, the document id, weight 0.0), in ascending
    // id order, for every value within both bounds (inclusive) or in the
    // relation (rel_op_t 1 to 4; any other code finds nothing) to the bound.
    // Numeric: values and bounds compared as numbers; otherwise as unsigned
    // bytes. 0, -6004, -6005 or -6007 (an empty bound); a failure appends
    // nothing.
    int findRangeInMemory(const short& tid, const std::string& table, const std::string& section,
                          const std::string& lower, const std::string& upper, const bool& numeric,
                          std::vector<set_post_t>& hits);
    int findRelationInMemory(const short& tid, const std::string& table, const std::string& section,
                             const rel_op_t& relation, const std::string& bound, const bool& numeric,
                             std::vector<set_post_t>& hits);

    std::string err_msg(int code);

private:
    int find_section(const std::string& table, const std::string& section, memory_section_t*& record) const;
    int find_scanned_section(const std::string& table, const std::string& section, memory_section_t*& record) const;
    std::string section_file(const std::string& table, const std::string& section) const;
};
