// Checks of single basic and virtual section definitions.
#include "schema/section_definition.h"

#include "share/Conversion.h"
#include "share/file_util.h"
#include "share/quarvel_error.h"
#include "share/string_token.h"

namespace {

// Collects the attributes of one section definition and decides whether they fit together. The
// setters store values and note which options were given, check() tests them, and getSection()
// copies them into the schema record. For a QBLOB section check() also resets options, so it has
// to run before getSection(). Basic sections must be checked before virtual ones, because they
// fill the set of BLOB names that the virtual check consults. Both kinds share one index-type
// rule.
const char* const kDoNotIndex = "DO_NOT_INDEX";
// Longest name that fits a section record's name field with its NUL.
const std::size_t kMaxSectionName = 255;

bool is_numeric_family(const std::string& t) { return t == "QINT" || t == "QUINT" || t == "QFLOAT"; }

bool is_text_family(const std::string& t) { return t == "QSTRING" || t == "QCHAR"; }

// Options shared by both kinds of definition, as the index-type rule needs them.
struct IndexOptions {
    // These flags say that an option was given, not that it has a value: an empty 'delimit-chars'
    // still counts as set.
    bool delimit;
    bool del;
    bool range;
};

// The index-type rule of one definition. `count_allowed` tells whether
// "INDEX_AS_COUNT" is allowed over a number type (basic sections only);
// `prefix` precedes the option messages ("SECNAME:<name>, " or nothing).
int check_index_rule(const std::set<std::string>& index_types, const std::string& whole_data_type,
                     const std::string& index_type, const IndexOptions& opt, bool count_allowed,
                     const std::string& prefix, std::string& errmsg) {
    // An unknown index type is refused first, since the rules below compare against known names.
    if (index_types.count(index_type) == 0) {
        errmsg = QuarvelError::GetErrorMsg(-5003) + " '" + index_type + "'";
        return -5003;
    }
    std::string type, size;
    // Drops the size so the family test sees the bare type: "QCHAR[512]" becomes "QCHAR". The
    // return value is not needed, as a type without a size comes back whole.
    split_data_type_and_size(whole_data_type, type, size);
    // Types outside both families, such as QDATE, have no restriction here and stay allowed.
    bool allowed = true;
    if (is_numeric_family(type)) {
        // QINT with INDEX_AS_COUNT passes for a basic section but gives -5014 for a virtual one.
        allowed = index_type == "INDEX_AS_NUMERIC" || index_type == kDoNotIndex ||
                  (count_allowed && index_type == "INDEX_AS_COUNT");
    } else if (is_text_family(type)) {
        allowed = index_type != "INDEX_AS_NUMERIC";
    }
    if (!allowed) {
        errmsg = "Data-type:'" + whole_data_type + "', " + "Index-type:'" + index_type + "'";
        return -5014;
    }
    // The three option tests share the code -5016, and the first that fails supplies the message.
    if (opt.delimit && index_type != "INDEX_BY_TOKEN") {
        errmsg = prefix + "'delimit-chars' is only allowed in INDEX_BY_TOKEN type";
        return -5016;
    }
    if (opt.del && index_type != "INDEX_BY_TOKEN" && index_type != "INDEX_AS_IS") {
        errmsg = prefix + "'delete-chars' only allowed in INDEX_BY_TOKEN or INDEX_AS_IS type";
        return -5016;
    }
    if (opt.range && index_type != "INDEX_AS_IS") {
        errmsg = prefix + "range-start and range-end is only allowed in INDEX_AS_IS type";
        return -5016;
    }
    return 0;
}

// The indexer reads a range as (start, end - start + 1 characters): a negative
// position or a start after the end would wrap, so such a range is refused.
int check_range_order(const std::string& name, bool is_set, int start, int end, std::string& errmsg) {
    // Equal positions are fine: 5 to 5 is one character. If one end alone was given, the other is
    // still -1 from the constructor, so start 3 without an end is refused.
    if (!is_set || (start >= 0 && end >= 0 && start <= end)) return 0;
    errmsg = "SECNAME:" + name + ", range-start '" + Conversion::IntToStr(start) + "' and range-end '" +
             Conversion::IntToStr(end) + "' do not form a range";
    return -5015;
}

// A value that is not numeric leaves both the position and the flag as they were.
int read_position(const std::string& v, int& pos, bool& is_set) {
    if (!Conversion::IsNumeric(v)) return -1;
    pos = Conversion::StrToInt(v);
    is_set = true;
    return 0;
}

}  // namespace

// Returns 1 when there is no '[', 0 for a numeric size, -1 for a missing ']' and -2 for a size
// that is not numeric. "QCHAR[512]" gives "QCHAR", "512" and 0. With 1 or -1 data_type keeps the
// whole text and data_size is empty.
int split_data_type_and_size(const std::string& str, std::string& data_type, std::string& data_size) {
    data_type = str;
    data_size.clear();
    const std::size_t open = str.find('[');
    if (open == std::string::npos) return 1;
    const std::size_t close = str.find(']', open + 1);
    if (close == std::string::npos) return -1;
    data_type = str.substr(0, open);
    data_size = str.substr(open + 1, close - open - 1);
    return Conversion::IsNumeric(data_size) ? 0 : -2;
}

std::vector<std::string> schema_split_list(const std::string& value) {
    StrToken tok;
    tok.setDelimiter(" ,");
    tok.parseString(value);
    return tok.mTokens;
}

// The "SYS." prefix is kept for the system sections, and the comparison is case-sensitive. A name
// of 255 bytes passes the length test and one of 256 does not.
bool section_name_is_unallowed(const std::string& name) {
    return name.starts_with("SYS.") || name.size() > kMaxSectionName || !IsFileSafeName(name);
}

// Appends to m_errmsg, unlike the type and range checks, which replace it, so text the caller has
// put there stays in front.
int check_section_name(const char* kind, const std::string& name, std::string& m_errmsg) {
    if (name.empty()) {
        m_errmsg += std::string(" in ") + kind + " section - 'NAME'";
        return -5040;
    }
    if (section_name_is_unallowed(name)) {
        m_errmsg += " '" + name + "'";
        return -5008;
    }
    return 0;
}

// ---- shared options ----

section_options_t::section_options_t()
    : range_start(-1),
      range_end(-1),
      use_stemming(false),
      remove_stopword(false),
      hanja_to_hangul(false),
      use_index_bigram(false),
      remove_element_tag(false),
      is_set_delimit_chars(false),
      is_set_delete_chars(false),
      is_set_range(false) {}

int section_options_t::set_alias(const std::string& v) {
    alias = v;
    return 0;
}
// An empty attribute means that the section is not indexed.
int section_options_t::set_index_type(const std::string& v) {
    index_type = v.empty() ? kDoNotIndex : v;
    return 0;
}
int section_options_t::set_delimit_chars(const std::string& v) {
    delimit_chars = v;
    is_set_delimit_chars = true;
    return 0;
}
int section_options_t::set_delete_chars(const std::string& v) {
    delete_chars = v;
    is_set_delete_chars = true;
    return 0;
}
// Start and end share one flag, so giving either makes check() test the pair.
int section_options_t::set_range_start(const std::string& v) { return read_position(v, range_start, is_set_range); }
int section_options_t::set_range_end(const std::string& v) { return read_position(v, range_end, is_set_range); }
int section_options_t::set_use_stemming(bool v) {
    use_stemming = v;
    return 0;
}
int section_options_t::set_remove_stopword(bool v) {
    remove_stopword = v;
    return 0;
}
int section_options_t::set_hanja_to_hangul(bool v) {
    hanja_to_hangul = v;
    return 0;
}
int section_options_t::set_use_index_bigram(bool v) {
    use_index_bigram = v;
    return 0;
}
int section_options_t::set_remove_element_tag(bool v) {
    remove_element_tag = v;
    return 0;
}

// ---- basic sections ----

int section_basic_t::set_sec_name(const std::string& v) {
    sec_name = v;
    return 0;
}
int section_basic_t::set_data_type(const std::string& v) {
    data_type = v;
    return 0;
}
int section_basic_t::set_default_value(const std::string& v) {
    // An empty value does not erase a default set earlier.
    if (!v.empty()) def_value = v;
    return 0;
}

int section_basic_t::check_data_type(const std::set<std::string>& m_data_types, std::string& m_errmsg) {
    std::string type, size;
    const int split = split_data_type_and_size(data_type, type, size);
    // A size is accepted on QCHAR alone, so "QINT[4]" is refused. A type without a size has to be
    // in the list of known types.
    bool ok = (split == 0 && type == "QCHAR") || (split == 1 && m_data_types.count(type) != 0);
    // The width needs its own limits: no minus sign, and at most kMaxCharWidth.
    if (ok && split == 0 && !size.empty())
        ok = size.find('-') == std::string::npos && Conversion::StrToLong(size) <= kMaxCharWidth;
    if (ok) return 0;
    m_errmsg = QuarvelError::GetErrorMsg(-5002) + " '" + data_type + "'";
    return -5002;
}

int section_basic_t::check_index_type(const std::set<std::string>& m_index_types, std::string& m_errmsg) {
    const IndexOptions opt{is_set_delimit_chars, is_set_delete_chars, is_set_range};
    return check_index_rule(m_index_types, data_type, index_type, opt, true, "SECNAME:" + sec_name + ", ", m_errmsg);
}

int section_basic_t::check(const std::set<std::string>& m_data_types, const std::set<std::string>& m_index_types,
                           std::set<std::string>& m_blob_sections, std::string& m_errmsg) {
    int rc = check_section_name("basic", sec_name, m_errmsg);
    if (rc != 0) return rc;
    rc = check_data_type(m_data_types, m_errmsg);
    if (rc != 0) return rc;
    // Comes after the data-type check and before the index rule, so the options are already reset
    // when that rule runs.
    if (data_type == "QBLOB") {
        // Recorded for section_virtual_t::check, which refuses these names as sources.
        m_blob_sections.insert(sec_name);
        if (index_type != kDoNotIndex) {
            m_errmsg += " secname : '" + sec_name + "'" + ", datatype : '" + data_type + "'";
            return -5064;
        }
        // These options are switched off silently, not refused. Delimiters, delete characters and
        // ranges are left alone, and the index rule still refuses them with -5016 under
        // DO_NOT_INDEX.
        use_stemming = remove_stopword = hanja_to_hangul = use_index_bigram = remove_element_tag = false;
        def_value.clear();
    }
    rc = check_index_type(m_index_types, m_errmsg);
    if (rc != 0) return rc;
    return check_range_order(sec_name, is_set_range, range_start, range_end, m_errmsg);
}

int section_basic_t::getSection(Basic_Section& out) const {
    // The flags are neighbouring bools and go in the order stemming, Hanja, stop word, which
    // differs from the member order. A swap would compile without complaint.
    out = Basic_Section(sec_name, alias, data_type, index_type, def_value, delimit_chars, delete_chars, use_stemming,
                        hanja_to_hangul, remove_stopword, remove_element_tag, use_index_bigram, range_start, range_end);
    return 0;
}

// ---- virtual sections ----

int section_virtual_t::set_vir_sec_name(const std::string& v) {
    vir_sec_name = v;
    return 0;
}
int section_virtual_t::set_source_sec_names(const std::string& v) {
    source_sec_names = schema_split_list(v);
    return 0;
}

// The data type comes from a source section, as a virtual section has none of its own.
int section_virtual_t::check_index_type(const std::set<std::string>& m_index_types, const std::string& lc_data_type,
                                        const std::string& lc_index_type, std::string& m_errmsg) {
    const IndexOptions opt{is_set_delimit_chars, is_set_delete_chars, is_set_range};
    return check_index_rule(m_index_types, lc_data_type, lc_index_type, opt, false, "", m_errmsg);
}

int section_virtual_t::check(const std::set<std::string>& /*m_data_types*/, const std::set<std::string>& m_index_types,
                             const std::set<std::string>& m_blob_sections,
                             const std::map<std::string, std::string>& m_basic_sections, std::string& m_errmsg) {
    const int nrc = check_section_name("virtual", vir_sec_name, m_errmsg);
    if (nrc != 0) return nrc;
    // The one index type must suit each source in turn: INDEX_AS_NUMERIC over a QINT and a QSTRING
    // source fails at the second with -5014.
    for (const std::string& src : source_sec_names) {
        const std::string names = "virtual section name:'" + vir_sec_name + "', " + "section name:'" + src + "'";
        // Tested before the lookup, so a BLOB source is reported as -5064 whether or not it is in
        // the map.
        if (m_blob_sections.count(src) != 0) {
            m_errmsg = names;
            return -5064;
        }
        // The map leads from a section name to its data type, which the index rule needs below.
        const auto it = m_basic_sections.find(src);
        if (it == m_basic_sections.end()) {
            m_errmsg = names;
            return -5010;
        }
        // Kept apart from m_errmsg so the virtual section's name can be put in front of the rule's
        // message.
        std::string detail;
        const int rc = check_index_type(m_index_types, it->second, index_type, detail);
        if (rc != 0) {
            m_errmsg = "Virtual section name:'" + vir_sec_name + "', " + detail;
            return rc;
        }
    }
    return check_range_order(vir_sec_name, is_set_range, range_start, range_end, m_errmsg);
}

int section_virtual_t::getSection(Virtual_Section& out) const {
    out = Virtual_Section(vir_sec_name, alias, index_type, delimit_chars, delete_chars, use_stemming, hanja_to_hangul,
                          remove_stopword, remove_element_tag, use_index_bigram, range_start, range_end,
                          source_sec_names);
    return 0;
}
