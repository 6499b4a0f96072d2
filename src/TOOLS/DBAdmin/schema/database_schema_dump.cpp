// Readable text of the parsed command list, for a person checking what a
// schema command document declares. Only names, types, defaults and the
// stemming, stop-word and Hanja flags are written.
#include <iostream>
#include <string>

#include "schema/database_schema.h"

namespace {

// Writes the command list to std::cout between two ruler lines, in list order and without changing
// it. DatabaseSchema::dump picks the form by command type: the three database commands share one
// line layout and differ in title, while a new table schema is spread over several lines for its
// keys and its basic, virtual and union sections. The remaining commands are written directly in
// the switch.
void dump_database(std::ostream& out, const char* title, const ds_database_t& db) {
    out << "---[ " << title << " ] "
        << " database-name = " << db.database_name << ", database-volume = " << db.database_volume << "\n";
}

// A space follows each item, the last one too, so the caller can go on with the next label
// directly. An empty list writes nothing.
void dump_list(std::ostream& out, const std::vector<std::string>& items) {
    for (const std::string& s : items) out << s << " ";
}

// The numbers after B, V and U are positions in the schema's vectors, counted from 0, so the
// second basic section is shown as "B1".
void dump_table_schema(std::ostream& out, const ds_table_schema_t& ds) {
    const Q_TABLE_SCHEMA& ts = ds.tschema;
    out << "---[ CreateTableSchema ] "
        << "schema name=" << ds.schema_name << "PrimaryKey = ";
    dump_list(out, ts.PK);
    out << "\n";
    // Gives the number of entries, not the stop words themselves.
    out << "Stopword(size) = " << ts.SW.size() << "\n";
    for (std::size_t k = 0; k < ts.BS.size(); ++k) {
        const Basic_Section& b = ts.BS[k];
        // The brackets make an empty default visible as "defvalue=[]". The int() casts make the
        // flags print as numbers; a flag held in a char type would otherwise be streamed as a raw
        // character.
        out << "B" << k << " : "
            << "secname=" << b.secName << "|"
            << "datatype=" << b.dataType << "|"
            << "idxtype=" << b.idxType << "|"
            << "defvalue=[" << b.defValue << "]"
            << "|"
            << "stemming=" << int(b.stemming) << "|"
            << "stopword=" << int(b.stopword) << "|"
            << "hanja=" << int(b.hanja) << "\n";
    }
    out << "\n";
    for (std::size_t m = 0; m < ts.VS.size(); ++m) {
        const Virtual_Section& v = ts.VS[m];
        out << "V" << m << " : "
            << "virsecname = " << v.virsecName << "|"
            << "sources = ";
        dump_list(out, v.secList);
        out << "idxtype = " << v.idxType << "|"
            << "stemming = " << int(v.stemming) << "|"
            << "stopword = " << int(v.stopword) << "|"
            << "hanja = " << int(v.hanja) << "\n";
    }
    out << "\n";
    for (std::size_t u = 0; u < ts.US.size(); ++u) {
        const Union_Section& un = ts.US[u];
        out << "U" << u << " : "
            << "unisecname = " << un.unisecName << "|"
            << "include-secs = ";
        dump_list(out, un.secList);
    }
    out << "\n";
}

}  // namespace

void DatabaseSchema::dump() const {
    std::ostream& out = std::cout;
    const std::string rule(56, '#');
    out << rule << "\n";
    for (const database_schema_t& c : m_database_schema) {
        switch (c.type) {
            case DS_USE_DATABSE: dump_database(out, "UseDatabase", c.database); break;
            case DS_CREATE_DATABSE: dump_database(out, "CreateDatabase", c.database); break;
            case DS_DELETE_DATABSE: dump_database(out, "DeleteDatabase", c.database); break;
            case DS_CREATE_USER_AREA:
                out << "---[ CreateUserArea ] "
                    << "\n"
                    << c.user_area << "\n";
                break;
            case DS_MAKE_TABLE_SCHEMA: dump_table_schema(out, c.table_schema); break;
            case DS_DELETE_TABLE_SCHEMA:
                // Of the table schema, only the name is shown here, since a delete command needs
                // no section definitions.
                out << "---[ DeleteTableSchema ] "
                    << "schema name = " << c.table_schema.schema_name << "\n\n";
                break;
            case DS_MAKE_TABLE:
                out << "---[ CreateTable ] "
                    << "table-name = " << c.table.table_name << ", "
                    << "with-schema = " << c.table.with_schema << "\n";
                break;
            case DS_DELETE_TABLE:
                out << "---[ DeleteTable ] "
                    << "table-name = " << c.table.table_name << "\n";
                break;
            // A sequence command leaves no trace in the text, so the number of entries shown can
            // be lower than the length of the list.
            case DS_CREATE_SEQUENCE: break;
        }
    }
    out << rule << "\n";
    // Pushes the text out now, so it is not held in the buffer while later output goes to another
    // stream.
    out.flush();
}
