// Reading, advancing, listing and setting the named sequences of tables.
//
// "QUARVEL_SEQUENCE" is the tree store's node-id counter of an XML table:
// moving it back (or on) through a client request would make later node
// inserts reuse or skip ids, so it may be read but never set or advanced here.
#include <iostream>

#include "reru/reru.h"
#include "reru/sys_section.h"
#include "varivuz/Redo.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "share/diagnostics.h"

namespace {

int allSequences(const Q_TABLEHandler& table, const std::string& name, std::vector<RedoSequenceGroup_t>& groups) {
    std::vector<std::string> names;
    std::vector<std::uint32_t> values;
    const int rc = rm->AllSequence(nullptr, table, names, values);
    if (rc != 0) return rc;
    RedoSequenceGroup_t group;
    group.m_tableName = name;
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
        group.m_sequenceList.push_back({names[i], values[i]});
    groups.push_back(std::move(group));
    return 0;
}

bool reserved(const std::string& name) { return name == reru::XML_SEQUENCE; }

}  // namespace

int Redo::GetSequence(const std::string& tableName, const std::string& name, const bool& increment,
                      std::vector<RedoSequenceGroup_t>& groups) {
    Q_TABLEHandler table;
    Q_TABLE_SCHEMA schema;
    int rc = 0;
    if (tableName == QUARVEL_ALL_TABLES) {
        if (increment) return -2510;
        std::vector<std::string> names;
        if ((rc = TableList(names)) != 0) return rc;
        for (const std::string& n : names) {
            if ((rc = tablesInfo->FindTable(n, table, schema)) != 0) return rc;
            if ((rc = allSequences(table, n, groups)) != 0) return rc;
        }
        return 0;
    }
    if (name.empty()) {
        if (increment) {
            DiagText(DiagStream::Out) << "Get Sequence Flag:" << 1 << std::endl;
            return -2510;
        }
        if ((rc = tablesInfo->FindTable(tableName, table, schema)) != 0) return rc;
        return allSequences(table, tableName, groups);
    }
    if ((rc = tablesInfo->FindTable(tableName, table, schema)) != 0) return rc;
    if (increment && reserved(name)) return -4036;
    std::uint32_t value = 0;
    if ((rc = rm->GetSequence(nullptr, table, name, value, increment)) != 0) return rc;
    RedoSequenceGroup_t group;
    group.m_tableName = tableName;
    group.m_sequenceList.push_back({name, value});
    groups.push_back(std::move(group));
    return 0;
}

int Redo::SetSequence(const std::string& tableName, const std::string& name, const std::uint32_t& value) {
    Q_TABLEHandler table;
    Q_TABLE_SCHEMA schema;
    int rc = tablesInfo->FindTable(tableName, table, schema);
    if (rc != 0) return rc;
    if (reserved(name)) return -4035;
    // A concurrent-store volume has no transactions: the put stands alone.
    DB_TXN* txn = nullptr;
    if (rm->QDBH.logging && (rc = rm->BeginXct(nullptr, &txn)) != 0) {
        DiagText(DiagStream::Out) << rm->err_msg(rc) << std::endl;
        return rc;
    }
    rc = rm->SetSequence(txn, table, name, value);
    if (txn == nullptr) return rc;
    if (rc != 0) {
        rm->AbortXct(txn);
        return rc;
    }
    return rm->CommitXct(txn);
}
