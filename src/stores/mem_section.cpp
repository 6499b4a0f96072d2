// The memory store's records: value slots of a section and the lookups of
// tables and sections by name.
#include <cstdlib>
#include <cstring>

#include "stores/mem_m.h"

memory_section_t::memory_section_t() {
    std::memset(secName, 0, sizeof secName);
    std::memset(dataType, 0, sizeof dataType);
}

// The section owns its slot buffer, which readSectionIntoMemory allocates with calloc, hence free.
memory_section_t::~memory_section_t() { std::free(secMap); }

std::string_view memory_section_t::value_view(std::uint64_t id) const {
    // Ids start at 1; without the test for 0 the unsigned subtraction below would wrap.
    if (secMap == nullptr || id == 0 || id > slot_count()) return {};
    // With width 16, id 3 starts at byte 32.
    const char* slot = secMap + (id - 1) * max_value_size;
    // A value that fills its slot has no closing NUL, so the length is bounded by the width. The
    // view stays valid only until the section is reloaded or deleted.
    return std::string_view(slot, strnlen(slot, max_value_size));
}

std::string memory_section_t::get_secVal(const q_rec_t& id) const {
    const std::string_view v = value_view(id);
    return v.empty() ? std::string(QUARVEL_MEMDB_NOTFOUND) : std::string(v);
}

std::string memory_section_t::get_cnt_secVal(const unsigned& position) const { return get_secVal(position); }

bool memory_section_t::write_slot(std::uint64_t id, const std::string& value) {
    if (secMap == nullptr || id == 0 || id > slot_count()) return false;
    char* slot = secMap + (id - 1) * max_value_size;
    // Without clearing the whole slot, "xy" written over "abcd" would read back as "xycd".
    std::memset(slot, 0, max_value_size);
    // A value exactly as wide as the slot fits. A longer one is not cut but replaced by the
    // marker's first byte, and the write still counts as done.
    if (value.size() > max_value_size) {
        if (max_value_size > 0) slot[0] = QUARVEL_MEMDB_TOO_LONG[0];
    } else {
        std::memcpy(slot, value.data(), value.size());
    }
    return true;
}

std::string memory_section_t::insert_secVal(const q_rec_t& id, const std::string& value) {
    if (!write_slot(id, value)) return QUARVEL_MEMDB_NOTFOUND;
    // Counts every successful insert, also one that overwrites a filled slot.
    ++append_doc_count;
    return QUARVEL_MEMDB_OK;
}

std::string memory_section_t::update_secVal(const q_rec_t& id, const std::string& value) {
    return write_slot(id, value) ? QUARVEL_MEMDB_OK : QUARVEL_MEMDB_NOTFOUND;
}

memory_table_t::memory_table_t() { std::memset(tableName, 0, sizeof tableName); }

memory_section_t* memory_table_t::get_secMap(const std::string& name) const {
    for (memory_section_t* s : MEMORY_SECTIONS)
        if (name == s->secName) return s;
    return nullptr;
}

memory_table_t* memory_db_t::get_tableMap(const std::string& name) const {
    for (memory_table_t* t : MEMORY_TABLES)
        if (name == t->tableName) return t;
    return nullptr;
}
