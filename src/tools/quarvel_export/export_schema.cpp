// The definition files of the bundle: the database schema command file,
// the stop-word files and the loader schemas of the three formats.
#include <iostream>
#include <map>

#include "export_steps.h"
#include "export_text.h"

namespace {

const char* const kEucKrDeclaration = "<?xml version=\"1.0\" encoding=\"euc-kr\" ?>\n";
const char* const kLoaderSchemaEnd = "</LoaderSchema>\n\n<!-- End of QUARVEL Loader Schema file -->\n";

// Matches the prefix with its dot and in this case only: SYS.CDATE is a system section, SYSTEM is
// not.
bool is_system(const std::string& name) { return name.compare(0, 4, "SYS.") == 0; }

// name="value" followed by one blank.
std::string attr(const std::string& name, const std::string& value) {
    // Only the value goes through attribute_value; the name is written as it stands, so callers
    // pass literals. The trailing blank lets calls be chained without separators.
    return name + "=\"" + attribute_value(value) + "\" ";
}

std::string joined(const std::vector<std::string>& names) {
    std::string s;
    // The blank goes before a name once something has been written, so A and B give "A B" and an
    // empty list gives an empty string.
    for (const std::string& n : names) s += (s.empty() ? "" : " ") + n;
    return s;
}

// The option attributes shared by basic and virtual sections.
template <class Section>
std::string option_attributes(const Section& s) {
    // An option that is off or empty leaves no attribute at all. For the range, -1 means no bound
    // while 0 is a real one: start 0 and end -1 write only range-start="0".
    std::string out;
    if (s.delimstring[0] != '\0') out += attr("delimit-chars", s.delimstring);
    if (s.delstring[0] != '\0') out += attr("delete-chars", s.delstring);
    if (s.stemming) out += "use-stemming=\"yes\" ";
    if (s.hanja) out += "hanja-to-hangul=\"yes\" ";
    if (s.stopword) out += "remove-stopword=\"yes\" ";
    if (s.removeElementTag) out += "index-remove-element-tag=\"yes\" ";
    if (s.indexBigram) out += "use-index-bigram=\"yes\" ";
    if (s.idxStartPosition != -1) out += attr("range-start", std::to_string(s.idxStartPosition));
    if (s.idxEndPosition != -1) out += attr("range-end", std::to_string(s.idxEndPosition));
    return out;
}

std::string schema_block(const std::string& name, const Q_TABLE_SCHEMA& s) {
    // The start tag stays open after use-aux-db, which ends without a blank; that is why
    // segment-size brings its own leading one. A segment size of 500 is written, 1000 is left out,
    // and without the aux flag the size is not looked at.
    std::string out = "\n\t<!-- Table Schema Definitions -->\n\t<CreateTableSchema " + attr("name", name) +
                      (s.type ? "doc-type=\"xml\" " : "doc-type=\"plain\" ") + attr("alias", s.alias) +
                      (s.aux_flag ? "use-aux-db=\"yes\"" : "use-aux-db=\"no\"");
    // The reader's default segment size is 1000; another one is carried.
    if (s.aux_flag && s.df_in_segment != 1000) out += " segment-size=\"" + std::to_string(s.df_in_segment) + "\"";
    // The stop-word path must agree with the file name do_export_stopword builds: schema DOC
    // refers to stopword/stopword_DOC.txt. $INSTALL_ROOT goes into the file literally, as this
    // code does not expand it.
    out += ">\n\n\t\t<!-- Primary Key Definition -->\n\t\t<PrimaryKey sections=\"" + attribute_value(joined(s.PK)) +
           "\" />\n\n\t\t<!-- Stopword File Definition -->\n\t\t<Stopword file=\"$INSTALL_ROOT/stopword/stopword_" +
           attribute_value(name) + ".txt\"/>\n\n\t\t<!-- Basic Section Definitions -->\n";
    for (const Basic_Section& b : s.BS) {
        // System sections are left out here and in the plain loader schema, so the two files
        // describe the same basic sections. The CSV writer follows a rule of its own.
        if (is_system(b.secName)) continue;
        out += "\t\t<BasicSection  " + attr("name", b.secName);
        if (b.alias[0] != '\0') out += attr("alias", b.alias);
        out += attr("data-type", b.dataType) + attr("index-type", b.idxType);
        if (b.defValue[0] != '\0') out += attr("default-value", b.defValue);
        out += option_attributes(b) + " />\n";
    }
    out += "\n\t\t<!-- Virtual Section Definitions -->\n";
    for (const Virtual_Section& v : s.VS) {
        out += "\t\t<VirtualSection " + attr("name", v.virsecName) + attr("source-section", joined(v.secList));
        if (v.alias[0] != '\0') out += attr("alias", v.alias);
        out += attr("index-type", v.idxType) + option_attributes(v) + " />\n";
    }
    out += "\n\t\t<!-- Union Section Definitions -->\n";
    for (const Union_Section& u : s.US) {
        out += "\t\t<UnionSection " + attr("name", u.unisecName);
        if (u.alias[0] != '\0') out += attr("alias", u.alias);
        out += attr("include-sections", joined(u.secList)) + " />\n";
    }
    return out + "\t</CreateTableSchema>\n";
}

std::string loader_schema_head(const std::string& root, const T_EXPORT& info) {
    // Leaves the root element open, so the caller must append the matching end: kLoaderSchemaEnd
    // for LoaderSchema, its own closing text for XMLBulkLoaderSchema.
    return "<?xml version=\"1.0\" encoding=\"euc-kr\" ?>\n\n<!-- Example QUARVEL Loader Schema file -->\n\n<" + root +
           " database-name=\"" + attribute_value(info.db_name) +
           "\"\n\t\tvolume-dir=\"$INSTALL_ROOT/volume\"\n\t\tquarvel-root=\"$QUARVEL_ROOT\">\n";
}

std::string encoding_attribute(const T_EXPORT& info) {
    // Also closes the element and ends the line, so it has to be the last piece of a LoaderMap.
    return info.utf8_encoding_flag != 0 ? "encoding=\"utf-8\" />\n" : "encoding=\"euc-kr\" />\n";
}

// The schemas of the selection, read once.
int read_schemas(rm_m& rm, ExportSession& db, const std::set<std::string>& names,
                 std::map<std::string, Q_TABLE_SCHEMA>& out) {
    // Stops at the first failure, leaving the schemas read so far in the map. Being a map, it
    // later yields the schema blocks in name order.
    for (const std::string& n : names) {
        Q_TABLE_SCHEMA s;
        if (const int rc = rm.ReadSchema(nullptr, n, s); rc != 0) return db.report(rc);
        out[n] = s;
    }
    return 0;
}

struct TableEntry {
    std::string schema, alias;
    short id = 0;
    bool xml = false;
};

// The aux flag is fetched only because TableInfo hands it back; TableEntry does not keep it.
int read_table(rm_m& rm, ExportSession& db, const std::string& table, TableEntry& e) {
    bool aux = false;
    const int rc = rm.TableInfo(nullptr, table, e.xml, aux, e.schema, e.id, e.alias);
    return rc != 0 ? db.report(rc) : 0;
}

// The plain loader schema over the given tables (the plain format's, or
// the XML-type tables' of the other formats).
int write_plain_loader_schema(rm_m& rm, const T_EXPORT& info, const std::set<std::string>& tables,
                              const std::string& path) {
    ExportSession db(rm, info);
    if (db.open() != 0) return 1;
    std::map<std::string, TableEntry> entries;
    std::set<std::string> schemas;
    for (const std::string& t : tables) {
        // Leaving here writes no file, and the session's destructor does the closing. Since each
        // table gets its entry in this loop, the later entries[t] lookups find filled ones.
        if (read_table(rm, db, t, entries[t]) != 0) return 1;
        // The set reduces tables that share a schema to one name, so two tables of schema DOC get
        // one DocStructure and two LoaderMaps pointing at it.
        schemas.insert(entries[t].schema);
    }
    std::string text = loader_schema_head("LoaderSchema", info) + "\n";
    int result = 0;
    for (const std::string& name : schemas) {
        Q_TABLE_SCHEMA s;
        if (const int rc = rm.ReadSchema(nullptr, name, s); rc != 0) {
            // The message stands in the file where the structure would.
            text += rm.err_msg(rc) + "\n";
            result = 1;
            break;
        }
        // The struct_ prefix is repeated in the doc-structure attribute of the LoaderMap below;
        // the two must change together.
        text += "\t<DocStructure name=\"struct_" + attribute_value(name) + "\" border-string=\"@DOCUMENT\">\n";
        for (const Basic_Section& b : s.BS) {
            if (is_system(b.secName)) continue;
            const std::string sec = attribute_value(b.secName);
            // A section TITLE becomes the tag name #TITLE= mapped to the section TITLE.
            text += "\t\t<Tag name=\"#" + sec + "=\" mapping-section=\"" + sec + "\"/>\n";
        }
        text += "\t</DocStructure>\n\n";
    }
    // After a failed schema read the maps and the closing tag are left out, but the file is still
    // written with the error message as its last line, and the step returns 1.
    if (result == 0) {
        text += "\n";
        for (const std::string& t : tables)
            text += "\t<LoaderMap table=\"" + attribute_value(t) + "\" doc-structure=\"struct_" +
                    attribute_value(entries[t].schema) + "\" \n\t\tfile=\"$INSTALL_ROOT/data/" + attribute_value(t) +
                    ".export.*.dat\" " + encoding_attribute(info);
        text += kLoaderSchemaEnd;
    }
    // Converted in one go at the end, so that names, aliases and messages all match the euc-kr
    // declaration in the head.
    if (write_bundle_file(path, euc_kr_text(text)) != 0) result = 1;
    if (db.close() != 0) result = 1;
    return result;
}

// The selected tables of the format's own loader schema: in the xml and
// csv formats the XML-type tables are loaded apart.
std::set<std::string> format_tables(const T_EXPORT& info) {
    // The plain format keeps XML-type tables in the common loader schema. In the other formats
    // this set and xml_tables split table_names between them, so that no table is mapped twice.
    if (info.format_flag == kFormatPlain) return info.table_names;
    std::set<std::string> out;
    for (const std::string& t : info.table_names)
        if (info.xml_tables.count(t) == 0) out.insert(t);
    return out;
}

}  // namespace

bool exports_xml_tables_apart(const T_EXPORT& info) {
    return info.format_flag != kFormatPlain && !info.xml_tables.empty();
}

int do_export_stopword(rm_m& rm, const T_EXPORT& info) {
    ExportSession db(rm, info);
    if (db.open() != 0) return 1;
    std::vector<std::string> names;
    // Takes the schemas of the whole database, not just the selected ones in info.schema_names.
    if (const int rc = rm.get_schema_list(names); rc != 0) {
        db.report(rc);
        return 1;
    }
    int result = 0;
    for (const std::string& name : names) {
        // Needed although make_export_info checks names too, because that check covers only the
        // selection. A refused name costs its own file and makes the result 1, while the remaining
        // schemas are still written; a failed read or write ends the loop.
        if (!bundle_safe_name(name)) {
            std::cout << "WARNING : schema[" << name << "] has no stop-word file: its name cannot name a file\n";
            result = 1;
            continue;
        }
        Q_TABLE_SCHEMA s;
        if (const int rc = rm.ReadSchema(nullptr, name, s); rc != 0) {
            db.report(rc);
            result = 1;
            break;
        }
        std::string text;
        // One word per line. This is plain text, not XML, so the Question mode replaces the
        // default conversion used for the XML files. A schema without stop words still gets an
        // empty file, which its Stopword element refers to.
        for (const std::string& w : s.SW) text += euc_kr_text(w, Lacking::Question) + "\n";
        if (write_bundle_file(info.stopword_dir + "/stopword_" + name + ".txt", text) != 0) {
            result = 1;
            break;
        }
    }
    if (db.close() != 0) result = 1;
    return result;
}

int do_export_create_schema(rm_m& rm, T_EXPORT& info) {
    ExportSession db(rm, info);
    if (db.open() != 0) return 1;
    std::map<std::string, Q_TABLE_SCHEMA> schemas;
    int result = read_schemas(rm, db, info.schema_names, schemas) != 0 ? 1 : 0;
    std::string text =
        std::string(kEucKrDeclaration) +
        "\n<!-- Example QUARVEL Database Schema file -->\n"
        "<!-- data-type: QINT, QFLOAT, QBOOL, QDATE, QSTRING, QBLOB, QCHAR -->\n"
        "<!-- All value is case-insensitive. -->\n\n<DatabaseSchema>\n\t<CreateDatabase database-name=\"" +
        attribute_value(info.db_name) + "\"\n\t\tvolume-dir=\"$INSTALL_ROOT/volume\" />\n\n";
    // After a failure the file is still written, but it stops at the point reached and lacks the
    // closing root tag; the return value 1 marks it as incomplete.
    if (result == 0) {
        // Schema blocks come before the CreateTable lines, which refer to them by name in
        // with-schema.
        for (const auto& [name, s] : schemas) text += schema_block(name, s);
        text += "\n";
        for (const std::string& t : info.table_names) {
            TableEntry e;
            if (read_table(rm, db, t, e) != 0) {
                result = 1;
                break;
            }
            text += "\t<CreateTable " + attr("table-name", t) + attr("with-schema", e.schema) +
                    attr("table-id", std::to_string(e.id));
            if (!e.alias.empty()) text += attr("alias", e.alias);
            text += "/>\n";
        }
    }
    if (result == 0) text += "</DatabaseSchema>\n\n<!-- End of QUARVEL Database Schema file -->\n";
    if (write_bundle_file(info.dist_dir + "/create.schema.xml-dist", euc_kr_text(text)) != 0) result = 1;
    if (db.close() != 0) result = 1;
    return result;
}

int do_export_loader_schema_plain(rm_m& rm, T_EXPORT& info) {
    return write_plain_loader_schema(rm, info, info.table_names, info.dist_dir + "/load.schema.xml-dist");
}

int do_export_loader_schema_xmltable(rm_m& rm, T_EXPORT& info) {
    // Returns before opening anything, so without such tables neither the database nor the bundle
    // is touched.
    if (!exports_xml_tables_apart(info)) return 0;
    // A separate file name is needed because load.schema.xml-dist already belongs to the xml
    // format's own loader schema.
    return write_plain_loader_schema(rm, info, info.xml_tables, info.dist_dir + "/load.xmltable.schema.xml-dist");
}

int do_export_loader_schema_xml(rm_m& rm, T_EXPORT& info) {
    ExportSession db(rm, info);
    if (db.open() != 0) return 1;
    std::string text = loader_schema_head("XMLBulkLoaderSchema", info) + "\n\n";
    // Needs only table names, so no schema is read. XML-type tables are missing here because
    // do_export_loader_schema_xmltable covers them.
    for (const std::string& t : format_tables(info))
        text += "<XMLBulkLoaderMap \n\tfile=\"$INSTALL_ROOT/data/" + attribute_value(t) + ".export.*.xml\" />\n";
    text += "</XMLBulkLoaderSchema>\n\n<!-- End of QUARVEL Loader Schema file -->\n";
    int result = write_bundle_file(info.dist_dir + "/load.schema.xml-dist", euc_kr_text(text));
    if (db.close() != 0) result = 1;
    return result;
}

int do_export_loader_schema_csv(rm_m& rm, T_EXPORT& info) {
    ExportSession db(rm, info);
    if (db.open() != 0) return 1;
    // Emptied first so that a repeated call does not list schemas twice.
    info.schema_lists.clear();
    std::map<std::string, TableEntry> entries;
    for (const std::string& t : format_tables(info))
        if (read_table(rm, db, t, entries[t]) != 0) return 1;
    int result = 0;
    for (const std::string& name : info.schema_names) {
        Q_TABLE_SCHEMA s;
        const int rc = rm.ReadSchema(nullptr, name, s);
        // The type is looked at only after a successful read, as a failed one may not have filled
        // s. Skipped schemas also stay out of schema_lists.
        if (rc == 0 && s.type) continue;  // XML-type tables have their own loader schema
        std::string text = "<?xml version=\"1.0\" ?>\n\n<LoaderSchema database-name=\"" +
                           attribute_value(info.db_name) +
                           "\"\n\t\tvolume-dir=\"$INSTALL_ROOT/volume\"\n\t\tquarvel-root=\"$QUARVEL_ROOT\">\n\n";
        // The raw name can stand in the path because the selection admits only names that pass
        // bundle_safe_name.
        const std::string path = info.dist_dir + "/load." + name + ".schema.xml-dist";
        if (rc != 0) {
            text += rm.err_msg(rc) + "\n";
            db.report(rc);
            // The result of this write is not looked at, since the step already fails with 1.
            write_bundle_file(path, text);
            result = 1;
            break;
        }
        // Recorded before the file is written, so a failed write leaves the name in the list.
        info.schema_lists.push_back(name);
        text += "\t<csvStructure>\n";
        for (const Basic_Section& b : s.BS) {
            const std::string sec = b.secName;
            // Without reuse_date_flag these two dates get no column; other SYS. sections keep
            // theirs, unlike in the plain loader schema.
            if (info.reuse_date_flag == 0 && (sec == "SYS.CDATE" || sec == "SYS.UDATE")) continue;
            text += "\t\t<Column mapping-section=\"" + attribute_value(sec) + "\"/>\n";
        }
        text += "\t</csvStructure>\n\n";
        // One file serves one schema, so only its own tables are mapped; entries holds no XML-type
        // tables because it was filled from format_tables.
        for (const auto& [t, e] : entries)
            if (e.schema == name)
                text += "\t<LoaderMap table=\"" + attribute_value(t) + "\"\n\t\tfile=\"$INSTALL_ROOT/data/" +
                        attribute_value(t) + ".export.*.csv\" " + encoding_attribute(info);
        text += kLoaderSchemaEnd;
        // Written without euc_kr_text: the declaration above names no encoding, which in XML means
        // UTF-8 by default.
        if (write_bundle_file(path, text) != 0) {
            result = 1;
            break;
        }
    }
    if (db.close() != 0) result = 1;
    return result;
}
