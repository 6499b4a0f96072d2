// Section definitions as the schema command parser reads them.
//
// `section_basic_t` and `section_virtual_t` collect the attributes of one
// BASICSECTION or VIRTUALSECTION element through their setters, check them
// against the known data types, index types and sections of the table schema
// being read, and then yield the stored record (`Basic_Section`,
// `Virtual_Section`). Every check stops at the first violation, leaves its
// detail text in the caller's error text and returns the error code; 0 means
// the definition is acceptable.
//
// Plain values: each holder belongs to its caller; nothing is shared.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "qsm/section_type.h"

// Splits a data type such as "QCHAR[512]" into "QCHAR" and "512".
// Returns 1 for a plain type (no '['), 0 for a type with a numeric size,
// -1 when the ']' is missing, -2 when the size is not numeric.
int split_data_type_and_size(const std::string& str, std::string& data_type, std::string& data_size);

// A list value of a schema attribute: the pieces between blanks and commas,
// empty pieces dropped, in order.
std::vector<std::string> schema_split_list(const std::string& value);

// True for a declared section name that is refused with -5008: one that
// begins with the reserved "SYS." prefix, is longer than the 255 bytes a
// section record holds, or is not file-safe (above).
bool section_name_is_unallowed(const std::string& name);

// The name check every section kind opens with: -5040 for a missing name
// (detail " in <kind> section - 'NAME'"), -5008 for an unallowed one (detail
// " '<name>'"), else 0. `kind` is "basic", "virtual" or "union".
int check_section_name(const char* kind, const std::string& name, std::string& m_errmsg);

// The attributes that basic and virtual section definitions share: alias,
// index type and the indexing options, with the marks of which options the
// definition gave.
class section_options_t {
public:
    section_options_t();

    int set_alias(const std::string& v);
    // An empty text stores "DO_NOT_INDEX".
    int set_index_type(const std::string& v);
    // Present even when empty.
    int set_delimit_chars(const std::string& v);
    int set_delete_chars(const std::string& v);
    // -1 and nothing changed when the text is not numeric.
    int set_range_start(const std::string& v);
    int set_range_end(const std::string& v);
    int set_use_stemming(bool v);
    int set_remove_stopword(bool v);
    int set_hanja_to_hangul(bool v);
    int set_use_index_bigram(bool v);
    int set_remove_element_tag(bool v);

    std::string alias;
    std::string index_type;
    std::string delimit_chars;
    std::string delete_chars;
    int range_start;
    int range_end;
    bool use_stemming;
    bool remove_stopword;
    bool hanja_to_hangul;
    bool use_index_bigram;
    bool remove_element_tag;
    bool is_set_delimit_chars;
    bool is_set_delete_chars;
    bool is_set_range;
};

class section_basic_t : public section_options_t {
public:
    int set_sec_name(const std::string& v);
    int set_data_type(const std::string& v);
    // An empty text keeps the earlier value.
    int set_default_value(const std::string& v);

    int check(const std::set<std::string>& m_data_types, const std::set<std::string>& m_index_types,
              std::set<std::string>& m_blob_sections, std::string& m_errmsg);
    int check_data_type(const std::set<std::string>& m_data_types, std::string& m_errmsg);
    int check_index_type(const std::set<std::string>& m_index_types, std::string& m_errmsg);

    int getSection(Basic_Section& out) const;

    std::string sec_name;
    std::string data_type;
    std::string def_value;
};

class section_virtual_t : public section_options_t {
public:
    int set_vir_sec_name(const std::string& v);
    // Split at blanks and commas, empty pieces dropped.
    int set_source_sec_names(const std::string& v);

    // `m_basic_sections` maps the basic sections of the current table schema
    // to their data types; `m_data_types` is accepted for symmetry with the
    // basic check and not consulted.
    int check(const std::set<std::string>& m_data_types, const std::set<std::string>& m_index_types,
              const std::set<std::string>& m_blob_sections, const std::map<std::string, std::string>& m_basic_sections,
              std::string& m_errmsg);
    // The virtual section's index type against the data type of one source.
    int check_index_type(const std::set<std::string>& m_index_types, const std::string& lc_data_type,
                         const std::string& lc_index_type, std::string& m_errmsg);

    int getSection(Virtual_Section& out) const;

    std::string vir_sec_name;
    std::vector<std::string> source_sec_names;
};
