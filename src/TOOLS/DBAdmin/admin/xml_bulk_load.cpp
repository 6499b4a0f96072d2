// The XML bulk load command (see xml_bulk_commands.h).
#include <iostream>

#include "load_frame.h"
#include "loader/xml_bulk_loader_schema.h"
#include "xml_bulk_commands.h"
#include "xml_data_processor.h"

namespace {
// A missing volume is refused as one a server holds: there is no lock to
// take.
const LoadTexts kTexts = {nullptr, nullptr, "WARNING!!! Please Check If Your Server Is \"On\" State ... ",
                          "WARNING!!: database being used by other process using log."};
}  // namespace

int ProcessXMLBulkLoaderSchema(const std::string& xml_schema_filename, const bool& force, std::string& desc) {
    XMLBulkLoaderSchema schema;
    const int rc = schema.ParseXMLBulkLoaderSchema(xml_schema_filename);
    if (rc != 0) {
        DBAdminError::PrintLSErrorMsg(xml_schema_filename, rc, schema.GetErrMsg());
        return rc;
    }
    return RunLoadCommand(schema, xml_schema_filename, kTexts, [&](DataManager& dm) {
        // The table name is appended later, so volume "/vol" and table "news" give
        // "/vol/_db.load.news". The index command builds the same path, which is how a load and an
        // index run of one table meet on one lock file.
        const std::string prefix = schema.m_volume_dir + "/_db.load" + ".";
        for (const xml_bulk_loader_map_t& map : schema.m_xml_bulk_loader_map) {
            // Record and processor are new for each map, so no default table, default action or
            // document count carries over from one file to the next.
            xml_doc_t record;
            XMLDataProcessor processor;
            std::vector<std::string> names, values;
            processor.InitXMLProcessor(record, map.table_name, map.action, map.file_name);
            std::cout << "In " << map.file_name << ", processed doc counts ... " << std::flush;
            const int result = processor.ProcessingXMLFile(dm, force, record, prefix, names, values, desc);
            // The first file that fails ends the loop with its result, and the files after it are
            // not opened.
            if (result != 0) {
                std::cout << "can't process '" << map.file_name << "'" << std::endl;
                return result;
            }
        }
        return 0;
    });
}
