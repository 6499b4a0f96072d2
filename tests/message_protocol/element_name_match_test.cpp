// Element names as the readers match them: ASCII letters in any case, all
// else byte for byte; a name that matches nothing is reported upper-cased.
#include <string>

#include <gtest/gtest.h>

#include "protocol/Message.h"
#include "support/message_util.h"

namespace {

// Reads the object into m; what the readers print.
std::string Read(Message& m, const std::string& object) {
    BeginCapture();
    EXPECT_EQ(m.ParseMessage(Wrap("RETRIEVE", object).c_str(), "XML_BUFFER"), 0);
    return EndCapture();
}

}  // namespace

TEST(ElementNameMatch, TopLevelNames) {
    const std::string longName = "Method" + std::string(70, 'x');
    struct Case {
        std::string name;
        int method;           // what Method holds after reading
        std::string printed;  // the reader's diagnostic
    } const cases[] = {
        {"mEtHoD", 7, ""},
        {"METHOD", 7, ""},
        {"Méthod", 0, "processParameterError : MéTHOD\n"},
        {"Method_", 0, "processParameterError : METHOD_\n"},
        {"Metho", 0, "processParameterError : METHO\n"},
        {longName, 0, "processParameterError : METHOD" + std::string(70, 'X') + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Message m;
        EXPECT_EQ(Read(m, "<" + c.name + ">7</" + c.name + ">"), c.printed);
        EXPECT_EQ(m.parameter.method, c.method);
    }
}

TEST(ElementNameMatch, NestedNames) {
    Message m;
    const std::string printed =
        Read(m,
             "<Display><summary_LENGTH>9</summary_LENGTH><Summary_Léngth>5</Summary_Léngth>"
             "<Summary_Length" +
                 std::string(60, 'x') + ">4</Summary_Length" + std::string(60, 'x') + "></Display>");
    EXPECT_EQ(printed, "processDisplayError\nprocessDisplayError\n");
    ASSERT_EQ(m.parameter.displays.size(), 1u);
    EXPECT_EQ(m.parameter.displays[0].summary_length, 9u);
}

// Names of eight letters and more, across the steps the names are
// upper-cased in, match in any letter case; a 64-letter name is still
// looked up, one letter more is not.
TEST(ElementNameMatch, LongNamesInAnyCase) {
    Message m;
    EXPECT_EQ(Read(m, "<sErViCe_TiMe>4</sErViCe_TiMe><section_namelist>QQ==</section_namelist>"
                      "<ESTIMATED_total_DF>6</ESTIMATED_total_DF><Group_COUNT>2</Group_COUNT>"),
              "");
    EXPECT_EQ(m.parameter.service_time, 4);
    EXPECT_EQ(m.parameter.section_namelist, std::vector<std::string>{"A"});
    EXPECT_EQ(m.parameter.estimated_total_df, 6u);
    EXPECT_EQ(m.parameter.group_counts, std::vector<uint32_t>{2});
    Message edge;
    const std::string at64(64, 'q'), at65(65, 'q');
    EXPECT_EQ(Read(edge, "<" + at64 + ">1</" + at64 + "><" + at65 + ">1</" + at65 + ">"),
              "processParameterError : " + std::string(64, 'Q') + "\nprocessParameterError : " +
                  std::string(65, 'Q') + "\n");
}

// A class's children are found whatever their order and letter case: a
// repeated single child overwrites, a repeated list child appends, and an
// unknown one between them is reported and skipped.
TEST(ElementNameMatch, ChildrenInAnyOrderAndCase) {
    Message m;
    const std::string printed =
        Read(m,
             "<Document><Section><Hanja>TRUE</Hanja><section_value>QQ==</section_value>"
             "<Offset_List>1</Offset_List><Section_Name>Qg==</Section_Name><Length_List>5</Length_List>"
             "<Section_Nam>QQ==</Section_Nam><OFFSET_LIST>2</OFFSET_LIST><Section_Value>Qg==</Section_Value>"
             "</Section><Weight>0.5</Weight><Document_Id>9</Document_Id><document_ID>8</document_ID></Document>");
    EXPECT_EQ(printed, "processSectionError\n");
    ASSERT_EQ(m.parameter.documents.size(), 1u);
    const Cdocument_t& d = m.parameter.documents[0];
    EXPECT_EQ(d.document_id, 8u);
    EXPECT_FLOAT_EQ(d.weight, 0.5f);
    ASSERT_EQ(d.sections.size(), 1u);
    EXPECT_EQ(d.sections[0].section_name, "B");
    EXPECT_EQ(d.sections[0].section_value, "B");
    EXPECT_TRUE(d.sections[0].hanja);
    EXPECT_EQ(d.sections[0].offset_list, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(d.sections[0].length_list, (std::vector<uint32_t>{5}));
}
