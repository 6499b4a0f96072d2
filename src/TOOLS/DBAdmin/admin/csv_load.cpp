// The CSV load command (see load_commands.h). Unlike the tagged-text load
// it writes no error files and asks nothing: only the force option decides
// whether a failing record is skipped. Its report counts per table.
#include <iostream>

#include "dm/check_doc.h"
#include "load_commands.h"
#include "load_frame.h"
#include "loader/csv_loader_schema.h"
#include "loader/csv_parser.h"
#include "loader/document_feed.h"
#include "share/quarvel_error.h"
#include "share/stopwatch.h"

namespace {

const LoadTexts kTexts = {"database volume directory does not exist : ", nullptr,
                          "WARNING!!! Please check If Your Server Is \"On\" State ... "};

// A record that cannot be read or converted.
const int kBadRecord = -99999;

class CsvLoad {
public:
    CsvLoad(CSVLoaderSchema& schema, DataManager& dm, bool force) : m_schema(schema), m_dm(dm), m_force(force) {}
    int Run(std::string& desc);

private:
    int loadEntry(const csv_loader_map_t& entry, const std::string& nxt_table_name, std::string& desc);
    // 0 to go on, 1 at the end of the file, or the command's result.
    int loadRecord(CSVParser& parser, RecordFeed& feed, CheckDoc& check);

    CSVLoaderSchema& m_schema;
    DataManager& m_dm;
    bool m_force;
    std::string m_pre_table_name;
    JobLock m_job_lock;
    int m_count = 0;
    int iNumOfDocInTable = 0;
    LoadProgress m_progress;
};

int CsvLoad::Run(std::string& desc) {
    return ForEachEntry(m_schema.m_csv_loader_map, [&](const csv_loader_map_t& entry, const std::string& next) {
        return loadEntry(entry, next, desc);
    });
}

int CsvLoad::loadEntry(const csv_loader_map_t& entry, const std::string& nxt_table_name, std::string& desc) {
    const std::string& table = entry.table_name;
    CSVParser parser;
    int rc = 0;
    if (table != m_pre_table_name) {
        rc = OpenLoadTable(m_dm, m_job_lock, m_schema.m_volume_dir, m_schema.m_database_name, table,
                           "LOCKFILE : for loading bulk csv documents");
        if (rc != 0) return rc;
    }
    rc = parser.InitCSVParser(entry.file_name, entry.encoding);
    if (rc != 0) {
        DBAdminError::PrintErrorMsg(rc, "filename : '" + entry.file_name + "'");
        return rc;
    }
    m_count = 0;
    std::string elapsed;
    {
        // The file is read while its records are stored; the reading ends
        // with the load of the file, stopped or not.
        RecordFeed feed(parser, m_schema.m_csv_struct, entry.encoding);
        rc = TimedLoad(m_dm, m_progress, entry.file_name, table, m_count, elapsed,
                       [&](CheckDoc& check) { return loadRecord(parser, feed, check); });
    }
    if (rc != 0) return rc;
    iNumOfDocInTable += m_count;
    const std::string loading_time = " Time for loading documents in '" + table + "' table : " + elapsed;
    std::cout << std::endl;
    parser.CloseCSVParser();

    if (nxt_table_name != table) {
        if (CloseLoadTable(m_dm, m_job_lock, table, "file deletion failed: ") != 0) return -5;
        desc += "\n Total documents in '" + table + "' table : " + std::to_string(iNumOfDocInTable) + "\n" +
                loading_time + "\n";
        iNumOfDocInTable = 0;
    }
    m_pre_table_name = table;
    return 0;
}

int CsvLoad::loadRecord(CSVParser& parser, RecordFeed& feed, CheckDoc& check) {
    FedRecord& record = feed.Next();
    // What the reader printed while it read the record comes first, as
    // when the record was read here.
    if (!record.console.empty()) std::cout << record.console;
    int rc = record.read_rc;
    if (rc == CSVParser::NO_MORE_DOCUMENT) return 1;
    if (rc != 0) {
        if (!m_force) return kBadRecord;
        ++m_count;
        return 0;
    }
    std::vector<section_t>& document = record.sections;
    rc = check.Check(document);
    if (rc != 0) {
        std::cout << std::endl;
        QuarvelError::PrintError(rc, check.m_errmsg);
        parser.PrintSections(document);
        if (!m_force) return rc;
        ++m_count;
        return 0;
    }
    q_rec_t docid = 0;
    rc = m_dm.BulkInsertDocument(document, docid);
    if (rc != 0) {
        DBAdminError::PrintErrorMsg(rc, m_dm.m_errmsg);
        parser.PrintSections(document);
        if (!m_force || (rc != -5403 && rc != -5406)) return rc;
        ++m_count;
        return 0;
    }
    ++m_count;
    m_progress.Show(m_count);
    return 0;
}

}  // namespace

int CSVProcessLoaderSchema(const std::string& xml_schema_filename, bool force, std::string& desc) {
    CSVLoaderSchema schema;
    int rc = schema.CSVParseLoaderSchema(xml_schema_filename);
    if (rc != 0) {
        DBAdminError::PrintLSErrorMsg(xml_schema_filename, rc, schema.GetErrMsg());
        return rc;
    }
    return RunLoadCommand(schema, xml_schema_filename, kTexts, [&](DataManager& dm) {
        CsvLoad load(schema, dm, force);
        return load.Run(desc);
    });
}
