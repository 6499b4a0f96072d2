// The log message codec: the wire form read with the log's elements and
// version rule, written back as one plain line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "common/full_record.h"
#include "protocol/Message.h"
#include "support/wire.h"
#include "tools/log_message.h"

namespace {

// What one pass through the log codec gives: the result of the parse, the printed text and the
// record as the log would write it.
struct Parsed {
    int rc = 0;
    std::string out;  // standard output of the parse
    std::string log;  // the record written back in the log form ("" if none)
};

// Reads a wire text with the log codec and writes the record it got back out. After a failed parse
// the codec has no record to give, so log stays empty. The capture also covers the writing, so a
// complaint made there would end up in out as well.
Parsed ParseAndWrite(const std::string& text) {
    Parsed p;
    LogMessage codec;
    testing::internal::CaptureStdout();
    p.rc = codec.ParseLogMessage(text.c_str(), "XML_BUFFER");
    Cparameter_t record;
    if (codec.GetParameter(record) == 0) p.log = AssembledText(codec, record);
    p.out = testing::internal::GetCapturedStdout();
    return p;
}

// Replaces only the first occurrence. When the text is not found the string comes back unchanged
// and without notice, so a from that no longer matches the wire form would leave a case testing
// the plain message.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    const auto at = s.find(from);
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

}  // namespace

TEST(LogMessage, CheckStatusReadsAndWritesTheLogLine) {
    // An empty record still gives the whole frame: header with version, process name and an Object
    // with nothing in it, on one line and without an XML declaration.
    const Parsed p = ParseAndWrite(WireText("CHECK_STATUS", {}));
    EXPECT_EQ(p.rc, 0);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.log,
              "<LogMessage><Header><Version>3.1.30</Version></Header><Body><Process>CHECK_STATUS</Process>"
              "<Object></Object></Body></LogMessage>");
}

// The second number of the version decides: 4.1.30 is accepted although the first differs, and
// 3.2.30 is refused. The _DQUARVEL suffix makes no difference, neither to 3.1.30 nor to 3.2.30. A
// version without a second number, such as "3", is invalid.
TEST(LogMessage, VersionRuleWithoutTheDistributedExemption) {
    const std::string base = WireText("CHECK_STATUS", {});
    const struct {
        std::string version;
        int rc;
        std::string out;
    } cases[] = {
        {"4.1.30", 0, ""},
        {"3.1.30_DQUARVEL", 0, ""},
        {"3.2.30", 2, "Received Version 3.2.30 is not compatible with 3.1.30\nLogMessage Parsing Error\n"},
        {"3.2.30_DQUARVEL", 2,
         "Received Version 3.2.30_DQUARVEL is not compatible with 3.1.30\nLogMessage Parsing Error\n"},
        {"3", 2, "Invalid Received Version Number : 3\nLogMessage Parsing Error\n"},
    };
    for (const auto& c : cases) {
        const Parsed p = ParseAndWrite(Replace(base, "3.1.30", c.version));
        EXPECT_EQ(p.rc, c.rc) << c.version;
        EXPECT_EQ(p.out, c.out) << c.version;
        if (c.rc == 0) {
            // The log writes its own version whatever it received: a message with 4.1.30 is
            // written back with 3.1.30.
            EXPECT_NE(p.log.find("<Version>3.1.30</Version>"), std::string::npos);
        }
    }
}

// Four shapes of input. Process has to come before Object, and a line break between the elements
// inside Object is an error. The root must be Message as on the wire, so the LogMessage form that
// the codec writes is refused when it is read back. An unknown process without an Object is
// accepted.
TEST(LogMessage, StructureErrors) {
    const std::string check = WireText("CHECK_STATUS", {});
    const struct {
        std::string text;
        int rc;
        std::string out;
    } cases[] = {
        {"<Message><Body><Object></Object><Process>CHECK_STATUS</Process></Body></Message>", 1,
         "Process is not exist  \nLogMessage Parsing Error\n"},
        {Replace(WireText("RETRIEVE",
                          [] {
                              // The lambda is called on the spot to fill a record with one table
                              // name, which puts a closing tag into the wire text for the line
                              // break to follow.
                              Cparameter_t r;
                              r.table_namelist = {"T"};
                              return r;
                          }()),
                 "</Table_Name>", "</Table_Name>\n"),
         1, "processParameterError\nLogMessage Parsing Error\n"},
        {Replace(Replace(check, "<Message>", "<LogMessage>"), "</Message>", "</LogMessage>"), 1,
         "bad element name -> LOGMESSAGE\n"},
        {"<Message><Body><Process>X</Process></Body></Message>", 0, ""},
    };
    for (const auto& c : cases) {
        const Parsed p = ParseAndWrite(c.text);
        EXPECT_EQ(p.rc, c.rc) << c.text;
        // Only the start of the output is compared, so further lines may follow the expected ones,
        // and the empty text of the last case matches any output.
        EXPECT_EQ(p.out.substr(0, c.out.size()), c.out) << c.text;
        if (c.rc != 0) {
            EXPECT_EQ(p.log, "");
        }
    }
}

TEST(LogMessage, ValuesAsTheLogReadsAndWritesThem) {
    Cparameter_t r;
    r.table_namelist = {"T1", "T2", "T3"};
    r.query = "a<b & \xea\xb0\x80";
    r.thesaurus_levels = {1};
    r.order = true;
    // 4294967295 is the largest 32-bit unsigned number and the value that -1 wraps to, so the text
    // changed below to -1 must be written back as this number.
    r.group_counts = {4294967295u};
    r.integrate.limited_group_counter = 7;
    r.integrate.counter = 3;
    std::string text = WireText("MULTIPLE_RETRIEVE", r);
    // Thesaurus_Level is the wire's, not the log's: skipped with its line.
    text = Replace(text, "<Order>TRUE</Order>", "<Order>true</Order><Thesaurus_Level>1</Thesaurus_Level>");
    // A count logged as -1 (read signed, kept unsigned).
    text = Replace(text, "<Group_Count>4294967295</Group_Count>", "<Group_Count>-1</Group_Count>");
    const Parsed p = ParseAndWrite(text);
    EXPECT_EQ(p.rc, 0);
    // An element the log does not know is reported, yet the parse still returns 0 and the rest of
    // the record is kept.
    EXPECT_NE(p.out.find("processParameterError : THESAURUS_LEVEL"), std::string::npos);
    // The table names follow each other in the order given, with the group count straight after
    // the last.
    EXPECT_NE(p.log.find("<Object><Table_Name>T1</Table_Name><Table_Name>T2</Table_Name><Table_Name>T3</Table_Name>"
                         "<Group_Count>4294967295</Group_Count>"),
              std::string::npos)
        << p.log;
    EXPECT_NE(p.log.find("<Query>a<b & \xea\xb0\x80</Query>"), std::string::npos);  // plain, unescaped
    EXPECT_NE(p.log.find("<Order>FALSE</Order>"), std::string::npos);               // "true" is not TRUE

    Cparameter_t similar;
    similar.table_namelist = {"T"};
    // A third has no exact float. Written with eight decimals the nearest one reads 0.33333334,
    // while the weight of 0.5 is exact and reads 0.50000000.
    similar.similarity_value = 1.0f / 3.0f;
    Cdocument_t doc;
    doc.weight = 0.5f;
    // Set so that the wire text carries a Server_Id. The log reader complains about it but keeps
    // the document, which is written back without that element. The table id of -1 keeps its sign.
    doc.server_id = 9;
    doc.table_id = -1;
    similar.documents = {doc};
    const Parsed s = ParseAndWrite(WireText("RETRIEVE_SIMILAR_DOCUMENTS", similar));
    EXPECT_EQ(s.rc, 0);
    EXPECT_NE(s.out.find("processDocumentError"), std::string::npos);  // Server_Id is unknown here
    EXPECT_NE(s.log.find("<Document><Document_Id>0</Document_Id><Table_Id>-1</Table_Id><Weight>0.50000000</Weight>"
                         "<Primary_Key></Primary_Key></Document>"),
              std::string::npos)
        << s.log;
    EXPECT_NE(s.log.find("<Similarity_Value>0.33333334</Similarity_Value>"), std::string::npos);
}

// Reading accepts these names and only writing refuses them. Names are compared with regard to
// case: "retrieve" is refused, while "RETRIEVE" is one of the names written in the last test.
TEST(LogMessage, NamesTheLogDoesNotWrite) {
    for (const std::string name : {"retrieve", "PROCESS_MAP_RESPONSE", "DO_SEQUENCE"}) {
        LogMessage codec;
        testing::internal::CaptureStdout();
        const std::string wire = WireText(name, {});
        ASSERT_EQ(codec.ParseLogMessage(wire.c_str(), "XML_BUFFER"), 0);
        testing::internal::GetCapturedStdout();
        Cparameter_t record;
        ASSERT_EQ(codec.GetParameter(record), 0);
        testing::internal::CaptureStdout();
        EXPECT_EQ(codec.AssembleLogMessage(record), 1) << name;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "Unknown Process Request\n");
        // Although the writer gave 1, the output already holds the process name and an empty
        // Object. The text handed out is released here with free.
        char* text = nullptr;
        codec.GetOutdata(text);
        EXPECT_NE(std::string(text).find("<Process>" + name + "</Process><Object></Object>"), std::string::npos);
        std::free(text);
    }
    LogMessage fresh;
    Cparameter_t record;
    // A codec that has parsed nothing has no record and says so with 1.
    EXPECT_EQ(fresh.GetParameter(record), 1);
    testing::internal::CaptureStdout();
    // The text is not XML at all, so the failure comes from the XML parser and not from the rules
    // of the log.
    EXPECT_NE(fresh.ParseLogMessage("x", "XML_STRING"), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("DOM Parser Error!!"), std::string::npos);
}

// Three documents are sent, but for this process the log line names only the first, 11.
TEST(LogMessage, FirstDocumentOnly) {
    Cparameter_t r;
    for (uint32_t id : {11u, 22u, 33u}) {
        Cdocument_t d;
        d.document_id = id;
        r.documents.push_back(d);
    }
    const Parsed p = ParseAndWrite(WireText("GET_DOCUMENT_ID_WITH_DOCUMENT", r));
    EXPECT_NE(p.log.find("<Document_Id>11</Document_Id>"), std::string::npos);
    EXPECT_EQ(p.log.find("<Document_Id>22</Document_Id>"), std::string::npos);
}

// For every name the log writes, a record with every member set (the
// message codec tests' full record) sent by the wire writer is read alike by
// both readers, member by member, but for
// those the log does not know.
TEST(LogMessage, ReadsWhatTheWireReaderReadsOfEveryLogName) {
    // The same full record is sent under every name, so a name whose elements the two readers
    // treat differently shows up as a difference between their results.
    const Cparameter_t r = full_record::Full();

    // What the log reader does not know keeps its default.
    auto known = [](Cparameter_t p) {
        // Applied only to the record of the wire reader, on a copy. The log's record is compared
        // as it was read, so the test also fails when the log reader starts to fill a member that
        // is reset here. Such a member then has to leave this list.
        auto plain = [](Cdocument_t& x) { x.server_id = 0; };
        for (auto& x : p.documents) plain(x);
        // Documents inside groups have a server id as well, so they need the same reset as those
        // at the top level.
        for (auto& grp : p.document_groups) {
            grp.group_by_key.clear();
            for (auto& x : grp.documents) plain(x);
        }
        for (auto& x : p.nodes) x.system_section.date.clear();
        p.pivot_node.system_section.date.clear();
        for (auto& x : p.displays) x.query_section_list.clear();
        for (auto& x : p.schemas) x.aux_flag = false;
        p.integrate.limited_group_counter = 0;
        p.thesaurus_levels.clear();
        p.user_keyword_weight_list.clear();
        p.element_name.clear();
        p.attribute_name.clear();
        p.system_section_name.clear();
        p.db_name.clear();
        return p;
    };

    // The spelling matters: PROCESSMAP_RESPONSE is a name the log writes, while
    // PROCESS_MAP_RESPONSE is among those it refuses in NamesTheLogDoesNotWrite.
    const char* names[] = {
        "ERROR",
        "CHECK_STATUS",
        "GET_DB_INFO",
        "GET_MAPINFO",
        "GET_META_INFO_QUERY",
        "GET_SET_INFO",
        "RETRIEVE",
        "MULTIPLE_RETRIEVE",
        "RETRIEVE_SIMILAR_DOCUMENTS",
        "RETRIEVE_IN_RESULT",
        "GET_DOCUMENTS_FROM_RESULT",
        "GET_XML_NODES_FROM_RESULT",
        "GET_DOCUMENTS_WITH_IDS",
        "GET_XML_NODES_WITH_IDS",
        "GET_XML_TREE",
        "GET_DOCUMENTS_WITH_PRIMARY_KEY",
        "GET_DOCUMENT_ID_WITH_DOCUMENT",
        "SORT_BY_SECTION",
        "BROWSE_ALL_DOCUMENTS",
        "CALCULATE",
        "APPEND_DOCUMENT",
        "UPDATE_DOCUMENT",
        "DELETE_DOCUMENT",
        "APPEND_XML_NODE",
        "MOVE_XML_NODE",
        "UPDATE_XML_NODE",
        "DELETE_XML_NODE",
        "GET_XML_NODES_INFO",
        "RETRIEVE_DOCUMENTS_WITH_FOREIGN_KEY",
        "GET_CATEGORY",
        "PROCESS_DATABASE_SCHEMA",
        "PROCESS_MAP",
        "CHECK_STATUS_RESPONSE",
        "GET_DB_INFO_RESPONSE",
        "GET_META_INFO_QUERY_RESPONSE",
        "GET_SET_INFO_RESPONSE",
        "RETRIEVE_RESPONSE",
        "MULTIPLE_RETRIEVE_RESPONSE",
        "RETRIEVE_IN_RESULT_RESPONSE",
        "RETRIEVE_SIMILAR_DOCUMENTS_RESPONSE",
        "SORT_BY_SECTION_RESPONSE",
        "BROWSE_ALL_DOCUMENTS_RESPONSE",
        "RETRIEVE_DOCUMENTS_WITH_FOREIGN_KEY_RESPONSE",
        "GET_CATEGORY_RESPONSE",
        "GET_DOCUMENTS_FROM_RESULT_RESPONSE",
        "GET_DOCUMENTS_WITH_IDS_RESPONSE",
        "GET_DOCUMENTS_WITH_PRIMARY_KEY_RESPONSE",
        "APPEND_DOCUMENT_RESPONSE",
        "GET_DOCUMENT_ID_WITH_DOCUMENT_RESPONSE",
        "GET_XML_NODES_FROM_RESULT_RESPONSE",
        "GET_XML_NODES_WITH_IDS_RESPONSE",
        "GET_XML_TREE_RESPONSE",
        "APPEND_XML_NODE_RESPONSE",
        "GET_XML_NODES_INFO_RESPONSE",
        "CALCULATE_RESPONSE",
        "UPDATE_DOCUMENT_RESPONSE",
        "UPDATE_XML_NODE_RESPONSE",
        "DELETE_DOCUMENT_RESPONSE",
        "DELETE_XML_NODE_RESPONSE",
        "MOVE_XML_NODE_RESPONSE",
        "PROCESS_DATABASE_SCHEMA_RESPONSE",
        "PROCESSMAP_RESPONSE",
        "GET_MAPINFO_RESPONSE",
    };
    // Each name once (the names the log refuses: NamesTheLogDoesNotWrite).
    EXPECT_EQ(std::set<std::string>(std::begin(names), std::end(names)).size(), std::size(names));
    for (const char* name : names) {
        const std::string text = WireText(name, r);
        // Both codecs and both records are new for each name, so nothing read for an earlier name
        // can hide a member that is missing now.
        Message wire;
        LogMessage log;
        Cparameter_t a, b2;
        // The log reader complains about elements it does not know while still returning 0. That
        // output is expected here, so it is captured and dropped.
        testing::internal::CaptureStdout();
        ASSERT_EQ(wire.ParseMessage(text.c_str(), "XML_BUFFER"), 0) << name;
        ASSERT_EQ(log.ParseLogMessage(text.c_str(), "XML_BUFFER"), 0) << name;
        testing::internal::GetCapturedStdout();
        wire.GetParameter(a);
        log.GetParameter(b2);
        EXPECT_TRUE(known(a) == b2) << name;
        // The codec must also keep the process name exactly as received.
        EXPECT_EQ(log.m_process(), name);
        // And the log writes it without a complaint.
        testing::internal::CaptureStdout();
        // Writes the record the log reader produced, not the one that was sent. Unlike the refused
        // names, each of these must give 0 and print nothing.
        EXPECT_EQ(log.AssembleLogMessage(b2), 0) << name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << name;
    }
}
