// Contents of every request and answer: for each Process name, the elements
// written (names and order, read off the assembled text) and the members
// that survive the trip (the parsed record equals a default record with
// exactly those members taken from the sent one).
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/full_record.h"
#include "protocol/Message.h"
#include "support/message_util.h"

namespace {

using C = Cparameter_t;
using full_record::Full;

// ---- what each written element carries ----------------------------------

using Copy = void (*)(C&, const C&);
struct Carried {
    Copy copy;
    bool list;  // written once per entry
};

#define MEMBER(m) [](C& d, const C& s) { d.m = s.m; }
const std::map<std::string, Carried>& Elements() {
    static const std::map<std::string, Carried> table = {
        {"Schema_Info", {MEMBER(schemas), true}},
        {"Document", {MEMBER(documents), true}},
        {"Section_NameList", {MEMBER(section_namelist), true}},
        {"XMLNode", {MEMBER(nodes), true}},
        {"Knowledge_Document", {MEMBER(knowledge_documents), true}},
        {"KEYWORD_WEIGHT", {MEMBER(user_keyword_weight_list), true}},
        {"Start_Position", {MEMBER(start_position), false}},
        {"Counter", {MEMBER(counter), false}},
        {"Direction", {MEMBER(direction), false}},
        {"Primary_Key", {MEMBER(primary_key), false}},
        {"Order", {MEMBER(order), false}},
        {"Sorting_Key_Type", {MEMBER(sorting_key_type), false}},
        {"Flag", {MEMBER(flag), false}},
        {"XML_Pivot_Node", {MEMBER(pivot_node), false}},
        {"MinDF", {MEMBER(minDF), false}},
        {"MaxDF", {MEMBER(maxDF), false}},
        {"Display", {MEMBER(displays), true}},
        {"delimiter", {MEMBER(delimiter), false}},
        {"Target_Section", {MEMBER(target_section), false}},
        {"SCHEMA_TEXT", {MEMBER(schema_text), false}},
        {"Top_Document_No", {MEMBER(top_document_no), false}},
        {"Table_Name", {MEMBER(table_namelist), true}},
        {"Space_Operator", {MEMBER(space_operator), false}},
        {"Query", {MEMBER(query), false}},
        {"Term_Expansion", {MEMBER(term_expansion), false}},
        {"Thesaurus_Level", {MEMBER(thesaurus_levels), true}},
        {"Remove_Chars_Word", {MEMBER(remove_chars_word), false}},
        {"Extended_Query", {MEMBER(extended_query), false}},
        {"Stopword", {MEMBER(stopwords), true}},
        {"Estimated_Total_Df", {MEMBER(estimated_total_df), false}},
        {"Integrate", {MEMBER(integrate), false}},
        {"Term", {MEMBER(terms), true}},
        {"Set_ID", {MEMBER(set_id), false}},
        {"Set_Id", {MEMBER(set_id), false}},
        {"Set_ID_Lists", {MEMBER(set_id_lists), true}},
        {"Total_Df", {MEMBER(total_df), false}},
        {"Document_Group", {MEMBER(document_groups), true}},
        {"Method", {MEMBER(method), false}},
        {"Similarity_Value", {MEMBER(similarity_value), false}},
        {"Service_Time", {MEMBER(service_time), false}},
        {"Server_Type", {MEMBER(server_type), false}},
        {"Server_Version", {MEMBER(server_version), false}},
        {"DB_Description", {MEMBER(db_description), false}},
        {"DB_Name", {MEMBER(db_name), false}},
        {"User_Area_Text", {MEMBER(userarea_text), false}},
        {"Return_Value", {MEMBER(return_values), true}},
        {"Element_Name", {MEMBER(element_name), false}},
        {"Attribute_Name", {MEMBER(attribute_name), false}},
        {"System_Section_Name", {MEMBER(system_section_name), false}},
        {"Errcode", {MEMBER(errcode), false}},
        {"Errmsg", {MEMBER(errmsg), false}},
        {"DQSI_text", {MEMBER(DQSI_text), false}},
        {"Group_Count", {MEMBER(group_counts), true}},
        {"Query_Type", {MEMBER(query_type), false}},
        {"Result_Table_Name", {MEMBER(result_table_name), false}},
        {"Distinct", {MEMBER(distinct), false}},
        {"Sequence_Group", {MEMBER(sequence_groups), true}},
        {"Sequence_Type", {MEMBER(sequence_type), false}},
        // Rows that carry only the first entry of a list.
        {"Document#first", {[](C& d, const C& s) { d.documents = {s.documents.front()}; }, false}},
        {"Schema_Info#first", {[](C& d, const C& s) { d.schemas = {s.schemas.front()}; }, false}},
    };
    return table;
}
#undef MEMBER

struct Row {
    std::vector<std::string> names;
    std::vector<std::string> elements;
};

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {{"CHECK_STATUS", "GET_MAPINFO", "SAVE_USER_LOG_RESPONSE"}, {}},
        {{"CHECK_DIRTY_SET"}, {"Set_ID"}},
        {{"GET_DB_INFO"}, {"Flag"}},
        {{"GET_META_INFO_QUERY", "GET_SET_INFO"}, {"Set_Id"}},
        {{"GET_HUMAN_NET_INFO"}, {"Set_ID", "Section_NameList"}},
        {{"GET_TOPIC_INFO"}, {"Method", "Set_ID", "Table_Name", "Target_Section", "Query", "Section_NameList"}},
        {{"RETRIEVE", "RETRIEVE_BULK_GROUPBY"},
         {"Table_Name", "Space_Operator", "Method", "Query", "Term_Expansion", "Thesaurus_Level", "Remove_Chars_Word",
          "Order", "KEYWORD_WEIGHT", "Integrate", "Display"}},
        {{"RETRIEVE_SIMILAR_DOCUMENTS"},
         {"Query", "Method", "Table_Name", "Document", "KEYWORD_WEIGHT", "Section_NameList", "Similarity_Value",
          "Set_ID"}},
        {{"RETRIEVE_IN_RESULT"}, {"Set_ID", "Query", "Method", "Thesaurus_Level", "Integrate"}},
        {{"MULTIPLE_RETRIEVE"},
         {"Table_Name", "Group_Count", "Space_Operator", "Method", "Query", "Term_Expansion", "Thesaurus_Level",
          "Remove_Chars_Word", "Order"}},
        {{"MULTIPLE_RETRIEVE_IN_RESULT"}, {"Query", "Set_ID_Lists", "Thesaurus_Level"}},
        {{"GET_DOCUMENTS_FROM_RESULT", "GET_BULK_DOCUMENTS_FROM_RESULT"},
         {"Display", "Set_ID", "Flag", "Start_Position", "Counter", "Section_NameList"}},
        {{"GET_DOCUMENTS_WITH_IDS"}, {"Display", "Set_ID", "Flag", "Document", "Section_NameList"}},
        {{"GET_DOCUMENTS_WITH_PRIMARY_KEY"}, {"Direction", "Primary_Key", "Counter", "Table_Name", "Section_NameList"}},
        {{"GET_DOCUMENT_ID_WITH_DOCUMENT"}, {"Document#first", "Table_Name"}},
        {{"SORT_BY_SECTION"}, {"Set_ID", "Section_NameList", "Order", "Sorting_Key_Type"}},
        {{"BROWSE_ALL_DOCUMENTS"}, {"Table_Name", "Order"}},
        {{"CALCULATE"}, {"Query", "Table_Name", "Section_NameList"}},
        {{"GET_CATEGORY"},
         {"Table_Name", "Section_NameList", "Query", "MinDF", "MaxDF", "Target_Section", "delimiter",
          "Top_Document_No"}},
        {{"GET_MAX_SECTION_VALUE_LIST"}, {"Set_ID", "Target_Section", "Counter", "Section_NameList"}},
        {{"RETRIEVE_DOCUMENTS_WITH_FOREIGN_KEY"},
         {"Document", "Section_NameList", "Table_Name", "Target_Section", "Order"}},
        {{"GET_XML_NODES_FROM_RESULT"},
         {"Display", "Set_ID", "Start_Position", "Counter", "Flag", "Element_Name", "Attribute_Name",
          "System_Section_Name", "Section_NameList"}},
        {{"GET_XML_NODES_WITH_IDS"},
         {"Display", "Set_ID", "Flag", "Element_Name", "Attribute_Name", "System_Section_Name", "XMLNode",
          "Section_NameList"}},
        {{"GET_XML_NODES_INFO"},
         {"Display", "Set_ID", "Direction", "XML_Pivot_Node", "Counter", "Flag", "Element_Name", "Attribute_Name",
          "System_Section_Name", "Section_NameList"}},
        {{"GET_XML_TREE"}, {"Element_Name", "Attribute_Name", "System_Section_Name", "XML_Pivot_Node"}},
        {{"APPEND_DOCUMENT", "UPDATE_DOCUMENT", "DELETE_DOCUMENT"}, {"Document"}},
        {{"APPEND_XML_NODE", "MOVE_XML_NODE"}, {"XMLNode", "XML_Pivot_Node", "Direction"}},
        {{"UPDATE_XML_NODE", "DELETE_XML_NODE"}, {"XMLNode"}},
        {{"REPRODUCE_XML_NODE"}, {"XMLNode", "Element_Name", "Attribute_Name", "System_Section_Name", "Method"}},
        {{"PROCESS_DATABASE_SCHEMA"}, {"SCHEMA_TEXT"}},
        {{"GET_REALTIME_KEYWORD", "GET_TOP_KEYWORD"}, {"Counter"}},
        {{"REVO_RETRIEVE"}, {"Query"}},
        {{"REVO_GET_DOCUMENTS_FROM_RESULT"},
         {"Set_ID", "Total_Df", "Start_Position", "Counter", "Result_Table_Name", "Query_Type", "Distinct",
          "Section_NameList"}},
        {{"DO_SEQUENCE"}, {"Sequence_Type", "Flag", "Sequence_Group"}},
        {{"SAVE_USER_LOG"}, {"User_Area_Text"}},
        {{"PROCESS_MAP"}, {"DQSI_text"}},

        {{"ERROR"}, {"Errcode", "Errmsg"}},
        {{"CHECK_STATUS_RESPONSE"}, {"Flag", "Server_Type", "Server_Version", "DB_Description", "Service_Time"}},
        {{"CHECK_DIRTY_SET_RESPONSE"}, {"Flag"}},
        {{"GET_DB_INFO_RESPONSE"},
         {"Schema_Info", "Server_Type", "User_Area_Text", "DB_Name", "DB_Description", "Service_Time"}},
        {{"GET_META_INFO_QUERY_RESPONSE"},
         {"Query", "Extended_Query", "Stopword", "Term", "Table_Name", "Space_Operator", "Method", "Service_Time"}},
        {{"GET_SET_INFO_RESPONSE"},
         {"Query", "Extended_Query", "Stopword", "Term", "Table_Name", "Space_Operator", "Method", "Total_Df",
          "Estimated_Total_Df", "Service_Time"}},
        {{"GET_HUMAN_NET_INFO_RESPONSE"}, {"Set_ID", "Document", "Service_Time"}},
        {{"GET_TOPIC_INFO_RESPONSE"}, {"Knowledge_Document", "Service_Time"}},
        {{"RETRIEVE_RESPONSE", "RETRIEVE_BULK_GROUPBY_RESPONSE"},
         {"Set_ID", "Total_Df", "Estimated_Total_Df", "Extended_Query", "Document_Group", "Service_Time"}},
        {{"RETRIEVE_IN_RESULT_RESPONSE"},
         {"Set_ID", "Total_Df", "Estimated_Total_Df", "Document_Group", "Service_Time"}},
        {{"RETRIEVE_SIMILAR_DOCUMENTS_RESPONSE", "SORT_BY_SECTION_RESPONSE", "BROWSE_ALL_DOCUMENTS_RESPONSE"},
         {"Set_ID", "Total_Df", "Estimated_Total_Df", "Service_Time"}},
        {{"MULTIPLE_RETRIEVE_RESPONSE", "MULTIPLE_RETRIEVE_IN_RESULT_RESPONSE"},
         {"Total_Df", "Estimated_Total_Df", "Document_Group", "Service_Time"}},
        {{"GET_DOCUMENTS_FROM_RESULT_RESPONSE", "GET_BULK_DOCUMENTS_FROM_RESULT_RESPONSE",
          "GET_DOCUMENTS_WITH_IDS_RESPONSE", "GET_DOCUMENTS_WITH_PRIMARY_KEY_RESPONSE",
          "GET_DOCUMENT_ID_WITH_DOCUMENT_RESPONSE"},
         {"Set_ID", "Document", "Service_Time"}},
        {{"GET_MAX_SECTION_VALUE_LIST_RESPONSE", "APPEND_DOCUMENT_RESPONSE", "UPDATE_DOCUMENT_RESPONSE",
          "REVO_GET_DOCUMENTS_FROM_RESULT_RESPONSE"},
         {"Document", "Service_Time"}},
        {{"GET_XML_NODES_FROM_RESULT_RESPONSE", "GET_XML_NODES_WITH_IDS_RESPONSE"},
         {"Set_ID", "XMLNode", "Service_Time"}},
        {{"GET_XML_TREE_RESPONSE", "GET_XML_NODES_INFO_RESPONSE", "APPEND_XML_NODE_RESPONSE",
          "UPDATE_XML_NODE_RESPONSE", "REPRODUCE_XML_NODE_RESPONSE"},
         {"XMLNode", "Service_Time"}},
        {{"GET_CATEGORY_RESPONSE"}, {"Set_ID", "Total_Df", "Knowledge_Document", "Service_Time"}},
        {{"RETRIEVE_DOCUMENTS_WITH_FOREIGN_KEY_RESPONSE"}, {"Set_ID", "Total_Df", "Service_Time"}},
        {{"CALCULATE_RESPONSE", "GET_REALTIME_KEYWORD_RESPONSE", "GET_TOP_KEYWORD_RESPONSE"},
         {"Return_Value", "Service_Time"}},
        {{"DELETE_XML_NODE_RESPONSE"}, {"Total_Df", "Service_Time"}},
        {{"DELETE_DOCUMENT_RESPONSE", "MOVE_XML_NODE_RESPONSE", "PROCESS_DATABASE_SCHEMA_RESPONSE", "SAVE_LOG_RESPONSE",
          "PROCESSMAP_RESPONSE"},
         {"Service_Time"}},
        {{"REVO_RETRIEVE_RESPONSE"},
         {"Set_ID", "Total_Df", "Service_Time", "Query_Type", "Result_Table_Name", "Distinct", "Table_Name",
          "Section_NameList", "Schema_Info#first"}},
        {{"DO_SEQUENCE_RESPONSE"}, {"Sequence_Group", "Service_Time"}},
        {{"GET_MAPINFO_RESPONSE"}, {"DQSI_text", "Service_Time"}},
    };
    return rows;
}

// Names of the elements directly inside <Object>, in order.
std::vector<std::string> TopLevelNames(const std::string& text) {
    std::vector<std::string> names;
    const size_t begin = text.find("<Object>") + 8;
    const size_t end = text.rfind("</Object>");
    int depth = 0;
    for (size_t i = begin; i < end;) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        const size_t close = text.find('>', i);
        if (text[i + 1] == '/') {
            --depth;
        } else {
            if (depth == 0) {
                names.push_back(text.substr(i + 1, close - i - 1));
            }
            ++depth;
        }
        i = close + 1;
    }
    return names;
}

TEST(MessageContents, EveryNameCarriesItsElementsInOrder) {
    const C full = Full();
    size_t names = 0;
    for (const Row& row : Rows()) {
        std::vector<std::string> expected_names;
        C expected;
        for (const std::string& element : row.elements) {
            const Carried& carried = Elements().at(element);
            carried.copy(expected, full);
            const std::string written = element.substr(0, element.find('#'));
            expected_names.insert(expected_names.end(), carried.list ? 2 : 1, written);
        }
        for (const std::string& name : row.names) {
            SCOPED_TRACE(name);
            ++names;
            const std::string text = AssembleText(name, full);
            EXPECT_EQ(TopLevelNames(text), expected_names);
            Message m;
            BeginCapture();
            ASSERT_EQ(m.ParseMessage(text.c_str(), "XML_BUFFER"), 0);
            EndCapture();  // keyword weights echo their section names
            EXPECT_EQ(m.body.process, name);
            Cparameter_t parsed;
            ASSERT_EQ(m.GetParameter(parsed), 0);
            EXPECT_TRUE(parsed == expected);
        }
    }
    EXPECT_EQ(names, 45u + 47u);  // the requests, the answers and the three kept answer names
}

TEST(MessageContents, RevoSchemaOnlyForASchemaView) {
    C record = Full();
    record.query_type = 1;
    std::vector<std::string> names = TopLevelNames(AssembleText("REVO_RETRIEVE_RESPONSE", record));
    EXPECT_EQ(std::count(names.begin(), names.end(), "Schema_Info"), 0);
    record.query_type = 4;
    record.schemas.clear();
    names = TopLevelNames(AssembleText("REVO_RETRIEVE_RESPONSE", record));
    EXPECT_EQ(std::count(names.begin(), names.end(), "Schema_Info"), 0);
}

TEST(MessageContents, DocumentIdRequestWithoutADocumentWritesNone) {
    C record = Full();
    record.documents.clear();
    EXPECT_EQ(TopLevelNames(AssembleText("GET_DOCUMENT_ID_WITH_DOCUMENT", record)),
              (std::vector<std::string>{"Table_Name", "Table_Name"}));
}

TEST(MessageContents, EmptyValuesAreStillWritten) {
    EXPECT_EQ(TopLevelNames(AssembleText("RETRIEVE", C{})),
              (std::vector<std::string>{"Space_Operator", "Method", "Query", "Term_Expansion", "Remove_Chars_Word",
                                        "Order", "Integrate"}));
}

TEST(MessageContents, UnknownNamesGoOutWithAnEmptyObject) {
    for (const char* name : {"retrieve", "NO_SUCH_REQUEST", ""}) {
        SCOPED_TRACE(name);
        Message m;
        m.body.process = name;
        BeginCapture();
        EXPECT_EQ(m.AssembleObjectRecursion(Full()), 1);
        EXPECT_EQ(EndCapture(), "Unknown Process Request\n");
        EXPECT_EQ(m.out, "");
        EXPECT_NE(AssembleText(name, Full()).find("<Object></Object>"), std::string::npos);
    }
}

}  // namespace
