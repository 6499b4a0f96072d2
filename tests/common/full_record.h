// A message record with every member away from its default (Korean and
// markup characters in the texts), for tests of the message codecs that
// compare what goes through them member by member. Header-only: for test
// executables that link the message protocol.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/ObjectClasses.h"

namespace full_record {

// The two offsets stand against a single length, so a codec that sizes one list from the other
// gives back a different section. The value wraps the name in double quotes behind markup
// characters: Sec("BODY") holds 값 <&> "BODY", which has to be escaped and restored exactly.
inline Csection_t Sec(const std::string& name) {
    Csection_t s;
    s.section_name = name;
    s.section_value = "값 <&> \"" + name + "\"";
    s.offset_list = {1, 7};
    s.length_list = {3};
    s.index_type = "INDEX_BY_MA";
    s.hanja = true;
    return s;
}

// Only the id varies, and it shows in both document_id and primary_key (Doc(2) has "PK-2"), so
// documents that change places are noticed.
inline Cdocument_t Doc(uint32_t id) {
    Cdocument_t d;
    d.document_id = id;
    d.table_id = -3;
    d.server_id = 7;
    // 1.5 is exact in binary, like the other fractions in this record, so tests can compare with
    // plain equality.
    d.weight = 1.5f;
    d.primary_key = "PK-" + std::to_string(id);
    d.sections = {Sec("TITLE"), Sec("BODY")};
    return d;
}

inline CXML_node_t Node(int16_t table) {
    CXML_node_t n;
    n.search_flag = true;
    n.table_id = table;
    n.primary_key = "node";
    n.sections = {Sec("ELEMENT")};
    // Filled by position. The numbers differ from one another, so two members exchanged by a codec
    // show up.
    n.system_section = {11, "title", -2, "ELEMENT", 3, 4, 5, 6, 7, "20240101000000"};
    return n;
}

inline Cschema_info_t Schema(const std::string& name) {
    Cschema_info_t h;
    h.volume_dir = "/vol";
    h.schema_name = name;
    h.alias = "alias";
    // 2^40 + 5 does not fit in 32 bits; cut to that width it would come back as 5.
    h.total_document_no = (uint64_t{1} << 40) + 5;
    h.schema_type = true;
    h.aux_flag = true;
    // The first count, 2^33, would become 0 in 32 bits, and the first id is negative to show a
    // lost sign.
    h.tables = {{"T1", "t1", -5, uint64_t{1} << 33}, {"T2", "t2", 6, 0}};
    h.basic_sections = {{"TITLE", "QCHAR(20)", "INDEX_BY_MA", "none", "제목", true, true, true, true}};
    Cvirtual_section_t v;
    v.virtual_section_name = "ALL";
    v.alias = "all";
    v.original_section_namelist = {"TITLE", "BODY"};
    v.index_type = "INDEX_BY_TOKEN";
    v.stemming = v.hanja = v.stopword = v.bigram = true;
    h.virtual_sections = {v};
    h.union_sections = {{"U", "u", {"A", "B"}}};
    h.primary_sections = {{"ID"}, {"NO"}};
    return h;
}

// Most of the plain integers are numbered from 21 to 35 in order of assignment (direction as -23),
// so a value that turns up in the wrong member tells where it came from. A member added to
// Cparameter_t needs a value here too, or a codec that drops it can go unnoticed.
inline Cparameter_t Full() {
    Cparameter_t p;
    p.schemas = {Schema("S1"), Schema("S2")};
    p.documents = {Doc(1), Doc(2)};
    p.sections = {Sec("TOP1"), Sec("TOP2")};
    p.section_namelist = {"TITLE", "BODY"};
    p.nodes = {Node(1), Node(2)};
    p.knowledge_documents = {{"knowledge one", 0.75f}, {"two", 0.25f}};
    // The second display has an empty name list beside a first one with two names, so a codec must
    // keep an empty list with its own entry.
    p.displays = {{"BODY", 2, "<b>", "</b>", 1, 200, {"TITLE", "BODY"}, 3, 80},
                  {"TITLE", 1, "[", "]", 0, 10, {}, 1, 5}};
    p.start_position = 21;
    p.counter = 22;
    p.direction = -23;
    p.primary_key = "key";
    p.order = true;
    p.sorting_key_type = 24;
    p.flag = true;
    // Table 9 sets the pivot apart from the nodes of tables 1 and 2 above.
    p.pivot_node = Node(9);
    p.minDF = 25;
    p.maxDF = 26;
    p.delimiter = ";";
    p.target_section = "TARGET";
    p.schema_text = "<DATABASESCHEMA/>";
    p.userarea_text = "user area";
    p.top_document_no = 27;
    p.table_namelist = {"T1", "T2"};
    p.space_operator = 28;
    p.query = "대한민국 & (seoul | \"busan\")";
    p.term_expansion = 29;
    p.remove_chars_word = 30;
    p.thesaurus_levels = {1, -2};
    p.extended_query = "extended";
    p.stopwords = {Sec("STOP1"), Sec("STOP2")};
    p.terms = {Sec("TERM1"), Sec("TERM2")};
    p.estimated_total_df = 31;
    p.integrate = {true, 2, {"A", "B"}, true, 3, 9, 4, {"C"}};
    p.set_id = 32;
    p.total_df = 33;
    // Its documents, 3 and 4, differ from the top-level 1 and 2, so nested documents that land in
    // the outer list are noticed.
    Cdocument_group_t g{5, 6, 7, "group", {Doc(3), Doc(4)}};
    p.document_groups = {g, g};
    p.return_values = {"r1", "r2"};
    p.method = 34;
    p.similarity_value = 0.125f;
    // Needs more than 32 bits.
    p.service_time = 1234567890123;
    p.server_type = 1;
    p.server_version = "3.1.30";
    p.db_description = "description";
    p.db_name = "db";
    p.element_name = "element";
    p.attribute_name = "attribute";
    p.system_section_name = "SYS.ORDER";
    p.errcode = -1102;
    p.errmsg = "Client Message Error";
    p.DQSI_text = "dqsi";
    p.group_counts = {10, 20};
    p.set_id_lists = {40, 41};
    p.selection_list = {"s1", "s2"};
    p.join_condition_list = {"j1", "j2"};
    p.section_namelist2 = {"n1", "n2"};
    p.section_namelist3 = {"m1", "m2"};
    p.groupby_section_namelist = {"g1", "g2"};
    p.orderby_section_namelist = {"o1", "o2"};
    p.ordering_typelist = {true, false};
    p.distinct = true;
    p.query_type = 4;
    p.result_table_name = "temp.1";
    p.sequence_type = 35;
    // The second group has a name but no sequences, and must survive as an empty group.
    p.sequence_groups = {{"T1", {{"SEQ1", 10}, {"SEQ2", 20}}}, {"T2", {}}};
    p.user_keyword_weight_list = {{"BODY", "kw", 2.5}, {"TITLE", "k2", 1234.5}};
    return p;
}

}  // namespace full_record
