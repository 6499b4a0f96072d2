// The parameter record of every request and answer (Cparameter_t) and the
// object classes its structured members are lists of.
//
// All classes are plain values: public members, member-wise copy (lists are
// copied entry by entry, so a copy shares nothing with its source) and
// member-wise equality. The same definitions are compiled into the server
// and every client, so these member lists are the vocabulary on both sides
// of the wire. A record belongs to one thread at a time; nothing locks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One named section value: document sections, XML node sections, query
// terms and stop words.
//
// Writing and reading values: the server stores section_value exactly as
// given and answers it as stored. A document written for searching carries
// plain text (UTF-8) in section_value, set directly. The bytes constructor
// is for binary values only: it keeps its bytes Base64-encoded, so a text
// written through it is stored, indexed and answered as its Base64 form
// (while the write is answered ok). trans_binvalue decodes such a value
// back into its bytes; it is meant only for a value written through the
// bytes constructor (a plain-text value is not Base64 and does not decode
// to itself: read it with getSectionValue or section_value).
class Csection_t {
public:
    Csection_t() = default;
    // A section whose value is the Base64 encoding of the given bytes
    // (binary values; see above); with a null pointer the value stays empty.
    Csection_t(const std::string& name, const char* bytes, uint32_t length);

    std::string getSectionValue() const;
    // The value with each passage of offset_list/length_list enclosed in the
    // two tags. Built on first use into hl_section_value and kept: a later
    // call with other tags gives the first result. Passages are expected in
    // ascending order within the value; a passage beyond the end is dropped,
    // one reaching past the end is cut there.
    // The reference is to hl_section_value: it lives as long as this record
    // and its next change.
    const std::string& getSectionValue(const std::string& start_tag, const std::string& end_tag);
    // `value` tagged as above by the passages (offsets[i], lengths[i]),
    // built in one buffer: for a text that has no record of its own.
    static std::string tagPassages(const std::string& value, const std::vector<uint32_t>& offsets,
                                   const std::vector<uint32_t>& lengths, const std::string& start_tag,
                                   const std::string& end_tag);
    // Decodes section_value from Base64 into a new zero-filled buffer from
    // malloc (at least one byte longer than the data; the caller frees it):
    // the bytes of a value written through the bytes constructor. 0, or 1
    // with the arguments untouched when the value is empty.
    int trans_binvalue(char*& buffer, uint32_t& length) const;

    bool operator==(const Csection_t&) const = default;

    std::string section_name;
    std::string section_value;
    std::string hl_section_value;  // never travels
    std::vector<uint32_t> offset_list;
    std::vector<uint32_t> length_list;
    std::string index_type;
    bool hanja = false;
};

class Cdocument_t {
public:
    bool operator==(const Cdocument_t&) const = default;

    uint32_t document_id = 0;
    int16_t table_id = 0;
    int16_t server_id = 0;
    float weight = 0;
    std::string primary_key;
    std::vector<Csection_t> sections;
};

class Cdocument_group_t {
public:
    bool operator==(const Cdocument_group_t&) const = default;

    uint32_t set_id = 0;
    uint32_t df_per_group = 0;
    uint32_t estimated_df_per_group = 0;
    std::string group_by_key;
    std::vector<Cdocument_t> documents;
};

// The reserved system sections of one XML node row.
class CXML_system_section_t {
public:
    bool operator==(const CXML_system_section_t&) const = default;

    uint32_t node_id = 0;             // SYS.RECID
    std::string title;                // SYS.MERGE
    int32_t level = 0;                // SYS.LEVEL
    std::string type;                 // SYS.TYPE
    uint32_t parent_node_id = 0;      // SYS.PARENT
    uint32_t left_node_id = 0;        // SYS.PREVIOUS
    uint32_t right_node_id = 0;       // SYS.NEXT
    uint32_t firstchild_node_id = 0;  // SYS.FIRSTCHILD
    int32_t order = 1;                // SYS.ORDER
    std::string date;                 // SYS.DATE
};

// One XML node row.
class CXML_node_t {
public:
    bool operator==(const CXML_node_t&) const = default;

    bool search_flag = false;
    int16_t table_id = 0;
    std::string primary_key;
    std::vector<Csection_t> sections;
    CXML_system_section_t system_section;
};

class Cknowledge_document_t {
public:
    bool operator==(const Cknowledge_document_t&) const = default;

    std::string knowledge_data;
    float weight = 0;
};

// One user keyword weight of a retrieval request.
class Ckeyword_weight_t {
public:
    bool operator==(const Ckeyword_weight_t&) const = default;

    std::string section_name;
    std::string keyword;
    double weight = 0;
};

// Display options of one section in document answers.
class Cdisplay_t {
public:
    bool operator==(const Cdisplay_t&) const = default;

    std::string section_name;
    int32_t highlight_method = 0;
    std::string start_tag;
    std::string end_tag;
    int32_t summary_method = 0;
    uint32_t summary_length = 0;
    std::vector<std::string> query_section_list;
    int32_t statement_no = 0;
    uint32_t statement_length = 0;
};

// Grouping options of a grouped (integrated) retrieval.
class Cintegrate_retrieve_t {
public:
    bool operator==(const Cintegrate_retrieve_t&) const = default;

    bool is_used = false;
    int32_t sorting_key_type = -1;
    std::vector<std::string> section_namelist;
    bool order = false;
    int32_t group_type = 1;
    uint32_t counter = 0;
    uint32_t limited_group_counter = 0;
    std::vector<std::string> display_section_namelist;
};

class Csequence_t {
public:
    bool operator==(const Csequence_t&) const = default;

    std::string sequence_name;
    uint32_t sequence_value = 0;
};

class Csequence_group_t {
public:
    bool operator==(const Csequence_group_t&) const = default;

    std::string table_name;
    std::vector<Csequence_t> sequences;
};

class Ctable_info_t {
public:
    bool operator==(const Ctable_info_t&) const = default;

    std::string table_name;
    std::string alias;
    int16_t table_id = 0;
    uint64_t document_no = 0;
};

class Cbasic_section_t {
public:
    bool operator==(const Cbasic_section_t&) const = default;

    std::string section_name;
    std::string data_type;
    std::string index_type;
    std::string default_value;
    std::string alias;
    bool stemming = false;
    bool hanja = false;
    bool stopword = false;
    bool bigram = false;
};

class Cvirtual_section_t {
public:
    bool operator==(const Cvirtual_section_t&) const = default;

    std::string virtual_section_name;
    std::string alias;
    std::vector<std::string> original_section_namelist;
    std::string index_type;
    bool stemming = false;
    bool hanja = false;
    bool stopword = false;
    bool bigram = false;
};

class Cunion_section_t {
public:
    bool operator==(const Cunion_section_t&) const = default;

    std::string union_section_name;
    std::string alias;
    std::vector<std::string> section_namelist;
};

class Cprimary_section_t {
public:
    bool operator==(const Cprimary_section_t&) const = default;

    std::string primary_section_name;
};

// One schema with its tables and sections.
class Cschema_info_t {
public:
    bool operator==(const Cschema_info_t&) const = default;

    std::string volume_dir;
    std::string schema_name;
    std::string alias;
    uint64_t total_document_no = 0;
    bool schema_type = false;  // true for an XML document schema
    bool aux_flag = false;
    std::vector<Ctable_info_t> tables;
    std::vector<Cbasic_section_t> basic_sections;
    std::vector<Cvirtual_section_t> virtual_sections;
    std::vector<Cunion_section_t> union_sections;
    std::vector<Cprimary_section_t> primary_sections;  // in key order
};

// The parameter record: a client fills what its request needs, the server
// fills an answer record; the message writer sends only the members that the
// Process name calls for.
class Cparameter_t {
public:
    // Resets the record for reuse. Lists (but user_keyword_weight_list),
    // counters, codes and flags are reset, and the three XML-node name texts
    // emptied; every other text member, pivot_node, integrate, distinct,
    // query_type and user_keyword_weight_list keep their values.
    void clear();

    bool operator==(const Cparameter_t&) const = default;

    std::vector<Cschema_info_t> schemas;
    std::vector<Cdocument_t> documents;
    std::vector<Csection_t> sections;
    std::vector<std::string> section_namelist;
    std::vector<CXML_node_t> nodes;
    std::vector<Cknowledge_document_t> knowledge_documents;
    std::vector<Cdisplay_t> displays;
    uint32_t start_position = 0;
    uint32_t counter = 0;
    int32_t direction = 0;
    std::string primary_key;
    bool order = false;
    int32_t sorting_key_type = 0;
    bool flag = false;
    CXML_node_t pivot_node;
    uint32_t minDF = 0;
    uint32_t maxDF = 0;
    std::string delimiter;
    std::string target_section;
    std::string schema_text;
    std::string userarea_text;
    uint32_t top_document_no = 0;
    std::vector<std::string> table_namelist;
    int32_t space_operator = 0;
    std::string query;
    int32_t term_expansion = 0;
    int32_t remove_chars_word = 0;
    std::vector<int32_t> thesaurus_levels;
    std::string extended_query;
    std::vector<Csection_t> stopwords;
    std::vector<Csection_t> terms;
    uint32_t estimated_total_df = 0;
    Cintegrate_retrieve_t integrate;
    uint32_t set_id = 0;
    uint32_t total_df = 0;
    std::vector<Cdocument_group_t> document_groups;
    std::vector<std::string> return_values;
    int32_t method = 0;
    float similarity_value = 0;
    int64_t service_time = 0;
    int32_t server_type = 0;
    std::string server_version;
    std::string db_description;
    std::string db_name;
    std::string element_name;
    std::string attribute_name;
    std::string system_section_name;
    int32_t errcode = 0;
    std::string errmsg;
    std::string DQSI_text;
    std::vector<uint32_t> group_counts;
    std::vector<uint32_t> set_id_lists;
    std::vector<std::string> selection_list;
    std::vector<std::string> join_condition_list;
    std::vector<std::string> section_namelist2;
    std::vector<std::string> section_namelist3;
    std::vector<std::string> groupby_section_namelist;
    std::vector<std::string> orderby_section_namelist;
    std::vector<bool> ordering_typelist;
    bool distinct = false;
    int32_t query_type = 0;
    std::string result_table_name;
    int32_t sequence_type = 0;
    std::vector<Csequence_group_t> sequence_groups;
    std::vector<Ckeyword_weight_t> user_keyword_weight_list;
};
