// Building, loading, reading and writing the memory-resident sections (the
// file format is described in stores/mem_m.h).
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "share/diagnostics.h"
#include "stores/mem_m.h"
#include "store_common.h"

namespace {

// A name that becomes part of the section file's name.
bool usable_name(const std::string& n) {
    // A '/' would point the path at another directory, and a NUL would end it early where fopen
    // reads it as a C string.
    return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos && n.find('\0') == std::string::npos;
}

// Refuses a name rather than cutting it: with 256 bytes in the field, 255 fit and the last stays
// NUL. A NUL inside is refused too, because the lookups compare the field as a C string and would
// see only the part before it. On false the field is unchanged.
bool copy_name(char (&field)[256], const std::string& name) {
    if (name.size() >= sizeof field || name.find('\0') != std::string::npos) return false;
    std::memset(field, 0, sizeof field);
    std::memcpy(field, name.data(), name.size());
    return true;
}

// Closes the stream on every return path of the readers. f is null when the open failed, so
// callers test it before reading. Copying is deleted because two copies would close one stream
// twice.
struct File {
    std::FILE* f;
    explicit File(const std::string& path) : f(std::fopen(path.c_str(), "rb")) {}
    ~File() {
        if (f) std::fclose(f);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
};

}  // namespace

memory_db::memory_db(const std::string& dbName, const std::string& volumeDir) {
    MEMDB.DBName = dbName;
    MEMDB.DBDir = volumeDir;
}

memory_db::~memory_db() { DestroyMemoryDB(); }

// An empty result means that one of the names cannot be used; both readers turn it into -6009.
std::string memory_db::section_file(const std::string& table, const std::string& section) const {
    if (!usable_name(table) || !usable_name(section)) return {};
    return stores::strip_one_slash(MEMDB.DBDir) + "/" QUARVEL_MEMDB_DIR "/" + table + "." + section;
}

// Reads just the first 8 bytes of the header, without loading any slot. The file holds the highest
// id first and the slot width second, the reverse of the parameter order. On failure both outputs
// keep their old values.
int memory_db::read_section_info(const std::string& table, const std::string& section, unsigned& max_value_size,
                                 q_rec_t& max_id) {
    const std::string path = section_file(table, section);
    if (path.empty()) return -6009;
    File in(path);
    unsigned char head[8];
    if (in.f == nullptr || std::fread(head, 1, sizeof head, in.f) != sizeof head) return -6009;
    max_id = stores::le32(head);
    max_value_size = stores::le32(head + 4);
    return 0;
}

// Registers the records only; the slots and their width come later from readSectionIntoMemory,
// which also replaces max_id by the file's. A failure part way leaves the entries registered so
// far in place until DestroyMemoryDB.
int memory_db::CreateMemoryDB(const std::vector<memory_section_info_t>& sections) {
    for (const memory_section_info_t& info : sections) {
        memory_table_t* table = MEMDB.get_tableMap(info.tableName);
        if (table == nullptr) {
            table = new memory_table_t;
            if (!copy_name(table->tableName, info.tableName)) {
                delete table;
                return -6000;
            }
            // From here the store owns the table, so a failure below deletes only the new section.
            MEMDB.push_tableMap(table);
        }
        memory_section_t* s = new memory_section_t;
        if (!copy_name(s->secName, info.secName) || !copy_name(s->dataType, info.dataType)) {
            delete s;
            return -6000;
        }
        s->max_id = info.max_id;
        s->total_doc_count = info.total_doc_count;
        s->reserved_doc_count = info.reserved_doc_count;
        table->push_secMap(s);
    }
    return 0;
}

// Loads the file into a new buffer and touches the record only after every check and the
// allocation have succeeded, so a failed reload leaves the earlier slots and sizes usable.
int memory_db::readSectionIntoMemory(const std::string& table, const std::string& section, memory_section_t* record) {
    if (record == nullptr) return -6005;
    const std::string path = section_file(table, section);
    if (path.empty()) return -6009;
    File in(path);
    unsigned char head[12];
    struct stat st;
    if (in.f == nullptr || std::fread(head, 1, sizeof head, in.f) != sizeof head || fstat(fileno(in.f), &st) != 0)
        return -6009;
    const std::uint32_t maxId = stores::le32(head);
    const std::uint32_t width = stores::le32(head + 4);
    const std::uint32_t fileCount = stores::le32(head + 8);
    // A header whose slots run past the end of the file is not this file's.
    if (sizeof head + std::uint64_t(maxId) * width > static_cast<std::uint64_t>(st.st_size)) return -6009;
    // A differing document count is only reported; the load goes on and the record keeps its own
    // count.
    if (fileCount != record->total_doc_count)
        DiagnoseLine(DiagStream::Out, " Memory DB Wanning - need to recreate memdb file");

    std::size_t area = 0;
    // The reserved slots follow those of the file: 1000 ids and 200 reserved at width 16 need
    // 19200 bytes, of which the file must hold 16000 after its header.
    const std::uint64_t slots = std::uint64_t(maxId) + record->reserved_doc_count;
    // SIZE_MAX is refused as well, since the extra byte added below would wrap the size to 0.
    if (__builtin_mul_overflow(slots, std::uint64_t(width), &area) || area == SIZE_MAX) return -6008;
    // The extra byte keeps the size above zero, so that null can only mean a failed allocation.
    // The zero fill is what makes an unwritten slot read as empty.
    char* map = static_cast<char*>(std::calloc(area + 1, 1));
    if (map == nullptr) return -6008;
    const std::size_t got = std::fread(map, 1, area, in.f);
    (void)got;  // slots beyond the file's end stay empty
    // Views obtained from value_view point into the old buffer and end here.
    std::free(record->secMap);
    record->secMap = map;
    record->max_id = maxId;
    record->max_value_size = width;
    return 0;
}

// Clearing the list lets the destructor run after an explicit call without deleting anything
// twice. Record pointers obtained earlier are invalid afterwards.
int memory_db::DestroyMemoryDB() {
    for (memory_table_t* t : MEMDB.MEMORY_TABLES) {
        for (memory_section_t* s : t->MEMORY_SECTIONS) delete s;
        delete t;
    }
    MEMDB.MEMORY_TABLES.clear();
    return 0;
}

// Tells a missing table (-6004) from a missing section (-6005); record is null in both cases. The
// store keeps ownership of the record it hands out.
int memory_db::find_section(const std::string& table, const std::string& section, memory_section_t*& record) const {
    record = nullptr;
    const memory_table_t* t = MEMDB.get_tableMap(table);
    if (t == nullptr) return -6004;
    record = t->get_secMap(section);
    return record == nullptr ? -6005 : 0;
}

// -6006 means the id has no slot: it is 0, lies past the last slot, or the section was never
// loaded. A value wider than the slot still returns 0, with a marker stored in its place.
int memory_db::insertSectionInMemory(const std::string& table, const std::string& section, const q_rec_t& did,
                                     const std::string& value) {
    memory_section_t* s = nullptr;
    if (int rc = find_section(table, section, s)) return rc;
    return s->insert_secVal(did, value) == QUARVEL_MEMDB_OK ? 0 : -6006;
}

// Differs from the insert only in leaving the appended count alone; the slot need not hold a value
// already.
int memory_db::updateSectionInMemory(const std::string& table, const std::string& section, const q_rec_t& did,
                                     const std::string& value) {
    memory_section_t* s = nullptr;
    if (int rc = find_section(table, section, s)) return rc;
    return s->update_secVal(did, value) == QUARVEL_MEMDB_OK ? 0 : -6006;
}

// An empty slot is reported as -6006, like an id outside the section, and value then holds the
// not-found marker. With -6004 or -6005 value is not touched.
int memory_db::findSectionInMemory(const std::string& table, const std::string& section, const q_rec_t& did,
                                   std::string& value) {
    memory_section_t* s = nullptr;
    if (int rc = find_section(table, section, s)) return rc;
    value = s->get_secVal(did);
    return value == QUARVEL_MEMDB_NOTFOUND ? -6006 : 0;
}

// The position is used directly as the document id, so position 3 reads the slot of id 3, even if
// earlier slots are empty.
int memory_db::findSectionInMemoryByCount(const std::string& table, const std::string& section,
                                          const unsigned& position, std::string& value) {
    return findSectionInMemory(table, section, position, value);
}

int memory_db::getDocCountInMemorySection(const std::string& table, const std::string& section, unsigned& count) {
    memory_section_t* s = nullptr;
    if (int rc = find_section(table, section, s)) return rc;
    count = s->doc_count();
    return 0;
}

std::string memory_db::err_msg(int code) { return stores::err_text(code); }
