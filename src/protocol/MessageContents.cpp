// Contents of each request and answer: the elements written for a Process
// name, in order. Each element is given by its written name (a list element
// is written once per entry, none for an empty list; every other element
// once, whatever its value). Names are compared exactly, letter case
// included.
#include <cstdio>
#include <unordered_map>

#include "ElementCodec.h"

namespace {

using protocol_codec::Child;
using C = Cparameter_t;
using Writer = void (*)(Message&, std::string_view, const C&);

// One table line: process names that share the same contents, and those contents in writing order.
// buildContents turns it into one map entry per name, so a new process name needs either a place
// in a fitting row or a row of its own.
struct Row {
    // A name belongs in one row of a table only. buildContents inserts with emplace, so on a
    // repeat the row that comes first wins and the later one has no effect.
    std::vector<const char*> names;
    // Looked up by exact spelling among the top-level elements and the two restricted forms below.
    // An empty list is valid and differs from a missing row: GET_DB_INFO in the log form gives an
    // empty Object and result 0, while a name without a row gives result 1.
    std::vector<const char*> elements;
};

// Elements that only some rows write in a restricted form.
constexpr const char* kFirstDocument = "Document:first";
// Like the string above, this is a lookup key and not an element name that goes out. buildContents
// binds both to writers of their own, which ignore the name they are handed and leave the output
// to printDocument or printSchemaInfo.
constexpr const char* kRevoSchema = "Schema_Info:view";

// Rows for every form but the log's. Peers see the order within an element list, since
// AssembleObjectRecursion writes in that order; the order of the rows themselves does not matter,
// because they end up in a hash map.
const std::vector<Row>& rows() {
    // Both "Set_Id" and "Set_ID" occur here and are different keys to the lookup in buildContents.
    // Changing the spelling in a row therefore needs an element known under exactly that spelling,
    // or building the map throws.
    static const std::vector<Row> table = {
        // Requests.
        {{"CHECK_STATUS", "GET_MAPINFO"}, {}},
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
        {{"GET_DOCUMENT_ID_WITH_DOCUMENT"}, {kFirstDocument, "Table_Name"}},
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

        // Answers.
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
          "Section_NameList", kRevoSchema}},
        {{"DO_SEQUENCE_RESPONSE"}, {"Sequence_Group", "Service_Time"}},
        // Answer names no server of this system sends, kept for old peers.
        {{"SAVE_USER_LOG_RESPONSE"}, {}},
        {{"GET_MAPINFO_RESPONSE"}, {"DQSI_text", "Service_Time"}},
    };
    // The strings are literals, so the views that the steps take of them stay valid independently
    // of the vectors in this table.
    return table;
}

// The log form's rows: fewer names, shorter lists (its reader knows fewer
// elements), and "PROCESSMAP_RESPONSE" as the one answer to PROCESS_MAP.
const std::vector<Row>& logRows() {
    // A row here replaces the protocol row of the same name, with no fallback to it. RETRIEVE, for
    // instance, writes 8 elements here against 11 there, without Thesaurus_Level, KEYWORD_WEIGHT
    // and Display. GET_TOPIC_INFO has no row here, so assembling it in the log form reports an
    // unknown process.
    static const std::vector<Row> table = {
        // Requests.
        {{"ERROR"}, {"Errcode", "Errmsg"}},
        {{"CHECK_STATUS", "GET_DB_INFO", "GET_MAPINFO"}, {}},
        {{"GET_META_INFO_QUERY", "GET_SET_INFO"}, {"Set_Id"}},
        {{"RETRIEVE"},
         {"Table_Name", "Space_Operator", "Method", "Query", "Term_Expansion", "Remove_Chars_Word", "Order",
          "Integrate"}},
        {{"MULTIPLE_RETRIEVE"},
         {"Table_Name", "Group_Count", "Space_Operator", "Method", "Query", "Term_Expansion", "Remove_Chars_Word",
          "Order"}},
        {{"RETRIEVE_SIMILAR_DOCUMENTS"}, {"Table_Name", "Document", "Section_NameList", "Similarity_Value", "Set_ID"}},
        {{"RETRIEVE_IN_RESULT"}, {"Set_ID", "Query", "Term_Expansion", "Remove_Chars_Word"}},
        {{"GET_DOCUMENTS_FROM_RESULT"}, {"Display", "Set_ID", "Start_Position", "Counter", "Section_NameList"}},
        {{"GET_XML_NODES_FROM_RESULT"}, {"Display", "Set_ID", "Start_Position", "Counter", "Flag", "Section_NameList"}},
        {{"GET_DOCUMENTS_WITH_IDS"}, {"Display", "Set_ID", "Document", "Section_NameList"}},
        {{"GET_XML_NODES_WITH_IDS"}, {"Display", "Set_ID", "Flag", "XMLNode", "Section_NameList"}},
        {{"GET_XML_TREE"}, {"XML_Pivot_Node"}},
        {{"GET_DOCUMENTS_WITH_PRIMARY_KEY"}, {"Direction", "Primary_Key", "Counter", "Table_Name", "Section_NameList"}},
        {{"GET_DOCUMENT_ID_WITH_DOCUMENT"}, {kFirstDocument}},
        {{"SORT_BY_SECTION"}, {"Set_ID", "Section_NameList", "Order", "Sorting_Key_Type"}},
        {{"BROWSE_ALL_DOCUMENTS"}, {"Table_Name"}},
        {{"CALCULATE"}, {"Query", "Table_Name", "Section_NameList"}},
        {{"APPEND_DOCUMENT", "UPDATE_DOCUMENT", "DELETE_DOCUMENT"}, {"Document"}},
        {{"APPEND_XML_NODE", "MOVE_XML_NODE"}, {"XMLNode", "XML_Pivot_Node", "Direction"}},
        {{"UPDATE_XML_NODE", "DELETE_XML_NODE"}, {"XMLNode"}},
        {{"GET_XML_NODES_INFO"}, {"Direction", "XML_Pivot_Node", "Counter"}},
        {{"RETRIEVE_DOCUMENTS_WITH_FOREIGN_KEY"},
         {"Document", "Section_NameList", "Table_Name", "Target_Section", "Order"}},
        {{"GET_CATEGORY"},
         {"Table_Name", "Section_NameList", "Query", "MinDF", "MaxDF", "Target_Section", "delimiter",
          "Top_Document_No"}},
        {{"PROCESS_DATABASE_SCHEMA"}, {"SCHEMA_TEXT"}},
        {{"PROCESS_MAP"}, {"DQSI_text"}},

        // Answers.
        {{"CHECK_STATUS_RESPONSE"}, {"Flag", "Server_Type", "Server_Version", "DB_Description", "Service_Time"}},
        {{"GET_DB_INFO_RESPONSE"}, {"Schema_Info", "User_Area_Text", "Service_Time"}},
        {{"GET_META_INFO_QUERY_RESPONSE"},
         {"Query", "Extended_Query", "Stopword", "Term", "Table_Name", "Space_Operator", "Method", "Service_Time"}},
        {{"GET_SET_INFO_RESPONSE"},
         {"Query", "Extended_Query", "Stopword", "Term", "Table_Name", "Space_Operator", "Method", "Estimated_Total_Df",
          "Service_Time"}},
        {{"RETRIEVE_RESPONSE"}, {"Set_ID", "Total_Df", "Estimated_Total_Df", "Document_Group", "Service_Time"}},
        {{"MULTIPLE_RETRIEVE_RESPONSE"}, {"Total_Df", "Estimated_Total_Df", "Document_Group", "Service_Time"}},
        {{"RETRIEVE_IN_RESULT_RESPONSE"}, {"Set_ID", "Total_Df", "Estimated_Total_Df", "Service_Time"}},
        {{"RETRIEVE_SIMILAR_DOCUMENTS_RESPONSE", "SORT_BY_SECTION_RESPONSE", "BROWSE_ALL_DOCUMENTS_RESPONSE",
          "RETRIEVE_DOCUMENTS_WITH_FOREIGN_KEY_RESPONSE"},
         {"Set_ID", "Total_Df", "Service_Time"}},
        {{"GET_CATEGORY_RESPONSE"}, {"Set_ID", "Total_Df", "Knowledge_Document", "Service_Time"}},
        {{"GET_DOCUMENTS_FROM_RESULT_RESPONSE", "GET_DOCUMENTS_WITH_IDS_RESPONSE",
          "GET_DOCUMENTS_WITH_PRIMARY_KEY_RESPONSE", "APPEND_DOCUMENT_RESPONSE"},
         {"Document", "Service_Time"}},
        {{"GET_DOCUMENT_ID_WITH_DOCUMENT_RESPONSE"}, {kFirstDocument, "Service_Time"}},
        {{"GET_XML_NODES_FROM_RESULT_RESPONSE", "GET_XML_NODES_WITH_IDS_RESPONSE", "GET_XML_TREE_RESPONSE",
          "APPEND_XML_NODE_RESPONSE", "GET_XML_NODES_INFO_RESPONSE"},
         {"XMLNode", "Service_Time"}},
        {{"CALCULATE_RESPONSE"}, {"Return_Value", "Service_Time"}},
        {{"UPDATE_DOCUMENT_RESPONSE", "UPDATE_XML_NODE_RESPONSE", "DELETE_DOCUMENT_RESPONSE",
          "DELETE_XML_NODE_RESPONSE", "MOVE_XML_NODE_RESPONSE", "PROCESS_DATABASE_SCHEMA_RESPONSE",
          "PROCESSMAP_RESPONSE"},
         {"Service_Time"}},
        {{"GET_MAPINFO_RESPONSE"}, {"DQSI_text", "Service_Time"}},
    };
    // Returned by reference and read once, when logContents builds its map; after that, lookups go
    // to the map and not to these rows.
    return table;
}

// One element of a resolved row: the writer is found once, when the map is built, so assembling a
// message needs a single lookup, by process name, and then plain calls.
struct Step {
    // Passed to write as the element name. It is a view, so it must refer to text that outlives
    // the map; the literals of the tables do.
    std::string_view name;
    // A plain function pointer, so a writer can keep no state: all it works from is the Message,
    // the name and the record it is given. The lambdas in buildContents convert to it because they
    // capture nothing.
    Writer write;
};

using Contents = std::unordered_map<std::string, std::vector<Step>>;

// Process name -> the writers of its elements, in order.
Contents buildContents(const std::vector<Row>& rows) {
    // Needed only while building: the steps copy the function pointers out of it, and it is gone
    // when the function returns.
    std::unordered_map<std::string, Writer> by_name;
    // The ordinary elements come from the codec's own list, so an element must be listed there
    // before a row can name it.
    for (const Child<C>& e : protocol_codec::TopLevelElements()) {
        // Where the list holds the same name twice, emplace keeps the first writer.
        by_name.emplace(e.name, e.write);
    }
    // Writes the first document alone, however many the record holds: with three documents, the
    // plain "Document" element is for the whole list and this one for documents.front(). The check
    // is needed because front() on an empty vector is undefined; with no documents nothing is
    // written.
    by_name[kFirstDocument] = [](Message& m, std::string_view, const C& o) {
        if (!o.documents.empty()) {
            m.printDocument(o.documents.front());
        }
    };
    // The schema goes out only for query type 4, and then only the first one. With any other type,
    // or with no schemas, the element is left out altogether and the answer ends with the elements
    // before it.
    by_name[kRevoSchema] = [](Message& m, std::string_view, const C& o) {
        if (o.query_type == 4 && !o.schemas.empty()) {
            m.printSchemaInfo(o.schemas.front());
        }
    };
    // Keyed by an owned std::string, which lets AssembleObjectRecursion search with body.process
    // directly.
    Contents result;
    for (const Row& row : rows) {
        std::vector<Step> steps;
        for (const char* element : row.elements) {
            // at() throws std::out_of_range for an element no writer is known for, so a misspelled
            // name in any row stops the whole map from being built, not just the messages of that
            // row. With operator[] it would become a null pointer that is called much later.
            steps.push_back({element, by_name.at(element)});
        }
        for (const char* name : row.names) {
            // Each name gets its own copy of the steps. The row of UPDATE_XML_NODE and
            // DELETE_XML_NODE, for example, becomes two entries with one XMLNode step each.
            result.emplace(name, steps);
        }
    }
    return result;
}

// The map is built on the first call and shared afterwards. Initialization of a local static is
// thread-safe, and the map is const from then on, so concurrent lookups need no lock. If building
// throws, the static stays uninitialized and the next call tries again.
const Contents& protocolContents() {
    static const Contents protocol = buildContents(rows());
    return protocol;
}

// Kept apart from the protocol map because the same process name can have different contents in
// the two forms.
const Contents& logContents() {
    static const Contents log = buildContents(logRows());
    return log;
}

}  // namespace

namespace protocol_codec {

// Builds both maps ahead of time by calling their accessors and dropping the results. Calling it
// is optional: without it, the first message assembled in each form pays for the building, and a
// bad table entry throws there instead of here.
void PrepareWriter() {
    protocolContents();
    logContents();
}

}  // namespace protocol_codec

// Fills the Object element that AssembleMessage has already opened and closes afterwards. The
// contents depend on body.process, set by hand or left by an earlier parse, and not on which
// fields of the record are filled; an empty process name has no row and counts as unknown.
int Message::AssembleObjectRecursion(const Cparameter_t& record) {
    const Contents& map = form == MessageForm::Log ? logContents() : protocolContents();
    const auto found = map.find(body.process);
    if (found == map.end()) {
        // Nothing has been written at this point, so the message still comes out well-formed with
        // an empty Object. AssembleMessage passes the 1 on in the log form and returns 0
        // otherwise, which leaves this line on stdout as the only sign there.
        std::puts("Unknown Process Request");
        return 1;
    }
    // The writers run in row order on the same constant record, so one step cannot change what a
    // later one reads from it.
    for (const Step& step : found->second) {
        step.write(*this, step.name, record);
    }
    // Means that the process name was known. The writers return nothing, so elements that were
    // left out, such as a first document that does not exist, do not show in the result.
    return 0;
}
