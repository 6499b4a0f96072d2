// The reader of the tagged catalog text (format: catalog_writer.cpp).
//
// Beyond the presence of each element the reader refuses what would break
// the catalog or the volume once stored: a marker without partner, a number
// field that does not begin with a number, a value longer than the fixed
// field that keeps it (names, aliases and types 255 bytes, default values
// 1023, delimiter and delete strings 127), a schema, table or section name
// that cannot be part of a file name, a table id outside 16 bits, and two
// schemas, tables, table ids or user keys of one name or number.
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <set>

#include "qsm/qsm.h"
#include "share/file_util.h"
#include "tools/catalog_text.h"

namespace catalog_text {
namespace {

// The carriage return is among them because the file is read in binary: trim is what takes it off
// the lines of a CRLF file.
const char* const kBlanks = " \t\r\n";
constexpr std::size_t kName = 255, kDefault = 1023, kChars = 127;

// Turns blocks of the joined text into catalog records. The methods return 0 or 1, and callers
// stop at the first 1, so the reason left in `*why_` is that of the first failure. `why_` is
// borrowed and may be null.
class Reader {
public:
    Reader(std::string* why) : why_(why) {}

    // A refusal with its reason: 1.
    int fail(const std::string& reason) {
        if (why_ != nullptr) *why_ = reason;
        return 1;
    }

    // Every value of the tag in `text`; 1 when `required` and absent, or for
    // a marker without partner.
    int all(const std::string& text, const std::string& tag, std::vector<std::string>& values, bool required,
            const std::string& where) {
        // get_content appends, so `values` must come in empty unless the caller wants to collect.
        // The brackets belong to the markers: a search for SCHEMA does not hit <SCHEMA_NAME>. An
        // absent optional tag gives 0 and leaves `values` as it was.
        const int rc = get_content(text, "<" + tag + ">", "</" + tag + ">", values);
        if (rc == 2) return fail("a marker of " + tag + " in " + where + " has no partner");
        if (rc == 1 && required) return fail(tag + " missing in " + where);
        return 0;
    }
    // The first value of a required tag, at most `limit` bytes long.
    int one(const std::string& text, const std::string& tag, std::string& value, const std::string& where,
            std::size_t limit = std::string::npos) {
        std::vector<std::string> v;
        if (int rc = all(text, tag, v, true, where); rc != 0) return rc;
        // Later values of the same tag are ignored, but their markers must still pair up, since
        // all() has scanned the whole text. The vector cannot be empty here because the tag was
        // required.
        value = v.front();
        if (value.size() > limit)
            return fail(tag + " in " + where + " is longer than " + std::to_string(limit) + " bytes");
        return 0;
    }
    int flag(const std::string& text, const std::string& tag, bool& f, const std::string& where) {
        std::string v;
        if (int rc = one(text, tag, v, where); rc != 0) return rc;
        // Only the exact text "0" is false; "1", "00" and an empty value are all true.
        f = v != "0";
        return 0;
    }
    // A number field: optional sign (none when `is_unsigned`) and a digit
    // first; the value itself is converted by its user.
    int number(const std::string& text, const std::string& tag, std::string& value, const std::string& where,
               bool is_unsigned) {
        if (int rc = one(text, tag, value, where); rc != 0) return rc;
        std::size_t i = 0;
        // With `is_unsigned` a minus is not skipped, so "-5" fails the digit test below, while
        // "+5" passes either way. Only the first digit is tested: "12ab" is accepted. The cast is
        // needed because isdigit is undefined for negative char values.
        if (i < value.size() && (value[i] == '+' || (!is_unsigned && value[i] == '-'))) ++i;
        if (i >= value.size() || !std::isdigit(static_cast<unsigned char>(value[i])))
            return fail(tag + " in " + where + " is not a number: " + value);
        return 0;
    }
    // Signed, so that -1, the value Options starts with, can be given in the text.
    int position(const std::string& text, const std::string& tag, int& pos, const std::string& where) {
        std::string v;
        if (int rc = number(text, tag, v, where, false); rc != 0) return rc;
        pos = conv_.str2i(v);
        return 0;
    }
    int name(const std::string& text, const std::string& tag, std::string& value, const std::string& where) {
        if (int rc = one(text, tag, value, where, kName); rc != 0) return rc;
        // The length was tested first, so an overlong name is reported as such. The quotes in the
        // message make an empty name visible.
        if (!qsm_m::name_is_file_safe(value)) return fail(tag + " in " + where + " cannot be a name: '" + value + "'");
        return 0;
    }
    // Member names of a virtual or union section, at least one.
    int members(const std::string& text, std::vector<std::string>& list, const std::string& where) {
        if (int rc = all(text, "BASIC_SECTION_NAME", list, true, where); rc != 0) return rc;
        for (const std::string& m : list)
            if (m.size() > kName) return fail("BASIC_SECTION_NAME in " + where + " is longer than 255 bytes");
        return 0;
    }

    // The three section readers assign `out` only after each element was read, so a failure leaves
    // it unchanged. schema() and table() write straight into their record, which is of use only
    // after 0.
    int basic(const std::string& block, const std::string& where, Basic_Section& out);
    int virtual_section(const std::string& block, const std::string& where, Virtual_Section& out);
    int union_section(const std::string& block, const std::string& where, Union_Section& out);
    int schema(const std::string& block, TABLE_SCHEMA& out);
    int table(const std::string& block, TABLE_INFO& out);

private:
    std::string* why_;
    qsm_m conv_;  // its text-to-number conversions need no open database
};

// Index type, delimiter and delete strings, five flags and two positions:
// the options basic and virtual sections share.
struct Options {
    std::string idxType, delim, del;
    bool stemming = false, hanja = false, stopword = false, removeTag = false, bigram = false;
    // Both position tags are required, so after a successful read_options these hold what the text
    // gave; -1 remains only when reading stopped earlier.
    int start = -1, end = -1;
};

int read_options(Reader& r, const std::string& b, const std::string& where, Options& o) {
    // Each read runs only while rc is 0, so the first failure skips the rest and its reason is not
    // overwritten. Every one of these tags is required, even when its value is empty.
    int rc = r.one(b, "INDEX_TYPE", o.idxType, where, kName);
    if (rc == 0) rc = r.one(b, "DELIM_STRING", o.delim, where, kChars);
    if (rc == 0) rc = r.one(b, "DEL_STRING", o.del, where, kChars);
    if (rc == 0) rc = r.flag(b, "STEMMING_OPTION", o.stemming, where);
    if (rc == 0) rc = r.flag(b, "HANJA_OPTION", o.hanja, where);
    if (rc == 0) rc = r.flag(b, "STOPWORD_OPTION", o.stopword, where);
    if (rc == 0) rc = r.flag(b, "REMOVE_TAG", o.removeTag, where);
    if (rc == 0) rc = r.flag(b, "INDEX_BIGRAM", o.bigram, where);
    if (rc == 0) rc = r.position(b, "INDEX_START_POSITION", o.start, where);
    if (rc == 0) rc = r.position(b, "INDEX_END_POSITION", o.end, where);
    return rc;
}

int Reader::basic(const std::string& b, const std::string& where, Basic_Section& out) {
    std::string name, alias, dataType, defValue;
    // `this->` is needed because the local string `name` hides the method.
    int rc = this->name(b, "SECTION_NAME", name, where);
    const std::string sec = where + " section " + name;
    if (rc == 0) rc = one(b, "SECTION_ALIAS", alias, sec, kName);
    if (rc == 0) rc = one(b, "DATA_TYPE", dataType, sec, kName);
    Options o;
    if (rc == 0) rc = one(b, "DEFAULT_VALUE", defValue, sec, kDefault);
    if (rc == 0) rc = read_options(*this, b, sec, o);
    if (rc != 0) return rc;
    // Neighbouring arguments share a type (strings, then five flags, then two positions), so a
    // swapped pair would still compile and store values under the wrong option. Keep the order in
    // step with the constructor.
    out = Basic_Section(name, alias, dataType, o.idxType, defValue, o.delim, o.del, o.stemming, o.hanja, o.stopword,
                        o.removeTag, o.bigram, o.start, o.end);
    return 0;
}

int Reader::virtual_section(const std::string& b, const std::string& where, Virtual_Section& out) {
    std::string name, alias;
    std::vector<std::string> sources;
    int rc = this->name(b, "VIRTUAL_SECTION_NAME", name, where);
    const std::string sec = where + " section " + name;
    if (rc == 0) rc = one(b, "VIRTUAL_SECTION_ALIAS", alias, sec, kName);
    // Length is the only test made on the member names at this point; an empty list is refused by
    // all().
    if (rc == 0) rc = members(b, sources, sec);
    Options o;
    if (rc == 0) rc = read_options(*this, b, sec, o);
    if (rc != 0) return rc;
    out = Virtual_Section(name, alias, o.idxType, o.delim, o.del, o.stemming, o.hanja, o.stopword, o.removeTag,
                          o.bigram, o.start, o.end, sources);
    return 0;
}

int Reader::union_section(const std::string& b, const std::string& where, Union_Section& out) {
    std::string name, alias;
    std::vector<std::string> list;
    int rc = this->name(b, "UNION_SECTION_NAME", name, where);
    const std::string sec = where + " section " + name;
    if (rc == 0) rc = one(b, "UNION_SECTION_ALIAS", alias, sec, kName);
    if (rc == 0) rc = members(b, list, sec);
    if (rc != 0) return rc;
    out = Union_Section(name, alias, list);
    return 0;
}

int Reader::schema(const std::string& b, TABLE_SCHEMA& s) {
    int rc = name(b, "SCHEMA_NAME", s.schema_name, "a schema");
    // Built after the name was read so that later refusals say which schema they concern. The
    // blocks are then read in the order basic, virtual, union, key, stop words, and sections keep
    // the order of the text.
    const std::string where = "schema " + s.schema_name;
    if (rc == 0) rc = one(b, "SCHEMA_ALIAS", s.alias, where, kName);
    if (rc == 0) rc = flag(b, "SCHEMA_TYPE", s.type, where);
    if (rc == 0) rc = flag(b, "SCHEMA_AUX_DB", s.aux_flag, where);
    if (rc == 0) rc = number(b, "SCHEMA_SEGMENT_SIZE", s.df_in_segment, where, true);
    std::vector<std::string> blocks;
    if (rc == 0) rc = all(b, "SCHEMA_BASIC_SECTION", blocks, true, where);
    for (std::size_t i = 0; rc == 0 && i < blocks.size(); ++i) {
        Basic_Section sec;
        if ((rc = basic(blocks[i], where, sec)) == 0) s.BS.push_back(sec);
    }
    // Needed before each reuse, as all() appends: without it the basic blocks would go through
    // virtual_section and be refused for having no VIRTUAL_SECTION_NAME.
    blocks.clear();
    if (rc == 0) rc = all(b, "SCHEMA_VIRTUAL_SECTION", blocks, false, where);
    for (std::size_t i = 0; rc == 0 && i < blocks.size(); ++i) {
        Virtual_Section sec;
        if ((rc = virtual_section(blocks[i], where, sec)) == 0) s.VS.push_back(sec);
    }
    blocks.clear();
    if (rc == 0) rc = all(b, "SCHEMA_UNION_SECTION", blocks, false, where);
    for (std::size_t i = 0; rc == 0 && i < blocks.size(); ++i) {
        Union_Section sec;
        if ((rc = union_section(blocks[i], where, sec)) == 0) s.US.push_back(sec);
    }
    blocks.clear();
    if (rc == 0) rc = all(b, "SCHEMA_PRIMARY_KEY_SECTION", blocks, false, where);
    for (std::size_t i = 0; rc == 0 && i < blocks.size(); ++i) {
        std::vector<std::string> keys;
        // The search is confined to the key block, since SECTION_NAME also occurs in the basic
        // sections. The block may be absent, but one that is present needs at least one key.
        // Several blocks add to the same key list.
        if ((rc = all(blocks[i], "SECTION_NAME", keys, true, where + " key sections")) != 0) break;
        for (const std::string& k : keys) {
            if (k.size() > kName) return fail("SECTION_NAME in " + where + " key sections is longer than 255 bytes");
            s.PK.push_back(k);
        }
    }
    blocks.clear();
    if (rc == 0) rc = all(b, "SCHEMA_STOPWORD", blocks, false, where);
    for (std::size_t i = 0; rc == 0 && i < blocks.size(); ++i) {
        std::vector<std::string> words;
        // STOPWORD values are not trimmed by get_content, so blanks inside the markers count as
        // part of the word and of its length.
        if ((rc = all(blocks[i], "STOPWORD", words, true, where + " stop words")) != 0) break;
        for (const std::string& w : words) {
            if (w.size() > kName) return fail("STOPWORD in " + where + " is longer than 255 bytes");
            s.SW.insert(w);
        }
    }
    return rc;
}

int Reader::table(const std::string& b, TABLE_INFO& t) {
    int rc = name(b, "TABLE_NAME", t.table_name, "a table");
    const std::string where = "table " + t.table_name;
    if (rc == 0) rc = one(b, "TABLE_ALIAS", t.alias, where, kName);
    if (rc == 0) rc = one(b, "SCHEMA_NAME", t.schema_name, where);
    // The type and the auxiliary flag stay text here; store_table_entry compares them with "0"
    // when the entry is stored.
    if (rc == 0) rc = one(b, "DOC_TYPE", t.type, where);
    if (rc == 0) rc = one(b, "USE_AUX_DB", t.aux_flag, where);
    if (rc == 0) rc = number(b, "SEGMENT_SIZE", t.df_in_segment, where, true);
    if (rc == 0) rc = number(b, "ID", t.id, where, false);
    if (rc != 0) return rc;
    // strtol stops at the first character that is no digit, so "7x" counts as 7 and "010" as 10. A
    // number too large for long comes back as the largest long, which the range test refuses like
    // 40000.
    const long id = std::strtol(t.id.c_str(), nullptr, 10);
    if (id < -32768 || id > 32767) return fail("ID of " + where + " is outside 16 bits: " + t.id);
    return 0;
}

// The file's lines trimmed and joined, without empty lines and root markers.
std::string joined_text(const std::string& path) {
    // A file that cannot be opened yields an empty text, which readCatalogFile refuses.
    std::ifstream in(path, std::ios::binary);
    std::string text, line;
    while (in && std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line == "<QUARVEL_DB>" || line == "</QUARVEL_DB>") continue;
        // Joined without a separator: a value split over the lines "ab" and "cd" reads as "abcd".
        // Blanks at the line edges are already gone, even for the tags whose values get_content
        // keeps exact.
        text += line;
    }
    return text;
}

}  // namespace

std::string trim(const std::string& text) {
    const std::string::size_type b = text.find_first_not_of(kBlanks);
    if (b == std::string::npos) return "";
    // For " ab " the first kept index is 1 and the last 2, so 2 - 1 + 1 = 2 characters are taken.
    return text.substr(b, text.find_last_not_of(kBlanks) - b + 1);
}

// Appends the text between each pair of markers to `values`. Returns 0 when at least one pair was
// found, 1 when there was none and 2 for an unpaired marker; with 2, the pairs before it have
// already been appended.
int get_content(const std::string& text, const std::string& open, const std::string& close,
                std::vector<std::string>& values) {
    // A blank can be the whole point of these values: <DELIM_STRING> </DELIM_STRING> must give one
    // space, and trimming would leave nothing.
    const bool exact = open == "<DELIM_STRING>" || open == "<DEL_STRING>" || open == "<STOPWORD>";
    bool found = false;
    std::string::size_type pos = 0;
    for (;;) {
        const std::string::size_type o = text.find(open, pos);
        const std::string::size_type stray = text.find(close, pos);
        // A closing marker before the next opening one (or with none after
        // it) belongs to no pair.
        if (stray != std::string::npos && (o == std::string::npos || stray < o)) return 2;
        if (o == std::string::npos) break;
        const std::string::size_type c = text.find(close, o + open.size());
        if (c == std::string::npos) return 2;
        // For "<T> a </T>", o is 0 and c is 6, so 6 - 0 - 3 = 3 characters are cut out, " a ", and
        // trimmed to "a".
        const std::string v = text.substr(o + open.size(), c - o - open.size());
        // A second opening marker before the closing one: the first has
        // no partner of its own.
        if (v.find(open) != std::string::npos) return 2;
        values.push_back(exact ? v : trim(v));
        found = true;
        // Going past the closing marker is required: starting at it, the next round would take it
        // for a stray one and return 2.
        pos = c + close.size();
    }
    return found ? 0 : 1;
}

// Returns 0, 1 for a refused text or 2 for a catalog of another database. The three vectors are
// appended to, not cleared, and keep the entries read before a failure.
int readCatalogFile(const std::string& dbName, const std::string& path, std::vector<TABLE_SCHEMA>& schemas,
                    std::vector<TABLE_INFO>& tables, std::vector<USER_ENTITY>& users, std::string* why) {
    Reader r(why);
    if (FileUtil::CheckInputFile(path) != 0) return r.fail("the file " + path + " is empty or cannot be read");
    const std::string text = joined_text(path);
    // Catches a file that has bytes but only blank lines or root markers.
    if (text.empty()) return r.fail("the file " + path + " is empty or cannot be read");

    std::string name;
    if (int rc = r.one(text, "DB_NAME", name, "the file"); rc != 0) return rc;
    if (name != dbName) {
        // Written directly because fail() returns 1, and this case must stay distinct as 2.
        if (why != nullptr) *why = "DB_NAME " + name + " is not " + dbName;
        return 2;
    }

    std::vector<std::string> blocks;
    // At least one schema is required, while tables and user entries may be absent. Each block is
    // cut out first and its fields are searched only inside it, so the SCHEMA_NAME of a table is
    // not mixed up with that of a schema.
    if (int rc = r.all(text, "SCHEMA", blocks, true, "the file"); rc != 0) return rc;
    std::set<std::string> seen;
    for (const std::string& b : blocks) {
        TABLE_SCHEMA s;
        if (int rc = r.schema(b, s); rc != 0) return rc;
        if (!seen.insert(s.schema_name).second) return r.fail("schema " + s.schema_name + " is given twice");
        schemas.push_back(s);
    }

    blocks.clear();
    if (int rc = r.all(text, "TABLE", blocks, false, "the file"); rc != 0) return rc;
    std::set<std::string> names;
    // Ids are compared as numbers, not as text, so "7", "07" and "+7" are the same id. r.table has
    // checked the range before the insert.
    std::set<long> ids;
    for (const std::string& b : blocks) {
        TABLE_INFO t;
        if (int rc = r.table(b, t); rc != 0) return rc;
        if (!names.insert(t.table_name).second) return r.fail("table " + t.table_name + " is given twice");
        if (!ids.insert(std::strtol(t.id.c_str(), nullptr, 10)).second)
            return r.fail("table id " + t.id + " of table " + t.table_name + " is given twice");
        tables.push_back(t);
    }

    blocks.clear();
    if (int rc = r.all(text, "USER_ENTITY", blocks, false, "the file"); rc != 0) return rc;
    std::set<std::string> keys;
    for (const std::string& b : blocks) {
        USER_ENTITY u;
        if (int rc = r.one(b, "USER_KEY", u.key, "a user entry"); rc != 0) return rc;
        // Read without a length limit, and trimmed at both ends like other values outside the
        // exact tags.
        if (int rc = r.one(b, "USER_DATA", u.data, "user entry " + u.key); rc != 0) return rc;
        if (!keys.insert(u.key).second) return r.fail("user key " + u.key + " is given twice");
        users.push_back(u);
    }
    return 0;
}

}  // namespace catalog_text
