// The bulk load commands of the administration tool: tagged-text files
// (-l) and CSV files (-q) loaded into the tables of one database as a loader
// schema directs, stored without indexing (the index commands follow).
//
// Each command appends its report for the run log to `desc`. 0, or a
// non-zero result after its messages; some refusals end the tool. The
// tagged-text load asks the operator on standard input about a rejected
// document unless `force` is set. Single-threaded.
#pragma once

#include <string>

int ProcessLoaderSchema(const std::string& xml_schema_filename, bool force, std::string& desc);
int CSVProcessLoaderSchema(const std::string& xml_schema_filename, bool force, std::string& desc);
