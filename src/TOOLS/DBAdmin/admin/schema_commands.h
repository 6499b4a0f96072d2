// The database schema commands of the administration tool: a schema command
// document (a file, or a text the tool builds for -C and -D) is parsed and
// its commands run in two passes (sequences last), one console line each,
// stopping at the first failure with a titled report.
//
// Process-wide: the current data manager, replaced by every database command
// and released after a failure. Single-threaded.
#pragma once

#include <string>

// Appends one descriptor line per command started to `desc`. 0 or the code.
int ProcessDatabaseSchemaFile(const std::string& xml_schema_filename, bool force, std::string& desc);
int ProcessDatabaseSchemaBuffer(const std::string& xml_buffer);
