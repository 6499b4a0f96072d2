// Element codec of the object classes and the top-level parameter reader.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "protocol/Message.h"
#include "share/base64.h"
#include "support/message_util.h"

namespace {

std::string B64(const std::string& s) {
    std::string out;
    ap_base64encode_string(out, s);
    return out;
}

// Text atoms written plainly, so that the element layout reads as it is.
std::string Plain(const std::function<void(Message&)>& print) {
    Message m;
    LogAnalyzer = true;
    print(m);
    LogAnalyzer = false;
    return m.out;
}

struct Parsed {
    int rc;
    Cparameter_t record;
    std::string printed;
};

Parsed ParseObject(const std::string& object) {
    Message m;
    BeginCapture();
    const int rc = m.ParseMessage(Wrap("RETRIEVE", object).c_str(), "XML_BUFFER");
    Parsed p{rc, m.parameter, EndCapture()};
    return p;
}

TEST(ElementLayout, ExactChildNamesAndOrder) {
    Csection_t s;
    s.section_name = "N";
    s.section_value = "V";
    s.offset_list = {1, 2};
    s.length_list = {3};
    s.index_type = "T";
    EXPECT_EQ(Plain([&](Message& m) { m.printSection(s, "Term"); }),
              "<Term><Section_Name>N</Section_Name><Section_Value>V</Section_Value>"
              "<Offset_List>1</Offset_List><Offset_List>2</Offset_List><Length_List>3</Length_List>"
              "<Index_Type>T</Index_Type><Hanja>FALSE</Hanja></Term>");

    Cdocument_t d;
    EXPECT_EQ(Plain([&](Message& m) { m.printDocument(d); }),
              "<Document><Document_Id>0</Document_Id><Table_Id>0</Table_Id><Server_Id>0</Server_Id>"
              "<Weight>0.00000000</Weight><Primary_Key></Primary_Key></Document>");

    Cdocument_group_t g;
    g.group_by_key = "K";
    EXPECT_EQ(Plain([&](Message& m) { m.printDocumentGroup(g); }),
              "<Document_Group><Set_Id>0</Set_Id><Df_Per_Group>0</Df_Per_Group><Group_By_Key>K</Group_By_Key>"
              "<Estimated_Df_Per_Group>0</Estimated_Df_Per_Group></Document_Group>");

    CXML_node_t x;
    EXPECT_EQ(Plain([&](Message& m) { m.printXMLPivotNode(x); }),
              "<XML_Pivot_Node><Search_Flag>FALSE</Search_Flag><Table_Id>0</Table_Id><Primary_Key></Primary_Key>"
              "<System_Section><Node_Id>0</Node_Id><Title></Title><Level>0</Level><Type></Type>"
              "<Parent_Node_Id>0</Parent_Node_Id><Left_Node_Id>0</Left_Node_Id><Right_Node_Id>0</Right_Node_Id>"
              "<First_Child_Node_Id>0</First_Child_Node_Id><Order>1</Order><Date></Date></System_Section>"
              "</XML_Pivot_Node>");

    Cknowledge_document_t k{"D", 0.5f};
    EXPECT_EQ(Plain([&](Message& m) { m.printKnowledgeDocument(k); }),
              "<Knowledge_Document><Knowledge_Data>D</Knowledge_Data><Weight>0.50000000</Weight></Knowledge_Document>");

    Ckeyword_weight_t w{"S", "K", 0.5};
    EXPECT_EQ(Plain([&](Message& m) { m.printKeywordWeight(w); }),
              "<KEYWORD_WEIGHT><SIMILAR_SECTION_NAME>S</SIMILAR_SECTION_NAME><SIMILAR_KEYWORD>K</SIMILAR_KEYWORD>"
              "<SIMILAR_WEIGHT>0.5</SIMILAR_WEIGHT></KEYWORD_WEIGHT>");

    Cdisplay_t p;
    p.query_section_list = {"Q"};
    EXPECT_EQ(Plain([&](Message& m) { m.printDisplay(p); }),
              "<Display><Section_Name></Section_Name><Highlight_Method>0</Highlight_Method><Start_Tag></Start_Tag>"
              "<End_Tag></End_Tag><Summary_Method>0</Summary_Method><Summary_Length>0</Summary_Length>"
              "<Statement_No>0</Statement_No><Statement_Length>0</Statement_Length>"
              "<Query_Section_List>Q</Query_Section_List></Display>");

    Cintegrate_retrieve_t i;
    i.section_namelist = {"A"};
    i.display_section_namelist = {"B"};
    EXPECT_EQ(Plain([&](Message& m) { m.printIntegrate(i); }),
              "<Integrate><Is_Used>FALSE</Is_Used><Sorting_Key_Type>-1</Sorting_Key_Type>"
              "<Section_NameList>A</Section_NameList><DisplaySection_NameList>B</DisplaySection_NameList>"
              "<Order>FALSE</Order><Group_Type>1</Group_Type><Counter>0</Counter>"
              "<Limited_Group_Counter>0</Limited_Group_Counter></Integrate>");

    Csequence_group_t q{"T", {{"S", 7}}};
    EXPECT_EQ(Plain([&](Message& m) { m.printSequenceGroup(q); }),
              "<Sequence_Group><TABLE_NAME>T</TABLE_NAME><Sequence><SEQUENCE_NAME>S</SEQUENCE_NAME>"
              "<SEQUENCE_VALUE>7</SEQUENCE_VALUE></Sequence></Sequence_Group>");

    Cschema_info_t h;
    h.tables.push_back({"T", "A", 1, 2});
    h.basic_sections.push_back({"B", "QINT", "I", "0", "BA", true, false, true, false});
    Cvirtual_section_t v;
    v.virtual_section_name = "V";
    v.original_section_namelist = {"O"};
    h.virtual_sections.push_back(v);
    h.union_sections.push_back({"U", "UA", {"M"}});
    h.primary_sections.push_back({"P"});
    EXPECT_EQ(Plain([&](Message& m) { m.printSchemaInfo(h); }),
              "<Schema_Info><Volume_Dir></Volume_Dir><Schema_Name></Schema_Name><Alias></Alias>"
              "<Schema_Type>FALSE</Schema_Type><Aux_Flag>FALSE</Aux_Flag><Total_Document_No>0</Total_Document_No>"
              "<Table_Info><Table_Name>T</Table_Name><Alias>A</Alias><Table_Id>1</Table_Id>"
              "<Document_No>2</Document_No></Table_Info>"
              "<Basic_Section><Section_Name>B</Section_Name><Data_Type>QINT</Data_Type><Index_Type>I</Index_Type>"
              "<Default_Value>0</Default_Value><Alias>BA</Alias><Stemming>TRUE</Stemming><Hanja>FALSE</Hanja>"
              "<Stopword>TRUE</Stopword><Bigram>FALSE</Bigram></Basic_Section>"
              "<Virtual_Section><Virtual_Section_Name>V</Virtual_Section_Name><Alias></Alias>"
              "<Original_Section_NameList>O</Original_Section_NameList><Index_Type></Index_Type>"
              "<Stemming>FALSE</Stemming><Hanja>FALSE</Hanja><Stopword>FALSE</Stopword><Bigram>FALSE</Bigram>"
              "</Virtual_Section>"
              "<Union_Section><Union_Section_Name>U</Union_Section_Name><Alias>UA</Alias>"
              "<Section_NameList>M</Section_NameList></Union_Section>"
              "<Primary_Section><Primary_Section_Name>P</Primary_Section_Name></Primary_Section></Schema_Info>");
}

TEST(ElementReader, AnyLetterCaseAndRepeatedChildren) {
    const Parsed p = ParseObject("<document><primary_key>" + B64("pk") + "</primary_key><PRIMARY_KEY>" + B64("later") +
                                 "</PRIMARY_KEY><Section><section_name>" + B64("a") +
                                 "</section_name><OFFSET_LIST>1</OFFSET_LIST><offset_list>2</offset_list>"
                                 "</Section><sEcTiOn><Section_Name>" +
                                 B64("b") + "</Section_Name></sEcTiOn></document>");
    ASSERT_EQ(p.rc, 0);
    ASSERT_EQ(p.record.documents.size(), 1u);
    const Cdocument_t& d = p.record.documents[0];
    EXPECT_EQ(d.primary_key, "later");
    ASSERT_EQ(d.sections.size(), 2u);
    EXPECT_EQ(d.sections[0].section_name, "a");
    EXPECT_EQ(d.sections[0].offset_list, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(d.sections[1].section_name, "b");
}

TEST(ElementReader, UnknownChildrenAreSkippedWithTheClassLine) {
    const Parsed p = ParseObject("<Document><Stopword><Section_Name>" + B64("x") +
                                 "</Section_Name></Stopword><Term/><Document_Id>9</Document_Id></Document>"
                                 "<Display><Colour>red</Colour></Display>");
    ASSERT_EQ(p.rc, 0);
    EXPECT_EQ(p.printed, "processDocumentError\nprocessDocumentError\nprocessDisplayError\n");
    ASSERT_EQ(p.record.documents.size(), 1u);
    EXPECT_TRUE(p.record.documents[0].sections.empty());
    EXPECT_EQ(p.record.documents[0].document_id, 9u);
}

TEST(ElementReader, SecondSystemSectionOverwritesOnlyWhatItCarries) {
    const Parsed p = ParseObject(
        "<XMLNode><System_Section><Node_Id>5</Node_Id><Level>2</Level></System_Section>"
        "<System_Section><Level>3</Level></System_Section></XMLNode>");
    ASSERT_EQ(p.rc, 0);
    ASSERT_EQ(p.record.nodes.size(), 1u);
    EXPECT_EQ(p.record.nodes[0].system_section.node_id, 5u);
    EXPECT_EQ(p.record.nodes[0].system_section.level, 3);
    EXPECT_EQ(p.record.nodes[0].system_section.order, 1);
}

TEST(ElementReader, SchemaStopsAtANonElementInsideATable) {
    const Parsed p =
        ParseObject("<Schema_Info><Schema_Name>" + B64("s") + "</Schema_Name><Table_Info><Table_Name>" + B64("t") +
                    "</Table_Name> <Alias>" + B64("a") + "</Alias></Table_Info><Basic_Section><Section_Name>" +
                    B64("b") + "</Section_Name></Basic_Section></Schema_Info>");
    ASSERT_EQ(p.rc, 0);  // the schema is kept, as far as it was read
    EXPECT_EQ(p.printed, "processTableInfoError\n");
    ASSERT_EQ(p.record.schemas.size(), 1u);
    EXPECT_EQ(p.record.schemas[0].schema_name, "s");
    EXPECT_TRUE(p.record.schemas[0].tables.empty());
    EXPECT_TRUE(p.record.schemas[0].basic_sections.empty());
}

TEST(ElementReader, KeywordWeightInAnyOrderEchoesTheSection) {
    const Parsed p = ParseObject("<KEYWORD_WEIGHT><SIMILAR_WEIGHT>2.5</SIMILAR_WEIGHT><SIMILAR_KEYWORD>" + B64("kw") +
                                 "</SIMILAR_KEYWORD><SIMILAR_SECTION_NAME>" + B64("BODY") +
                                 "</SIMILAR_SECTION_NAME></KEYWORD_WEIGHT>");
    ASSERT_EQ(p.rc, 0);
    EXPECT_EQ(p.printed, "=====> CHECK_POINT : BODY\n");
    ASSERT_EQ(p.record.user_keyword_weight_list.size(), 1u);
    EXPECT_EQ(p.record.user_keyword_weight_list[0], (Ckeyword_weight_t{"BODY", "kw", 2.5}));
}

TEST(ElementReader, LimitedGroupCounterAndTheClientsThatSkipIt) {
    const std::string object =
        "<Integrate><Limited_Group_Counter>7</Limited_Group_Counter><Group_Type>4</Group_Type>"
        "</Integrate>";
    const Parsed known = ParseObject(object);
    EXPECT_EQ(known.record.integrate.limited_group_counter, 7u);
    EXPECT_EQ(known.record.integrate.group_type, 4);
    EXPECT_EQ(known.record.integrate.counter, 0u);  // no Counter child: default

    IntegrateReaderSkipsLimitedGroupCounter = true;
    const Parsed skipped = ParseObject(object);
    IntegrateReaderSkipsLimitedGroupCounter = false;
    EXPECT_EQ(skipped.printed, "processIntegrateError\n");
    EXPECT_EQ(skipped.record.integrate.limited_group_counter, 0u);
    EXPECT_EQ(skipped.record.integrate.group_type, 4);
}

TEST(ElementReader, SectionListsTravelUnpairedAndTheHighlightStaysBehind) {
    Cparameter_t sent;
    Cdocument_t d;
    Csection_t s;
    s.section_name = "BODY";
    s.section_value = "hello world";
    s.offset_list = {0, 2, 4};
    s.length_list = {1};
    s.hl_section_value = "<b>h</b>ello";
    d.sections.push_back(s);
    sent.documents.push_back(d);
    const std::string text = AssembleText("APPEND_DOCUMENT", sent);
    EXPECT_EQ(text.find("hl"), std::string::npos);
    Message m;
    ASSERT_EQ(m.ParseMessage(text.c_str(), "XML_BUFFER"), 0);
    const Csection_t& got = m.parameter.documents.at(0).sections.at(0);
    EXPECT_EQ(got.offset_list, (std::vector<uint32_t>{0, 2, 4}));
    EXPECT_EQ(got.length_list, (std::vector<uint32_t>{1}));
    EXPECT_EQ(got.section_value, "hello world");
    EXPECT_EQ(got.hl_section_value, "");
}

TEST(TopLevelReader, RepeatedAndAlternativeSpellings) {
    const Parsed p = ParseObject(
        "<Set_ID>1</Set_ID><Set_Id>2</Set_Id><set_id>3</set_id>"
        "<Table_Name>" +
        B64("a") + "</Table_Name><Table_Name>" + B64("b") + "</Table_Name><Table_Name>" + B64("c") +
        "</Table_Name><Group_Count>-1</Group_Count><Section>"
        "<Section_Name>" +
        B64("top") + "</Section_Name></Section>");
    ASSERT_EQ(p.rc, 0);
    EXPECT_EQ(p.record.set_id, 3u);
    EXPECT_EQ(p.record.table_namelist, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(p.record.group_counts, (std::vector<uint32_t>{4294967295u}));
    ASSERT_EQ(p.record.sections.size(), 1u);
    EXPECT_EQ(p.record.sections[0].section_name, "top");
}

TEST(TopLevelReader, PivotNodeGivenTwiceAccumulates) {
    const Parsed p = ParseObject(
        "<XML_Pivot_Node><Table_Id>1</Table_Id><Section><Section_Name>" + B64("a") +
        "</Section_Name></Section><System_Section><Node_Id>4</Node_Id></System_Section></XML_Pivot_Node>"
        "<XML_Pivot_Node><Table_Id>2</Table_Id><Section><Section_Name>" +
        B64("b") + "</Section_Name></Section><System_Section><Level>6</Level></System_Section></XML_Pivot_Node>");
    ASSERT_EQ(p.rc, 0);
    EXPECT_EQ(p.record.pivot_node.table_id, 2);
    ASSERT_EQ(p.record.pivot_node.sections.size(), 2u);
    EXPECT_EQ(p.record.pivot_node.system_section.node_id, 4u);
    EXPECT_EQ(p.record.pivot_node.system_section.level, 6);
}

TEST(TopLevelReader, UnknownElementIsIgnored) {
    const Parsed p = ParseObject("<Colour>red</Colour><Method>3</Method>");
    EXPECT_EQ(p.rc, 0);
    EXPECT_EQ(p.printed, "processParameterError : COLOUR\n");
    EXPECT_EQ(p.record.method, 3);
}

TEST(TopLevelReader, AnythingButElementsInObjectRefusesTheMessage) {
    for (const char* between : {" ", "\n", "<!-- note -->", "<?pi x?>"}) {
        SCOPED_TRACE(between);
        const Parsed p = ParseObject(std::string("<Method>3</Method>") + between + "<Counter>4</Counter>");
        EXPECT_EQ(p.rc, 1);
        EXPECT_EQ(p.printed, "processParameterError\nMessage Parsing Error\n");
        EXPECT_EQ(p.record.method, 3);
        EXPECT_EQ(p.record.counter, 0u);
    }
}

TEST(TopLevelReader, EmptyObjectKeepsTheDefaults) {
    const Parsed p = ParseObject("");
    EXPECT_EQ(p.rc, 0);
    EXPECT_EQ(p.record, Cparameter_t{});
}

}  // namespace
