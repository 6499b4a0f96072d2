// Building schema command text from names given on a command line.
//
// The administration tool turns its create-database and drop-database
// options into one-command DATABASESCHEMA documents and parses them like a
// command file. Names are put into attribute values escaped, so a quote, '&'
// or '<' in a name stays part of the name and can never add attributes or
// commands. Stateless; the results belong to the caller.
#pragma once

#include <string>

#include "schema/schema_command.h"

// The text as an XML attribute value (without the surrounding quotes):
// '&', '<', '>', '"' and '\'' become character references.
std::string schema_xml_attribute_value(const std::string& text);

// `<?xml ...?><DATABASESCHEMA><CreateDatabase database-name=".." volume-dir=".."/></DATABASESCHEMA>`
// for DS_CREATE_DATABSE, and likewise UseDatabase and DeleteDatabase; an
// empty text for any other kind.
std::string schema_database_command_text(DS_TYPE kind, const std::string& database_name, const std::string& volume_dir);
