// The registry's lifecycle: construction, registering and closing the
// tables, refreshes and the document counts.
#include "varivuz/VadeZuvido.h"

#include <iostream>

#include "reru/reru.h"
#include "share/diagnostics.h"

VadeZuvido::VadeZuvido(Reru& tree) : rm(tree) {
    // A failure of either listing leaves the lists as far as they got;
    // InitTables then registers what is there.
    listNames();
    const int rc = InitTables();
    if (rc != 0) DiagText(DiagStream::Out) << "Initialize tables error:" << rc << std::endl;
    // The flags of the last table stay for getAuxDB; getXMLDB answers
    // false until the next full refresh.
    m_bXMLDB = false;
}

VadeZuvido::~VadeZuvido() {
    const int rc = CloseTables();
    if (rc != 0) DiagText(DiagStream::Out) << "Close tables error:" << rc << std::endl;
}

// The table names in ascending id order and the schema names. The schema
// list is read again on every full refresh, so that tables of a schema
// created after construction are numbered like the others.
int VadeZuvido::listNames() {
    m_tableList.clear();
    m_schemaList.clear();
    const int rc = rm.DescribeTable(m_tableList);
    rm.get_schema_list(m_schemaList);
    return rc;
}

void VadeZuvido::numberSections(const Q_TABLE_SCHEMA& schema) {
    auto number = [this](const std::string& name) {
        if (m_sectionIDMap.count(name) != 0) return;
        // SIDs are never given back, so the next is one past the highest.
        const short sid = m_sectionIDSMap.empty() ? 1 : static_cast<short>(m_sectionIDSMap.rbegin()->first + 1);
        m_sectionIDMap[name] = sid;
        m_sectionIDSMap[sid] = name;
    };
    for (const Basic_Section& bs : schema.BS) number(bs.secName);
    for (const Virtual_Section& vs : schema.VS) number(vs.virsecName);
    for (const Union_Section& us : schema.US) number(us.unisecName);
}

int VadeZuvido::InitTables() {
    // The tables' own descriptors change the room left for kept indexes.
    m_keptCapacity = -1;
    schTableInfo.clear();
    TableInfo.clear();
    tidTableInfo.clear();

    for (const std::string& name : m_schemaList) {
        REDOSchemaTableInfo_t info;
        const int rc = rm.ReadSchema(nullptr, name, info.m_qSchema);
        if (rc != 0) {
            DiagText(DiagStream::Out) << rm.err_msg(rc) << std::endl;
            return rc;
        }
        schTableInfo[name] = info;
    }

    for (const std::string& name : m_tableList) {
        if (TableInfo.count(name) != 0) continue;
        DiagText(DiagStream::Out) << "TableName:" << name;
        REDOTableInfo_t entry;
        int rc = rm.OpenTable(nullptr, name, entry.m_qSchema, entry.m_qTable);
        if (rc != 0) {
            DiagText(DiagStream::Out) << "ERROR(" << rc << "):" << rm.err_msg(rc) << std::endl;
            return rc;
        }
        unsigned long count = 0;
        rc = rm.DocumentCount(entry.m_qTable, count);
        if (rc != 0) {
            DiagText(DiagStream::Out) << std::endl << rm.err_msg(rc) << std::endl;
            rm.CloseTable(entry.m_qTable);
            return rc;
        }
        DiagText(DiagStream::Out) << " size:" << count << " PKSize:" << entry.m_qSchema.PK.size() << std::endl;
        short id = 0;
        std::string alias;
        rc = rm.TableInfo(nullptr, name, entry.m_bTypeXML, entry.m_bAuxFlag, entry.m_schemaName, id, alias);
        if (rc != 0) {
            DiagText(DiagStream::Out) << rm.err_msg(rc) << std::endl;
            rm.CloseTable(entry.m_qTable);
            return rc;
        }
        entry.m_totalTableSize = count;
        m_bXMLDB = entry.m_bTypeXML;
        m_bAuxDB = entry.m_bAuxFlag;

        TableInfo[name] = entry;
        if (tidTableInfo.count(entry.m_qTable.ID) == 0) tidTableInfo[entry.m_qTable.ID] = entry;

        auto schema = schTableInfo.find(entry.m_schemaName);
        if (schema != schTableInfo.end()) {
            schema->second.m_tableList.push_back(name);
            numberSections(entry.m_qSchema);
            m_idSize = true;
        }
    }
    m_table_init = true;
    return 0;
}

int VadeZuvido::InitTable(const short& tid) {
    int rc = 0;
    const REDOTableInfo_t* found = byId(tid, rc);
    if (found == nullptr) return rc;
    const std::string name = found->m_qTable.TBLName;

    Q_TABLE_SCHEMA schema;
    Q_TABLEHandler table;
    rc = rm.OpenTable(nullptr, name, schema, table);
    if (rc != 0) return rc;
    DiagText(DiagStream::Out) << "opened table name:" << name << std::endl;
    unsigned long count = 0;
    rc = rm.DocumentCount(table, count);
    if (rc != 0) {
        rm.CloseTable(table);
        return rc;
    }
    auto renew = [&](REDOTableInfo_t& entry) {
        entry.m_totalTableSize = count;
        entry.m_qTable = table;
        entry.m_qSchema = schema;
    };
    auto byNameIt = TableInfo.find(name);
    auto byIdIt = tidTableInfo.find(tid);
    if (byNameIt == TableInfo.end() || byIdIt == tidTableInfo.end())
        DiagText(DiagStream::Err) << "not found table name..." << name << std::endl;
    if (byNameIt != TableInfo.end()) renew(byNameIt->second);
    if (byIdIt != tidTableInfo.end()) renew(byIdIt->second);
    m_table_init = true;
    return 0;
}

// Closes the stores of one registered table and forgets them in both maps,
// whatever the close answered: Berkeley DB frees a handle on close even
// when it fails, so a closed table is never closed again.
int VadeZuvido::closeEntry(const std::string& name, REDOTableInfo_t& entry) {
    closeKeptIndexes(name);
    const Q_TABLEHandler table = entry.m_qTable;
    const int rc = rm.CloseTable(table);
    auto forget = [](Q_TABLEHandler& h) {
        h.STATIC_SEC_DB = h.VARIABLE_SEC_DB = h.PK_DB = h.SEQ_DB = h.STATS_DB = nullptr;
    };
    forget(entry.m_qTable);
    if (auto it = TableInfo.find(name); it != TableInfo.end()) forget(it->second.m_qTable);
    if (auto it = tidTableInfo.find(table.ID); it != tidTableInfo.end() && it->second.m_qTable.TBLName == name)
        forget(it->second.m_qTable);
    return rc;
}

int VadeZuvido::CloseTables() {
    for (auto& [name, entry] : TableInfo) {
        const int rc = closeEntry(name, entry);
        if (rc != 0) {
            DiagText(DiagStream::Out) << rm.err_msg(rc) << std::endl;
            return rc;
        }
    }
    m_table_init = false;
    return 0;
}

int VadeZuvido::CloseTable(const short& tid) {
    int rc = 0;
    if (byId(tid, rc) == nullptr) return rc;
    REDOTableInfo_t& entry = tidTableInfo[tid];
    const std::string name = entry.m_qTable.TBLName;
    rc = closeEntry(name, entry);
    if (rc != 0)
        DiagText(DiagStream::Out) << rm.err_msg(rc) << std::endl;
    else
        DiagText(DiagStream::Out) << "closed tbl name:" << name << std::endl;
    return rc;
}

// Both refreshes close first even when the last registration failed part
// way (m_table_init false): the tables it opened would otherwise stay open
// once their entries are replaced. Closed tables are skipped.
int VadeZuvido::Refresh() {
    if (const int rc = CloseTables(); rc != 0) return rc;
    const int rc = listNames();
    if (rc != 0) return rc;
    return InitTables();
}

int VadeZuvido::Refresh(const short& tid) {
    if (const int rc = CloseTable(tid); rc != 0) return rc;
    return InitTable(tid);
}

int VadeZuvido::RefreshTablesCnt() {
    auto recount = [this](REDOTableInfo_t& entry) {
        unsigned long count = 0;
        const int rc = rm.DocumentCount(entry.m_qTable, count);
        if (rc == 0) entry.m_totalTableSize = count;
        return rc;
    };
    for (auto& [name, entry] : TableInfo)
        if (const int rc = recount(entry); rc != 0) return rc;
    for (auto& [id, entry] : tidTableInfo)
        if (const int rc = recount(entry); rc != 0) return rc;
    return 0;
}
