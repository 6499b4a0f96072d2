// The administration tool's XML bulk commands over an XML bulk loader
// schema: the load (-b) applies every document-group file of the schema to
// the tables of its database (insert documents stored without indexing,
// the other actions counted), and the index (-x) bulk-indexes every table
// that those files name.
//
// Both hold a shared record lock on the volume lock "_db.lock" for the
// whole command (refused while a server holds it), print their own
// messages and return 0 or a non-zero result; they never end the process.
// The index command appends its per-table report to `desc`. Single-threaded.
#pragma once

#include <string>

int ProcessXMLBulkLoaderSchema(const std::string& xml_schema_filename, const bool& force, std::string& desc);
// `mem_size`: the bulk-index memory budget in units of 1,000 bytes.
int ProcessXMLBulkIndexSchema(const std::string& xml_schema_filename, const long& mem_size, std::string& desc);
