// Checks of the finished command list: names the commands need, and the
// section references and redefinitions of each new table schema.
//
// Names of databases, tables and schemas later become file names or keys
// under the volume, so besides being present they must be file-safe (no
// '/', no NUL, not "." or ".."); a refusal uses the command's own code.
#include <set>

#include "schema/database_schema.h"
#include "schema/section_definition.h"
#include "share/file_util.h"
#include "share/quarvel_error.h"

namespace {

// Checks the parsed commands in m_database_schema by looking at their values alone. CheckBasic
// walks the list in order, hands an entry to the check for its type and returns at the first
// nonzero code, with the reason in m_errmsg. The database and table checks come down to name tests
// through check_name. A new table schema is examined further: one set of section names grows from
// basic to virtual to union sections, so a reference can be met only by a name that was added
// before it.
const char* const kNullSection = "_NULL_SECTION_";

// "<Element ... 'attr' is empty" or "... is not allowed: 'value'", or 0.
int check_name(const char* element, const char* attr, const std::string& value, int code, std::string& errmsg) {
    // Empty is tested first, so a missing value gets its own message and the file-safe test is not
    // asked about it.
    if (value.empty()) {
        errmsg = std::string("<") + element + " ... '" + attr + "' is empty";
        return code;
    }
    if (!IsFileSafeName(value)) {
        errmsg = std::string("<") + element + " ... '" + attr + "' is not allowed: '" + value + "'";
        return code;
    }
    return 0;
}

// The order decides which fault is reported: empty name, empty volume, then unsafe name. With name
// "a/b" and no volume, the message is about 'volume-dir'. The volume is tested for presence alone,
// as it is a directory path and may hold '/'.
int check_database(const char* element, const std::string& name, const std::string& volume, int code,
                   std::string& errmsg) {
    if (name.empty()) return check_name(element, "database-name", name, code, errmsg);
    if (volume.empty()) {
        errmsg = std::string("<") + element + " ... 'volume-dir' is empty";
        return code;
    }
    return check_name(element, "database-name", name, code, errmsg);
}

// Replaces any earlier message and hands the code back, so a caller can report and return in one
// statement.
int refuse(int code, const std::string& name, std::string& errmsg) {
    errmsg = QuarvelError::GetErrorMsg(code) + " '" + name + "'";
    return code;
}

}  // namespace

int DatabaseSchema::checkCreateDatabase(const std::string& name, const std::string& volume) {
    return check_database("CreateDatabase", name, volume, -5020, m_errmsg);
}

int DatabaseSchema::checkUseDatabase(const std::string& name, const std::string& volume) {
    return check_database("UseDatabase", name, volume, -5021, m_errmsg);
}

int DatabaseSchema::checkDeleteDatabase(const std::string& name, const std::string& volume) {
    return check_database("DeleteDatabase", name, volume, -5022, m_errmsg);
}

int DatabaseSchema::checkCreateTableSchema(const std::string& name, const Q_TABLE_SCHEMA& schema) {
    int rc = check_name("CreateTableSchema", "name", name, -5023, m_errmsg);
    if (rc != 0) return rc;

    // Holds the section names accepted so far. A failed insert means a redefinition: basic A and B
    // followed by virtual A ends in -5005.
    std::set<std::string> names;
    for (const Basic_Section& bs : schema.BS)
        if (!names.insert(bs.secName).second) return refuse(-5004, bs.secName, m_errmsg);
    // Runs before virtual and union names enter the set, so a primary key has to name a basic
    // section.
    for (const std::string& key : schema.PK)
        if (names.count(key) == 0) return refuse(-5009, key, m_errmsg);
    // Sources are looked up before the section's own name is inserted, so a virtual section cannot
    // list itself.
    for (const Virtual_Section& vs : schema.VS) {
        for (const std::string& src : vs.secList)
            if (names.count(src) == 0) return refuse(-5010, src, m_errmsg);
        if (!names.insert(vs.virsecName).second) return refuse(-5005, vs.virsecName, m_errmsg);
    }
    for (const Union_Section& us : schema.US) {
        // A union may use the null section as a member without declaring it. Other members must
        // already be in the set, whether basic, virtual or an earlier union.
        for (const std::string& member : us.secList)
            if (member != kNullSection && names.count(member) == 0) return refuse(-5011, member, m_errmsg);
        if (!names.insert(us.unisecName).second) return refuse(-5006, us.unisecName, m_errmsg);
    }
    return 0;
}

int DatabaseSchema::checkDeleteTableSchema(const std::string& name, const Q_TABLE_SCHEMA& /*schema*/) {
    return check_name("DeleteTableSchema", "name", name, -5024, m_errmsg);
}

// Both names are tested for presence before either is tested for file safety, so table "a/b"
// without a schema is reported as an empty 'with-schema'.
int DatabaseSchema::checkCreateTable(const std::string& table, const std::string& schema, int16_t /*id*/,
                                     const std::string& /*alias*/) {
    if (table.empty()) return check_name("CreateTable", "table-name", table, -5025, m_errmsg);
    if (schema.empty()) return check_name("CreateTable", "with-schema", schema, -5025, m_errmsg);
    const int rc = check_name("CreateTable", "table-name", table, -5025, m_errmsg);
    if (rc != 0) return rc;
    return check_name("CreateTable", "with-schema", schema, -5025, m_errmsg);
}

// Dropping needs the table name alone; the schema name, id and alias are not looked at.
int DatabaseSchema::checkDeleteTable(const std::string& table, const std::string& /*schema*/, int16_t /*id*/,
                                     const std::string& /*alias*/) {
    return check_name("DeleteTable", "table-name", table, -5026, m_errmsg);
}

int DatabaseSchema::CheckBasic() {
    for (const database_schema_t& c : m_database_schema) {
        const ds_database_t& d = c.database;
        const ds_table_schema_t& ts = c.table_schema;
        const ds_table_t& t = c.table;
        int rc = 0;
        switch (c.type) {
            case DS_USE_DATABSE: rc = checkUseDatabase(d.database_name, d.database_volume); break;
            case DS_CREATE_DATABSE: rc = checkCreateDatabase(d.database_name, d.database_volume); break;
            case DS_DELETE_DATABSE: rc = checkDeleteDatabase(d.database_name, d.database_volume); break;
            case DS_MAKE_TABLE_SCHEMA: rc = checkCreateTableSchema(ts.schema_name, ts.tschema); break;
            case DS_DELETE_TABLE_SCHEMA: rc = checkDeleteTableSchema(ts.schema_name, ts.tschema); break;
            case DS_MAKE_TABLE: rc = checkCreateTable(t.table_name, t.with_schema, t.table_id, t.alias); break;
            case DS_DELETE_TABLE: rc = checkDeleteTable(t.table_name, t.with_schema, t.table_id, t.alias); break;
            // Nothing is checked for these two types, so rc stays 0 and the walk goes on.
            case DS_CREATE_USER_AREA:
            case DS_CREATE_SEQUENCE: break;
        }
        // m_errmsg then describes this command, and later commands stay unchecked.
        if (rc != 0) return rc;
    }
    return 0;
}
