// The registry's lookups, the checks of a request's table list and the
// counts.
#include <cstring>
#include <iostream>

#include "reru/reru.h"
#include "varivuz/VadeZuvido.h"
#include "share/diagnostics.h"

namespace {
// Answers lookups about registered tables from maps held in memory: TableInfo by name,
// tidTableInfo by id, schTableInfo by schema name, and two maps between section names and SIDs.
// Most FindTable overloads go through byName or byId and copy the wanted fields out of the entry
// found. The request checks first settle the list of names and then look each one up. Lookups use
// find, so a miss adds no entry to the maps.
constexpr int kNoTableName = -2100;
constexpr int kDifferentSchema = -2101;
// Also the answer for an unknown table id, an unknown schema name and, from FindIndexType, a
// section the schema lacks.
constexpr int kTableNotFound = -2102;
constexpr int kWrongSection = -2210;

// Searches the basic sections only, by exact, case-sensitive name; the first match wins. The
// pointer leads into schema and must not outlive it.
const Basic_Section* basicSection(const Q_TABLE_SCHEMA& schema, const std::string& name) {
    for (const Basic_Section& bs : schema.BS)
        if (name == bs.secName) return &bs;
    return nullptr;
}

// One count of the tables' postings, summed.
std::uint32_t sumOf(const std::vector<REDOPostInfo_t>& posts, std::uint32_t REDOPostInfo_t::*count) {
    std::uint32_t n = 0;
    for (const REDOPostInfo_t& p : posts) n += p.*count;
    return n;
}
}  // namespace

bool PostRank_Quick(const REDOPostRank_t& a, const REDOPostRank_t& b) { return a.Weight > b.Weight; }

// rc is written on every path: nullptr comes with kNoTableName for an empty name and with
// kTableNotFound for an unregistered one. The pointer is to the registry's own entry and holds
// only while that entry stays in TableInfo.
const REDOTableInfo_t* VadeZuvido::byName(const std::string& name, int& rc) const {
    if (name.empty()) {
        rc = kNoTableName;
        return nullptr;
    }
    auto it = TableInfo.find(name);
    rc = it == TableInfo.end() ? kTableNotFound : 0;
    return it == TableInfo.end() ? nullptr : &it->second;
}

const REDOTableInfo_t* VadeZuvido::byId(const short& tid, int& rc) const {
    // Id 0 stands for no table, so it is a miss without a search, even if the map held such a key.
    auto it = tid == 0 ? tidTableInfo.end() : tidTableInfo.find(tid);
    rc = it == tidTableInfo.end() ? kTableNotFound : 0;
    return it == tidTableInfo.end() ? nullptr : &it->second;
}

// Hands out a pointer to the registry's schema instead of a copy, so it must not be used once the
// entry is gone. On failure neither output is touched.
int VadeZuvido::FindTable(const std::string& name, Q_TABLEHandler& table, const Q_TABLE_SCHEMA*& schema) {
    int rc = 0;
    const REDOTableInfo_t* e = byName(name, rc);
    if (e == nullptr) return rc;
    table = e->m_qTable;
    schema = &e->m_qSchema;
    return 0;
}

int VadeZuvido::FindTable(const std::string& name, Q_TABLEHandler& table, Q_TABLE_SCHEMA& schema) {
    const Q_TABLE_SCHEMA* found = nullptr;
    const int rc = FindTable(name, table, found);
    if (rc == 0) schema = *found;
    return rc;
}

int VadeZuvido::FindTable(const std::string& name, Q_TABLEHandler& table, Q_TABLE_SCHEMA& schema,
                          std::uint64_t& count) {
    int rc = 0;
    const REDOTableInfo_t* e = byName(name, rc);
    if (e == nullptr) return rc;
    table = e->m_qTable;
    schema = e->m_qSchema;
    count = e->m_totalTableSize;
    return 0;
}

int VadeZuvido::FindTable(const std::string& name, Q_TABLEHandler& table, Q_TABLE_SCHEMA& schema,
                          std::string& schemaName, std::uint64_t& count) {
    int rc = 0;
    const REDOTableInfo_t* e = byName(name, rc);
    if (e == nullptr) return rc;
    table = e->m_qTable;
    schema = e->m_qSchema;
    schemaName = e->m_schemaName;
    count = e->m_totalTableSize;
    return 0;
}

int VadeZuvido::FindTable(const short& tid, Q_TABLEHandler& table, Q_TABLE_SCHEMA& schema) {
    int rc = 0;
    const REDOTableInfo_t* e = byId(tid, rc);
    if (e == nullptr) return rc;
    table = e->m_qTable;
    schema = e->m_qSchema;
    return 0;
}

int VadeZuvido::FindTable(const short& tid, Q_TABLEHandler& table, Q_TABLE_SCHEMA& schema, bool& xml) {
    int rc = 0;
    const REDOTableInfo_t* e = byId(tid, rc);
    if (e == nullptr) return rc;
    table = e->m_qTable;
    schema = e->m_qSchema;
    xml = e->m_bTypeXML;
    return 0;
}

int VadeZuvido::FindTable(const short& tid, std::string& name) {
    int rc = 0;
    const REDOTableInfo_t* e = byId(tid, rc);
    if (e == nullptr) return rc;
    name = e->m_qTable.TBLName;
    return 0;
}

int VadeZuvido::FindTable(const std::string& name, short& tid) {
    int rc = 0;
    const REDOTableInfo_t* e = byName(name, rc);
    if (e == nullptr) return rc;
    tid = e->m_qTable.ID;
    return 0;
}

int VadeZuvido::FindTable(const std::string& name, short& tid, std::uint64_t& count) {
    int rc = 0;
    const REDOTableInfo_t* e = byName(name, rc);
    if (e == nullptr) return rc;
    tid = e->m_qTable.ID;
    count = e->m_totalTableSize;
    return 0;
}

int VadeZuvido::FindTable(const std::string& name, short& tid, std::uint64_t& count, std::string& alias) {
    int rc = 0;
    const REDOTableInfo_t* e = byName(name, rc);
    if (e == nullptr) return rc;
    tid = e->m_qTable.ID;
    count = e->m_totalTableSize;
    alias = e->m_qTable.alias;
    return 0;
}

// Does not report a miss: an unknown table or section gets the type QINT and the result is still
// 0, so a caller cannot tell the default from a stored type.
int VadeZuvido::FindTable(const std::string& name, const std::string& secName, std::string& dataType) {
    int rc = 0;
    const REDOTableInfo_t* e = byName(name, rc);
    const Basic_Section* bs = e == nullptr ? nullptr : basicSection(e->m_qSchema, secName);
    dataType = bs == nullptr ? "QINT" : bs->dataType;
    return 0;
}

// The default here is QSTRING, not QINT. count is written only when the table exists, so the
// caller should set it beforehand.
int VadeZuvido::FindTable(const std::string& name, const std::string& secName, std::string& dataType,
                          std::uint64_t& count) {
    int rc = 0;
    const REDOTableInfo_t* e = byName(name, rc);
    if (e != nullptr) count = e->m_totalTableSize;
    const Basic_Section* bs = e == nullptr ? nullptr : basicSection(e->m_qSchema, secName);
    dataType = bs == nullptr ? "QSTRING" : bs->dataType;
    return 0;
}

int VadeZuvido::FindSchemaName(const short& tid, std::string& schemaName) {
    int rc = 0;
    const REDOTableInfo_t* e = byId(tid, rc);
    if (e == nullptr) return rc;
    schemaName = e->m_schemaName;
    return 0;
}

int VadeZuvido::FindSchema(const std::string& schemaName, std::vector<std::string>& tables) {
    auto it = schTableInfo.find(schemaName);
    if (it == schTableInfo.end()) return kTableNotFound;
    tables = it->second.m_tableList;
    return 0;
}

int VadeZuvido::FindSchema(const std::string& schemaName, Q_TABLE_SCHEMA& schema) {
    auto it = schTableInfo.find(schemaName);
    if (it == schTableInfo.end()) return kTableNotFound;
    schema = it->second.m_qSchema;
    return 0;
}

// Sees basic sections only; the name of a virtual one ends in kTableNotFound, the same code as an
// unknown id.
int VadeZuvido::FindIndexType(const short& tid, const std::string& secName, std::string& idxType) {
    int rc = 0;
    const REDOTableInfo_t* e = byId(tid, rc);
    if (e == nullptr) return rc;
    const Basic_Section* bs = basicSection(e->m_qSchema, secName);
    if (bs == nullptr) return kTableNotFound;
    idxType = bs->idxType;
    return 0;
}

// Unlike most of the table lookups, this writes its output on a miss too: sid becomes 0 along with
// kWrongSection.
int VadeZuvido::FindSID(const std::string& secName, short& sid) {
    auto it = m_sectionIDMap.find(secName);
    sid = it == m_sectionIDMap.end() ? 0 : it->second;
    return it == m_sectionIDMap.end() ? kWrongSection : 0;
}

int VadeZuvido::FindSID(const short& sid, std::string& secName) {
    auto it = m_sectionIDSMap.find(sid);
    if (it == m_sectionIDSMap.end()) {
        secName.clear();
        return kWrongSection;
    }
    secName = it->second;
    return 0;
}

// Takes the last key, which is the largest because the map is ordered by id. With no table
// registered, tid is left as it was.
int VadeZuvido::GetMaxTableID(short& tid) {
    if (tidTableInfo.empty()) return kNoTableName;
    tid = tidTableInfo.rbegin()->first;
    return 0;
}

// Settles which tables a request means. A list of names is passed on as it stands and gives 1,
// without a check that the tables exist; the all-tables marker gives the names from DescribeTable
// and that call's result code.
int VadeZuvido::CheckingOption(const std::vector<std::string>& request, std::vector<std::string>& tables) {
    tables.clear();
    if (request.empty()) return kNoTableName;
    // Only the first element is compared: names after the marker are ignored, and a marker further
    // back is treated as a plain name.
    if (request.front() != QUARVEL_ALL_TABLES) {
        tables = request;
        return 1;
    }
    const int rc = rm.DescribeTable(tables);
    if (rc != 0) DiagText(DiagStream::Out) << rm.err_msg(rc) << std::endl;
    return rc;
}

// Checks that each table is registered and gives the schema of the last one, without comparing
// schemas. An empty list passes with 0 and a null schema, so a caller must test the pointer as
// well as the result.
int VadeZuvido::CheckingTableList(const std::vector<std::string>& request, const Q_TABLE_SCHEMA*& schema) {
    schema = nullptr;
    std::vector<std::string> tables;
    CheckingOption(request, tables);
    const REDOTableInfo_t* last = nullptr;
    for (const std::string& name : tables) {
        int rc = 0;
        last = byName(name, rc);
        if (last == nullptr) return rc;
    }
    if (last != nullptr) schema = &last->m_qSchema;
    return 0;
}

int VadeZuvido::CheckingTableList(const std::vector<std::string>& request, Q_TABLE_SCHEMA& schema) {
    const Q_TABLE_SCHEMA* found = nullptr;
    const int rc = CheckingTableList(request, found);
    if (found != nullptr) schema = *found;
    return rc;
}

// Looks the tables up in order, comparing the schema names of neighbours,
// and stops at the first failure or difference. `last` is the last table
// looked up.
int VadeZuvido::walkSchemas(const std::vector<std::string>& tables, const REDOTableInfo_t*& last, bool& same) const {
    if (tables.empty()) return kNoTableName;
    int rc = 0;
    last = byName(tables.front(), rc);
    if (last == nullptr) return rc;
    // Set before the loop, so a list of one table counts as one schema. A later name that is not
    // found returns its error with this possibly still true, so rc has to be read first.
    same = true;
    for (std::size_t i = 1; i < tables.size(); ++i) {
        const REDOTableInfo_t* next = byName(tables[i], rc);
        if (next == nullptr) return rc;
        // Comparing neighbours is enough, because the walk goes on only while the names agree: for
        // schemas A, A, B the second comparison ends it with same false and last at the third
        // table.
        same = last->m_schemaName == next->m_schemaName;
        last = next;
        if (!same) break;
    }
    return 0;
}

// Demands one schema name for the whole list, then copies the last table's schema to stand for all
// of them. A difference is an error here, while IsSameSchema reports it as same = false with
// result 0.
int VadeZuvido::CheckingSchemaName(const std::vector<std::string>& tables, Q_TABLE_SCHEMA& schema) {
    const REDOTableInfo_t* last = nullptr;
    bool same = false;
    const int rc = walkSchemas(tables, last, same);
    if (rc != 0) return rc;
    if (!same) return kDifferentSchema;
    schema = last->m_qSchema;
    return 0;
}

int VadeZuvido::IsSameSchema(const std::vector<std::string>& tables, bool& same) {
    const REDOTableInfo_t* last = nullptr;
    return walkSchemas(tables, last, same);
}

// Fixed means an idxType of exactly INDEX_AS_IS or INDEX_AS_NUMERIC. Basic sections are searched
// before virtual ones, so a name found in both is judged by its basic entry; a name in neither is
// not fixed.
bool VadeZuvido::CheckingFixedSection(const Q_TABLE_SCHEMA& schema, const std::string& secName) {
    auto fixed = [](const char* idxType) {
        return std::strcmp(idxType, "INDEX_AS_IS") == 0 || std::strcmp(idxType, "INDEX_AS_NUMERIC") == 0;
    };
    if (const Basic_Section* bs = basicSection(schema, secName)) return fixed(bs->idxType);
    for (const Virtual_Section& vs : schema.VS)
        if (secName == vs.virsecName) return fixed(vs.idxType);
    return false;
}

int VadeZuvido::IsFixedSection(const short& tid, const std::string& secName, bool& fixed) {
    int rc = 0;
    const REDOTableInfo_t* e = byId(tid, rc);
    if (e == nullptr) return rc;
    fixed = CheckingFixedSection(e->m_qSchema, secName);
    return 0;
}

int VadeZuvido::IsFixedSection(const std::vector<std::string>& tables, const std::string& secName, bool& fixed) {
    Q_TABLE_SCHEMA schema;
    const int rc = CheckingSchemaName(tables, schema);
    if (rc != 0) return rc;
    fixed = CheckingFixedSection(schema, secName);
    return 0;
}

std::uint32_t VadeZuvido::TotalDocSize(const std::vector<REDOPostInfo_t>& posts) {
    return sumOf(posts, &REDOPostInfo_t::m_totalDF);
}

std::uint32_t VadeZuvido::TotalDocSize(const std::vector<REDOHash_t>& maps) {
    std::uint32_t n = 0;
    for (const REDOHash_t& m : maps) n += static_cast<std::uint32_t>(m.size());
    return n;
}

std::uint32_t VadeZuvido::TotalTFSize(const std::vector<REDOPostInfo_t>& posts) {
    return sumOf(posts, &REDOPostInfo_t::m_totalTF);
}

std::uint32_t VadeZuvido::UnPruningTotalDocSize(const std::vector<REDOPostInfo_t>& posts) {
    return sumOf(posts, &REDOPostInfo_t::m_unpruningTotalDF);
}

// Unregistered names add nothing and raise no error, and a repeated name is counted each time: a
// table of size 100 listed twice gives 200.
std::uint64_t VadeZuvido::TotalTableSize(const std::vector<std::string>& tables) {
    std::uint64_t n = 0;
    for (const std::string& name : tables) {
        auto it = TableInfo.find(name);
        if (it != TableInfo.end()) n += it->second.m_totalTableSize;
    }
    return n;
}

int VadeZuvido::AllTablesSize(std::uint32_t& total) {
    std::uint64_t n = 0;
    for (const auto& [name, entry] : TableInfo) n += entry.m_totalTableSize;
    total = static_cast<std::uint32_t>(n);
    return 0;
}
