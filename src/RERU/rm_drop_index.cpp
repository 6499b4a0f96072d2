// rm_m::DropTableIndex: every section index store of one table goes, the
// documents, keys and catalog stay.
#include <iostream>

#include "reru/rm_m.h"
#include "share/diagnostics.h"

int rm_m::DropTableIndex(const std::string& table) {
    std::string schemaName, alias;
    short id = 0;
    Q_TABLE_SCHEMA schema;
    int rc = TableInfo(nullptr, table, schemaName, id, alias, schema);
    if (rc != 0) return rc;
    // A build stopped half-way may leave one file of a store alone; the
    // build tools refuse a section with either, so whichever exists goes.
    int removed = 0;
    for (const Basic_Section& b : schema.BS) {
        if (std::string(b.idxType) == QSM_DO_NOT_INDEX) continue;
        if ((rc = remove_index_files(table, b.secName, removed)) != 0) return rc;
        if (removed > 0) DiagText(DiagStream::Out) << table << "." << b.secName << " section index db destroyed." << std::endl;
    }
    // Virtual sections whatever their index type, without a line.
    for (const Virtual_Section& v : schema.VS)
        if ((rc = remove_index_files(table, v.virsecName, removed)) != 0) return rc;
    return 0;
}
