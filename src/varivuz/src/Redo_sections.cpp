// The document section reader, the section-list lookups, the split of a
// table list into groups and single memory-resident values.
#include "varivuz/Redo.h"

#include <algorithm>

#include "reru/reru.h"
#include "stores/mem_m.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

namespace {

// The mark counts anywhere in the name, not only at its start.
bool systemSection(const std::string& name) { return name.find("SYS.") != std::string::npos; }

}  // namespace

// Takes a value from the memory store, with a separate code for no store, a table or section not
// held there, and a value that did not fit. CR treats any of them as a cue to read the document,
// and value is written only on success.
int Redo::FindMemorySection(const Q_TABLEHandler& table, const std::string& section, const q_rec_t& did,
                            std::string& value) {
    if (mem_m == nullptr) return -6004;
    const memory_table_t* t = mem_m->MEMDB.get_tableMap(table.TBLName);
    if (t == nullptr || t->get_secMap(section) == nullptr) return -6005;
    std::string found;
    const int rc = mem_m->findSectionInMemory(table.TBLName, section, did, found);
    if (rc != 0) return rc;
    // The store marks a slot whose written value did not fit with "@".
    if (found == "@") return -6006;
    value = found;
    return 0;
}

// Appends a document's sections to doc and builds its key text. The request is served from memory
// only if every named section is there; otherwise the document is read. Without key sections in
// the schema, the key text is generated from the document number.
int Redo::CR(const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema, const q_rec_t& did,
             const std::vector<std::string>& sections, std::vector<section_t>& doc, std::string& pk, const bool& sys) {
    if (sections.empty()) return 0;
    // Only the first name is compared, so any names after the all-sections mark have no effect.
    if (sections.front() == QUARVEL_ALL_SECTIONS) {
        std::vector<section_t> stored;
        int rc = rm->ReadDocument(nullptr, table, schema, did, stored);
        if (rc != 0) return rc;
        std::vector<section_t> kept;
        for (const section_t& s : stored)
            if (sys || !systemSection(s.secName)) kept.push_back(s);
        doc.insert(doc.end(), kept.begin(), kept.end());
        // The key is built from this document's own sections, since doc may already hold those of
        // other documents. Without sys, system sections have been dropped by then.
        return schema.PK.empty() ? rm->sysGenPKey(did, pk) : rm->genPKey(schema, kept, pk);
    }
    std::vector<section_t> read;
    // The stored sections asked for, then the key sections, once the
    // document had to be read: one fixed record and the named sections.
    std::vector<section_t> stored;
    bool haveStored = false;
    for (const std::string& name : sections) {
        std::string value;
        if (FindMemorySection(table, name, did, value) == 0) {
            read.emplace_back(name, value);
            continue;
        }
        // One miss discards the values already taken from memory, and the whole list is read from
        // the document. For A, B, C with only A in memory, A is fetched again along with B and C,
        // and the loop ends.
        read.clear();
        if (schema.PK.empty()) {
            // No key sections to read: the named ones go straight to doc,
            // which is left as it was when the read fails or finds none.
            const std::size_t before = doc.size();
            const int rc = rm->ReadSections(nullptr, table, schema, did, sections, doc);
            if (rc != 0 || doc.size() == before) {
                doc.resize(before);
                return rc != 0 ? rc : -2206;
            }
            return rm->sysGenPKey(did, pk);
        }
        // A key section the request names is read once: its variable
        // record is not fetched again for the key text.
        std::vector<std::string> names = sections;
        // A request for A and K1 under the key K1, K2 reads A, K1, K2.
        for (const std::string& key : schema.PK)
            if (std::find(sections.begin(), sections.end(), key) == sections.end()) names.push_back(key);
        int rc = rm->ReadSections(nullptr, table, schema, did, names, stored);
        if (rc != 0) return rc;
        haveStored = true;
        // Counts how many leading entries of stored answer the request, since names that are not
        // basic sections yield none. For A, X, K1 with X unknown and the key K1, K2, asked is 2: A
        // and K1 go to read, and K2 stays in stored. This relies on ReadSections returning
        // sections in the order of names.
        std::size_t asked = 0;
        for (const std::string& want : sections)
            for (const Basic_Section& b : schema.BS)
                if (want == b.secName) ++asked;
        const auto keys = stored.begin() + static_cast<std::ptrdiff_t>(asked);
        read.assign(std::make_move_iterator(stored.begin()), std::make_move_iterator(keys));
        stored.erase(stored.begin(), keys);
        // None of the requested names is a basic section; doc has not been touched yet.
        if (read.empty()) return -2206;
        break;
    }
    // The key text comes from the document's stored key sections, as the
    // reader by ids builds it.
    if (schema.PK.empty()) {
        // Reached when every value came from memory. Moving is fine here because read is not used
        // again, while the copy below keeps read intact for the key search.
        doc.insert(doc.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
        return rm->sysGenPKey(did, pk);
    }
    doc.insert(doc.end(), read.begin(), read.end());
    auto named = [](const std::vector<section_t>& in, const std::string& name) -> const section_t* {
        for (const section_t& s : in)
            if (s.secName == name) return &s;
        return nullptr;
    };
    // Collected in the order of schema.PK, whatever order the request used.
    std::vector<section_t> keySections;
    for (const std::string& name : schema.PK) {
        // The leftover key sections are tried first, then the requested ones. A single read
        // follows only when neither has the name, as when all values came from memory and the key
        // was not asked for. If that read fails, doc already holds the requested sections.
        const section_t* have = haveStored ? named(stored, name) : nullptr;
        if (have == nullptr) have = named(read, name);
        if (have != nullptr) {
            keySections.push_back(*have);
            continue;
        }
        section_t s;
        int rc = rm->ReadSection(nullptr, table, schema, did, name, s);
        if (rc != 0) return rc;
        keySections.push_back(s);
    }
    return rm->genPKey(schema, keySections, pk);
}

int Redo::SectionInformation(const Q_TABLE_SCHEMA& schema, std::vector<Basic_Section>& bs,
                             std::vector<Virtual_Section>& vs, std::vector<Union_Section>& us) {
    bs = schema.BS;
    vs = schema.VS;
    us = schema.US;
    return 0;
}

int Redo::SectionList(const short& tid, std::vector<Basic_Section>& bs, std::vector<Virtual_Section>& vs,
                      std::vector<Union_Section>& us) {
    // An id of 0 is refused before the lookup, as the overload by name refuses an empty name.
    if (tid == 0) return -2103;
    Q_TABLEHandler table;
    Q_TABLE_SCHEMA schema;
    const int rc = tablesInfo->FindTable(tid, table, schema);
    return rc != 0 ? rc : SectionInformation(schema, bs, vs, us);
}

int Redo::SectionList(const std::string& name, std::vector<Basic_Section>& bs, std::vector<Virtual_Section>& vs,
                      std::vector<Union_Section>& us) {
    if (name.empty()) return -2100;
    Q_TABLEHandler table;
    Q_TABLE_SCHEMA schema;
    const int rc = tablesInfo->FindTable(name, table, schema);
    return rc != 0 ? rc : SectionInformation(schema, bs, vs, us);
}

int Redo::PrimarySectionList(const std::string& name, std::vector<std::string>& names) {
    if (name.empty()) return -2100;
    Q_TABLEHandler table;
    Q_TABLE_SCHEMA schema;
    const int rc = tablesInfo->FindTable(name, table, schema);
    // Replaced only on success; a table without key sections gives an empty list.
    if (rc == 0) names = schema.PK;
    return rc;
}

// Finds the sections a union section is made of. members is left alone when no union section has
// the name.
int Redo::GetUnionSection(const Q_TABLE_SCHEMA& schema, const std::string& name, std::vector<std::string>& members) {
    for (const Union_Section& u : schema.US)
        if (name == u.unisecName) {
            members = u.secList;
            return 0;
        }
    return -2206;
}

// Cuts the flat table list into consecutive groups: T1, T2, T3 with sizes 2 and 1 give T1, T2 and
// then T3. A size of 0 gives an empty group, and the results are appended to groups.
int Redo::SeparateByTables(const std::vector<std::string>& tables, const std::vector<std::uint32_t>& sizes,
                           std::vector<REDOGroupByTable>& groups) {
    // Summed in 64 bits so that large sizes cannot wrap to a matching total: 4294967295 and 3
    // would come to 2 in 32 bits. The equality check below is what keeps the iterators within
    // tables.
    std::uint64_t sum = 0;
    for (std::uint32_t s : sizes) sum += s;
    if (sum != tables.size()) return -2107;
    std::size_t next = 0;
    for (std::uint32_t s : sizes) {
        REDOGroupByTable g;
        g.m_tableList.assign(tables.begin() + static_cast<std::ptrdiff_t>(next),
                             tables.begin() + static_cast<std::ptrdiff_t>(next + s));
        next += s;
        groups.push_back(g);
    }
    return 0;
}
