// Schema command text built from names, with escaped attribute values.
#include "schema/schema_command_text.h"

#include "share/string_util.h"

// Builds a complete schema document holding one create, use or delete database command. The kind
// selects the element name, and both values go through this escaping step before they are placed
// between the attribute quotes.
std::string schema_xml_attribute_value(const std::string& text) { return StringUtil::MarkupEscape(text); }

std::string schema_database_command_text(DS_TYPE kind, const std::string& database_name,
                                         const std::string& volume_dir) {
    const char* element = nullptr;
    switch (kind) {
        case DS_CREATE_DATABSE: element = "CreateDatabase"; break;
        case DS_USE_DATABSE: element = "UseDatabase"; break;
        case DS_DELETE_DATABSE: element = "DeleteDatabase"; break;
        // The empty string is the sign of an unsupported kind, so callers have to test for it.
        // Returning here also keeps a null element out of the concatenation below.
        default: return std::string();
    }
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DATABASESCHEMA><") + element +
           " database-name=\"" + schema_xml_attribute_value(database_name) + "\" volume-dir=\"" +
           schema_xml_attribute_value(volume_dir) + "\"/></DATABASESCHEMA>\n";
}
