// The tagged catalog text, and its writer (the reader: catalog_reader.cpp).
//
// A byte stream of lines, each ended by one line feed. Values are the bytes
// the catalog holds, with no conversion and no escaping. A block takes a
// marker line "<TAG>" ... "</TAG>"; a value takes one line
// "<TAG> value </TAG>" (one blank each side), except DELIM_STRING,
// DEL_STRING and STOPWORD, written "<TAG>value</TAG>". Indentation is tabs:
//
//   <QUARVEL_DB>
//   \t<DB_NAME> name </DB_NAME>
//   (empty line) \t<SCHEMA>                        per schema, as listed
//     \t\tSCHEMA_NAME, SCHEMA_ALIAS, SCHEMA_TYPE, SCHEMA_AUX_DB,
//         SCHEMA_SEGMENT_SIZE
//     (empty) \t\t<SCHEMA_BASIC_SECTION>          per basic section: at depth 3
//         SECTION_NAME, SECTION_ALIAS, DATA_TYPE, INDEX_TYPE, DEFAULT_VALUE,
//         DELIM_STRING, DEL_STRING, STEMMING_OPTION, HANJA_OPTION,
//         STOPWORD_OPTION, REMOVE_TAG, INDEX_BIGRAM, INDEX_START_POSITION,
//         INDEX_END_POSITION
//     (empty) \t\t<SCHEMA_VIRTUAL_SECTION>        per virtual section:
//         VIRTUAL_SECTION_NAME, VIRTUAL_SECTION_ALIAS, one depth-4
//         BASIC_SECTION_NAME per source, then INDEX_TYPE ... INDEX_END_POSITION
//         as above without DATA_TYPE and DEFAULT_VALUE
//     (empty) \t\t<SCHEMA_UNION_SECTION>          per union section:
//         UNION_SECTION_NAME, UNION_SECTION_ALIAS, depth-4 BASIC_SECTION_NAME
//     (empty) \t\t<SCHEMA_PRIMARY_KEY_SECTION>    when there are key sections:
//         one SECTION_NAME per key section, in key order
//     (empty) \t\t<SCHEMA_STOPWORD>               when there are stop words:
//         one STOPWORD per word, ascending byte order
//   \t</SCHEMA>
//   (empty) \t<TABLE>                              per table, ascending id:
//     \t\tTABLE_NAME, TABLE_ALIAS, SCHEMA_NAME, DOC_TYPE, USE_AUX_DB,
//         SEGMENT_SIZE, ID
//   (empty) \t<USER_ENTITY>                        per user key, key order:
//     \t\tUSER_KEY, USER_DATA
//   </QUARVEL_DB>
//
// Flags are "1" or "0"; segment sizes unsigned decimal, positions and the
// table id signed decimal. The two empty lines before the key and stop-word
// blocks are written whether or not the blocks are.
//
// Read back, each line is trimmed of blanks, tabs, CR and LF, empty lines
// and the root markers are dropped and the rest joined with no separator;
// markers are then found by plain case-sensitive search, in any order. So a
// value survives only when it holds no line feed, has no blank at its ends
// (but for the three exact tags) and holds no marker: the writer warns of
// each value that does not.
#include <cstring>
#include <iostream>

#include "qsm/qsm.h"
#include "tools/catalog_text.h"

namespace catalog_text {
namespace {

// Every tag of the format: a value holding one of its markers would cut a
// value or a block short when read back.
const char* const kTags[] = {"QUARVEL_DB",
                             "DB_NAME",
                             "SCHEMA",
                             "SCHEMA_NAME",
                             "SCHEMA_ALIAS",
                             "SCHEMA_TYPE",
                             "SCHEMA_AUX_DB",
                             "SCHEMA_SEGMENT_SIZE",
                             "SCHEMA_BASIC_SECTION",
                             "SECTION_NAME",
                             "SECTION_ALIAS",
                             "DATA_TYPE",
                             "INDEX_TYPE",
                             "DEFAULT_VALUE",
                             "DELIM_STRING",
                             "DEL_STRING",
                             "STEMMING_OPTION",
                             "HANJA_OPTION",
                             "STOPWORD_OPTION",
                             "REMOVE_TAG",
                             "INDEX_BIGRAM",
                             "INDEX_START_POSITION",
                             "INDEX_END_POSITION",
                             "SCHEMA_VIRTUAL_SECTION",
                             "VIRTUAL_SECTION_NAME",
                             "VIRTUAL_SECTION_ALIAS",
                             "BASIC_SECTION_NAME",
                             "SCHEMA_UNION_SECTION",
                             "UNION_SECTION_NAME",
                             "UNION_SECTION_ALIAS",
                             "SCHEMA_PRIMARY_KEY_SECTION",
                             "SCHEMA_STOPWORD",
                             "STOPWORD",
                             "TABLE",
                             "TABLE_NAME",
                             "TABLE_ALIAS",
                             "DOC_TYPE",
                             "USE_AUX_DB",
                             "SEGMENT_SIZE",
                             "ID",
                             "USER_ENTITY",
                             "USER_KEY",
                             "USER_DATA"};

bool exact_tag(const std::string& tag) { return tag == "DELIM_STRING" || tag == "DEL_STRING" || tag == "STOPWORD"; }

std::string field(const char* f, std::size_t cap) { return std::string(f, ::strnlen(f, cap)); }

class Writer {
public:
    Writer(std::ostream& out, std::ostream& warn) : out_(out), warn_(warn) {}

    void line(int depth, const std::string& text) { out_ << std::string(depth, '\t') << text << '\n' << std::flush; }
    void empty() { out_ << '\n' << std::flush; }
    void open(int depth, const std::string& tag) { line(depth, "<" + tag + ">"); }
    void close(int depth, const std::string& tag) { line(depth, "</" + tag + ">"); }

    // A value line; `where` names its owner in a warning.
    void value(int depth, const std::string& tag, const std::string& v, const std::string& where) {
        check(tag, v, where);
        if (exact_tag(tag))
            line(depth, "<" + tag + ">" + v + "</" + tag + ">");
        else
            line(depth, "<" + tag + "> " + v + " </" + tag + ">");
    }
    void flag(int depth, const std::string& tag, bool f) {
        line(depth, "<" + tag + "> " + (f ? "1" : "0") + " </" + tag + ">");
    }
    void number(int depth, const std::string& tag, long long n) {
        line(depth, "<" + tag + "> " + std::to_string(n) + " </" + tag + ">");
    }

private:
    void check(const std::string& tag, const std::string& v, const std::string& where) {
        std::string reason;
        if (v.find('\n') != std::string::npos) {
            reason = "holds a line break, which is dropped with the blanks around it";
        } else if (!exact_tag(tag) && trim(v) != v) {
            reason = "has blanks or line ends at its ends, which are dropped";
        } else {
            for (const char* t : kTags) {
                const std::string o = std::string("<") + t + ">", c = std::string("</") + t + ">";
                if (v.find(o) != std::string::npos || v.find(c) != std::string::npos) {
                    reason = "holds the marker of " + std::string(t) + ", which cuts it or its block short";
                    break;
                }
            }
        }
        if (!reason.empty())
            warn_ << "WARNING: " << tag << " of " << where << " " << reason << " when the catalog text is read back"
                  << std::endl;
    }

    std::ostream& out_;
    std::ostream& warn_;
};

// The options that follow the index type in basic and virtual sections
// (both section records name them alike).
template <typename Section>
void write_options(Writer& w, const Section& s, const std::string& where) {
    w.value(3, "DELIM_STRING", field(s.delimstring, 128), where);
    w.value(3, "DEL_STRING", field(s.delstring, 128), where);
    w.flag(3, "STEMMING_OPTION", s.stemming);
    w.flag(3, "HANJA_OPTION", s.hanja);
    w.flag(3, "STOPWORD_OPTION", s.stopword);
    w.flag(3, "REMOVE_TAG", s.removeElementTag);
    w.flag(3, "INDEX_BIGRAM", s.indexBigram);
    w.number(3, "INDEX_START_POSITION", s.idxStartPosition);
    w.number(3, "INDEX_END_POSITION", s.idxEndPosition);
}

// The opening of a section's block after its empty line: the marker, the
// name and the alias (256-byte fields). The owner text of the block's
// warnings.
std::string open_section(Writer& w, const std::string& where, const char* block, const char* name_tag,
                         const char* alias_tag, const char* name, const char* alias) {
    const std::string sec = where + " section " + field(name, 256);
    w.empty();
    w.open(2, block);
    w.value(3, name_tag, field(name, 256), sec);
    w.value(3, alias_tag, field(alias, 256), sec);
    return sec;
}

void write_schema(Writer& w, const std::string& name, const Q_TABLE_SCHEMA& s) {
    const std::string where = "schema " + name;
    w.open(1, "SCHEMA");
    w.value(2, "SCHEMA_NAME", name, where);
    w.value(2, "SCHEMA_ALIAS", s.alias, where);
    w.flag(2, "SCHEMA_TYPE", s.type);
    w.flag(2, "SCHEMA_AUX_DB", s.aux_flag);
    w.number(2, "SCHEMA_SEGMENT_SIZE", s.df_in_segment);
    for (const Basic_Section& b : s.BS) {
        const std::string sec =
            open_section(w, where, "SCHEMA_BASIC_SECTION", "SECTION_NAME", "SECTION_ALIAS", b.secName, b.alias);
        w.value(3, "DATA_TYPE", field(b.dataType, 256), sec);
        w.value(3, "INDEX_TYPE", field(b.idxType, 256), sec);
        w.value(3, "DEFAULT_VALUE", field(b.defValue, 1024), sec);
        write_options(w, b, sec);
        w.close(2, "SCHEMA_BASIC_SECTION");
    }
    for (const Virtual_Section& v : s.VS) {
        const std::string sec = open_section(w, where, "SCHEMA_VIRTUAL_SECTION", "VIRTUAL_SECTION_NAME",
                                             "VIRTUAL_SECTION_ALIAS", v.virsecName, v.alias);
        for (const std::string& src : v.secList) w.value(4, "BASIC_SECTION_NAME", src, sec);
        w.value(3, "INDEX_TYPE", field(v.idxType, 256), sec);
        write_options(w, v, sec);
        w.close(2, "SCHEMA_VIRTUAL_SECTION");
    }
    for (const Union_Section& u : s.US) {
        const std::string sec = open_section(w, where, "SCHEMA_UNION_SECTION", "UNION_SECTION_NAME",
                                             "UNION_SECTION_ALIAS", u.unisecName, u.alias);
        for (const std::string& m : u.secList) w.value(4, "BASIC_SECTION_NAME", m, sec);
        w.close(2, "SCHEMA_UNION_SECTION");
    }
    w.empty();
    if (!s.PK.empty()) {
        w.open(2, "SCHEMA_PRIMARY_KEY_SECTION");
        for (const std::string& k : s.PK) w.value(3, "SECTION_NAME", k, where + " key");
        w.close(2, "SCHEMA_PRIMARY_KEY_SECTION");
    }
    w.empty();
    if (!s.SW.empty()) {
        w.open(2, "SCHEMA_STOPWORD");
        for (const std::string& word : s.SW) w.value(3, "STOPWORD", word, where + " stop words");
        w.close(2, "SCHEMA_STOPWORD");
    }
    w.close(1, "SCHEMA");
}

}  // namespace

int collect_names(qsm_m& db, CatalogNames& names) {
    int rc = db.get_schema_list(names.schemas);
    if (rc == 0) rc = db.DescribeTable(names.tables);
    if (rc == 0) rc = db.keyList_UserDB(nullptr, names.users);
    return rc;
}

int write_catalog(qsm_m& db, const std::string& dbName, const CatalogNames& names, std::ostream& out,
                  std::ostream& warn) {
    Writer w(out, warn);
    w.open(0, "QUARVEL_DB");
    w.value(1, "DB_NAME", dbName, "the database");
    for (const std::string& name : names.schemas) {
        w.empty();
        Q_TABLE_SCHEMA schema;
        if (int rc = db.ReadSchema(nullptr, name, schema); rc != 0) return rc;
        write_schema(w, name, schema);
    }
    for (const std::string& name : names.tables) {
        w.empty();
        w.open(1, "TABLE");
        bool xml = false, aux = false;
        unsigned df = 0;
        std::string schema, alias;
        short id = 0;
        if (int rc = db.TableInfo(nullptr, name, xml, aux, df, schema, id, alias); rc != 0) return rc;
        const std::string where = "table " + name;
        w.value(2, "TABLE_NAME", name, where);
        w.value(2, "TABLE_ALIAS", alias, where);
        w.value(2, "SCHEMA_NAME", schema, where);
        w.flag(2, "DOC_TYPE", xml);
        w.flag(2, "USE_AUX_DB", aux);
        w.number(2, "SEGMENT_SIZE", df);
        w.number(2, "ID", id);
        w.close(1, "TABLE");
    }
    for (const std::string& key : names.users) {
        w.empty();
        w.open(1, "USER_ENTITY");
        std::string data;
        if (int rc = db.FindKey_UserDB(nullptr, key, data); rc != 0) return rc;
        const std::string where = "user entry " + key;
        w.value(2, "USER_KEY", key, where);
        w.value(2, "USER_DATA", data, where);
        w.close(1, "USER_ENTITY");
    }
    w.close(0, "QUARVEL_DB");
    return 0;
}

}  // namespace catalog_text
