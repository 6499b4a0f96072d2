// The XML bulk index command (see xml_bulk_commands.h).
//
// Every run that indexes a table holds a shared lock on the table's job
// lock file ("_db.load." + table, holding "LOCKFILE : for indexing
// documents(XML)"), so that the runs sharing the table's job through its
// index status file pass each other, while a load of the table refuses
// them and is refused. The run that ends last removes the file; so the
// volume stays marked busy until no run is left.
#include <iostream>
#include <memory>
#include <set>
#include <vector>

#include "admin_guard.h"
#include "dbadmin_error.h"
#include "dm/data_manager.h"
#include "index_commands.h"
#include "load_frame.h"
#include "loader/xml_bulk_loader_schema.h"
#include "share/file_util.h"
#include "share/quarvel_error.h"
#include "xml_bulk_commands.h"
#include "xml_data_processor.h"

namespace {

const char kMarkerText[] = "LOCKFILE : for indexing documents(XML)";

// The table-name pass over the files of every load map, before any index
// work: 0 with the names, or -1 after the messages.
int collect_tables(const XMLBulkLoaderSchema& schema, std::set<std::string>& names) {
    for (const xml_bulk_loader_map_t& map : schema.m_xml_bulk_loader_map) {
        xml_doc_t record;
        XMLDataProcessor processor;
        processor.InitXMLProcessor(record, map.table_name, map.action, map.file_name);
        std::vector<std::string> list;
        if (processor.GetTableNames(record, list) != 0) {
            std::cout << "can't get table names " << std::endl;
            return -1;
        }
        names.insert(list.begin(), list.end());
    }
    return 0;
}

// One table under its job lock file: 0, or the command's result.
int index_table(DataManager& dm, const std::string& volume, const std::string& table,
                const std::set<std::string>& tables, std::string& desc) {
    // A name from a data file becomes a file name only when it is one of
    // the database's tables.
    if (!IsFileSafeName(table) || tables.count(table) == 0) {
        QuarvelError::PrintError(-5124, "table name : '" + table + "'");
        return -2;
    }
    const std::string path = volume + "/_db.load" + "." + table;
    const std::string deletion = "file[" + path + "] deletion failed: ";
    JobLock marker;
    if (marker.TakeShared(path, kMarkerText) != 0) return -1;
    const int rc = IndexOneTable(dm, table, desc);
    if (rc == -3) {
        // The table's status file tells what is left of the job; the file
        // keeps the server off until the job is taken up again.
        marker.Keep();
        return rc;
    }
    // A failed removal is reported and the run goes on.
    marker.FinishShared(deletion);
    return rc;
}

}  // namespace

int ProcessXMLBulkIndexSchema(const std::string& xml_schema_filename, const long& mem_size, std::string& desc) {
    XMLBulkLoaderSchema schema;
    int rc = schema.ParseXMLBulkLoaderSchema(xml_schema_filename);
    if (rc != 0) {
        DBAdminError::PrintLSErrorMsg(xml_schema_filename, rc, schema.GetErrMsg());
        return rc;
    }
    VolumeLock lock;
    std::unique_ptr<DataManager> dm;
    rc = PrepareIndexing(schema.m_volume_dir, schema.m_quarvel_root, schema.m_database_name, mem_size, lock, dm);
    if (rc != 0) return rc;
    std::vector<std::string> list;
    rc = dm->GetTableList(list);
    if (rc != 0) {
        QuarvelError::PrintError(rc, dm->m_errmsg);
        return rc;
    }
    // Every file is read before the first table is indexed; the set gives
    // each table once, in ascending byte order.
    std::set<std::string> names;
    if (collect_tables(schema, names) != 0) return -1;
    const std::set<std::string> tables(list.begin(), list.end());
    for (const std::string& table : names) {
        rc = index_table(*dm, schema.m_volume_dir, table, tables, desc);
        if (rc != 0) return rc;
    }
    rc = dm->CloseDatabase();
    if (rc != 0) {
        QuarvelError::PrintError(rc);
        return -5;
    }
    return 0;
}
