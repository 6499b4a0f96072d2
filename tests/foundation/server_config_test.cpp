// The server configuration reader and the volume version check.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "common/test_files.h"
#include "share/iconv_str.h"
#include "share/server_config.h"
#include "share/version_file.h"

namespace {

// A directory with lib/ so that QUARVEL_ROOT passes its check.
struct ConfigDir {
    TempDir dir;
    // The reader looks for lib under QUARVEL_ROOT and stops when it is absent, so the directory
    // has to exist before any read.
    ConfigDir() { mkdir(dir.file("lib").c_str(), 0755); }
    // Builds a SERVER element with the four settings the reader insists on. The extra text is
    // pasted in straight after the last attribute, so it must start with a blank.
    std::string server(const std::string& extra = "") const {
        return "<SERVER IP_ADDRESS=\"127.0.0.1\" QUARVEL_ROOT=\"" + dir.path() + "\" PORT=\"7000\" NO_OF_CHILD=\"2\"" +
               extra + "/>";
    }
    // Writes the file and reads it with stdout captured.
    int read(const std::string& body, ServerConfig& c, std::string& out, const std::string& head = "") const {
        // The head goes before the root element, which lets a test choose the first line of the
        // file, such as an XML declaration.
        WriteFileBytes(dir.file("s.xml"), head + "<SERVERCONFIG>" + body + "</SERVERCONFIG>");
        // Only the parse runs inside the capture. Its return code is kept first, then the capture
        // is ended, so out holds exactly the messages of this one read.
        testing::internal::CaptureStdout();
        const int rc = c.ParseServerConfig(dir.file("s.xml"));
        out = testing::internal::GetCapturedStdout();
        return rc;
    }
};

// A complete DATABASE element. It carries a DESCRIPTION because leaving that out makes the reader
// print a message, which would disturb tests that compare the output.
const std::string kDb = "<DATABASE DIRECTORY=\"/data/db\" NAME=\"db\" DESCRIPTION=\"d\"/>";

}  // namespace

TEST(ServerConfig, ReadsEverySettingAndBuildsThePaths) {
    ConfigDir d;
    ServerConfig c;
    std::string out;
    // One body with most settings at once, including repeated elements, mixed-case attribute
    // names, blanks around values and a closing comment, which the reader passes over.
    const std::string body =
        d.server(" type=\"dquarvel\" port=\"7000abc\" MAX_CHILD=\"10\"") + kDb +
        "<RESULTSET MAX_RESULT_SIZE=\"500\" SET_SIZE=\"9\" REUSE=\"True\" TEMPORARY_TABLES=\"48\"/>"
        "<ACCESSLIST IP=\" 10.1.* \" ADMIN=\"YES\"/><ACCESSLIST IP=\"127.0.0.1\" ADMIN=\"FALSE\"/>"
        "<USERWEIGHTSECTION NAME=\" T \" METHOD=\"log\"/><USERWEIGHTSECTION NAME=\"U\" METHOD=\"ROOT\"/>"
        "<RETRIEVE USER_WEIGHTING_SECTIONS=\"  TITLE   ABSTRACT \" MAX_QUERY_SIZE=\"50\"/>"
        "<RETRIEVE USER_WEIGHTING_SECTIONS=\"BODY\" MAX_ASTERISK_QUERY_LENGTH=\"3\"/>"
        "<DEFINESECTION AUTHOR_SECTION=\"AU\" TITLE_SECTION=\"TI\"/>"
        "<MEMORYDB ADDITIONAL_MEMORY_SIZE=\"7\"><MEMORYSECTION NAME=\"TITLE\" TARGET_TABLES=\"A B\" "
        "TARGET_SCHEMAS=\"S\"/><MEMORYSECTION NAME=\"KEY\" TARGET_TABLES=\"\" TARGET_SCHEMAS=\"S1 S2\"/>"
        "<MEMORYSECTION NAME=\" TITLE\" TARGET_TABLES=\"C\"/></MEMORYDB><!-- done -->";
    ASSERT_EQ(d.read(body, c, out), 0);
    // The attribute is written as type in lower case and still counts: attribute names are matched
    // without regard to case.
    EXPECT_EQ(c.m_server_kind, 1);
    // PORT="7000" and port="7000abc" are two attributes to XML but one setting to the reader. The
    // leading digits of the second also give 7000.
    EXPECT_EQ(c.m_port_no, 7000);
    EXPECT_EQ(c.m_no_of_child, 2);
    EXPECT_EQ(c.m_max_child, 10);
    // No TIMEOUT is given, so the default of 60 applies and a message says so; the read still
    // succeeds.
    EXPECT_EQ(c.m_timeout_sec, 60);
    EXPECT_NE(out.find("SERVER - TIMEOUT is DEFAULT VALUE(60 seconds)\n"), std::string::npos);
    EXPECT_FALSE(c.m_reuse_set);  // only TRUE, true, YES, yes
    EXPECT_EQ(c.m_max_result_size, 500);
    EXPECT_EQ(c.m_temp_tables, 48);
    ASSERT_EQ(c.m_access_list.size(), 2u);
    EXPECT_EQ(c.m_access_list[0].m_ip_pattern, "127.0.0.1");
    EXPECT_TRUE(c.m_access_list[0].m_is_admin);
    // The blanks around the pattern are trimmed.
    EXPECT_EQ(c.m_access_list[1].m_ip_pattern, "10.1.*");
    EXPECT_TRUE(c.m_access_list[1].m_is_admin);
    ASSERT_EQ(c.m_user_weight_secs.size(), 2u);
    EXPECT_EQ(c.m_user_weight_secs[0].m_weight_section, "T");
    // METHOD="log" in lower case ends as the constant method, while "ROOT" is recognised. Unlike
    // attribute names, the value is not matched without regard to case.
    EXPECT_EQ(c.m_user_weight_secs[0].m_weight_method, USER_WEIGHT_CONSTANT);
    EXPECT_EQ(c.m_user_weight_secs[1].m_weight_method, USER_WEIGHT_ROOT);
    // The names of both RETRIEVE elements are gathered in file order, and runs of blanks between
    // them yield no empty names.
    EXPECT_EQ(c.m_user_weighting_secs, (std::vector<std::string>{"TITLE", "ABSTRACT", "BODY"}));
    EXPECT_EQ(c.m_max_query_size, 0);    // the second RETRIEVE wrote it again
    EXPECT_EQ(c.m_max_groupby_size, 0);  // absent in a RETRIEVE element: 0
    EXPECT_EQ(c.m_max_asterisk_length, 3);
    EXPECT_EQ(c.m_author_sec, "AU");
    EXPECT_EQ(c.m_title_sec, "TI");
    EXPECT_EQ(c.m_additional_memory, 7);
    // Three MEMORYSECTION elements leave two entries. " TITLE" is trimmed to the name already
    // present, and the first one stays: its targets are A and B, not C.
    ASSERT_EQ(c.m_memory_sections.size(), 2u);
    // A filled TARGET_TABLES wins over TARGET_SCHEMAS. KEY has an empty table list, so its schemas
    // are used and m_by_schema is set.
    EXPECT_FALSE(c.m_memory_sections["TITLE"].m_by_schema);
    EXPECT_EQ(c.m_memory_sections["TITLE"].m_target_names, (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(c.m_memory_sections["KEY"].m_by_schema);
    EXPECT_EQ(c.m_memory_sections["KEY"].m_target_names, (std::vector<std::string>{"S1", "S2"}));

    testing::internal::CaptureStdout();
    // Adds the closing slash to the directory. It runs before the two path calls below, whose
    // results are checked with that slash in them.
    EXPECT_EQ(c.NormalizeDBPath(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DATABASE _DIRECTORY :[/data/db/]\n");
    // Only the last part of the program path is used: directory, "quarveld", port 7000 and ".pid"
    // are joined.
    EXPECT_EQ(c.CreatePidPath("/usr/bin/quarveld"), 0);
    EXPECT_EQ(c.m_pid_path, "/data/db/quarveld7000.pid");
    EXPECT_EQ(c.CreateLogPath("quarveld"), 0);
    EXPECT_EQ(c.m_log_path, "/data/db/");
}

TEST(ServerConfig, DefaultsWithoutOptionalElements) {
    ConfigDir d;
    ServerConfig c;
    std::string out;
    ASSERT_EQ(d.read(d.server(" TIMEOUT=\"5\"") + "<DATABASE DIRECTORY=\"/d\" NAME=\"db\"/>", c, out), 0);
    // The whole output is compared. With TIMEOUT given there is no default message for it, so the
    // missing description is the one thing reported.
    EXPECT_EQ(out, "DATABASE - DESCRIPTION doesn't exist\n");
    // The database name stands in for the missing description.
    EXPECT_EQ(c.m_db_desc, "db");
    EXPECT_EQ(c.m_timeout_sec, 5);
    // This default survives because there is no RETRIEVE element at all; one that merely lacks the
    // attribute sets the value to 0.
    EXPECT_EQ(c.m_max_groupby_size, 4000);
    EXPECT_EQ(c.m_max_asterisk_length, -1);
    // Without an ACCESSLIST the built-in local entry is the whole list.
    ASSERT_EQ(c.m_access_list.size(), 1u);
    EXPECT_EQ(c.m_access_list[0].m_ip_pattern, "127.0.0.1");
}

TEST(ServerConfig, RequestBodyRateIsASetting) {
    struct Case {
        const char* attributes;
        int bytes, seconds, timeout;
    };
    // Each row gives the attributes and the three values expected from them. In the last row "x"
    // has no digits and reads as 0, so it falls under the same limit as "0" and "-2".
    const Case cases[] = {
        {"", 1024, 5, 180},
        {" BODY_MIN_BYTES=\"16\" body_min_seconds=\"1\" BODY_TIMEOUT=\"3\"", 16, 1, 3},
        // A value under 1 keeps the default.
        {" BODY_MIN_BYTES=\"0\" BODY_MIN_SECONDS=\"-2\" BODY_TIMEOUT=\"x\"", 1024, 5, 180},
    };
    ConfigDir d;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.attributes);
        // A fresh object for each row, so that values read for one row can't pass for the defaults
        // of the next.
        ServerConfig c;
        std::string out;
        ASSERT_EQ(d.read(d.server(k.attributes) + kDb, c, out), 0);
        EXPECT_EQ(c.m_body_min_bytes, k.bytes);
        EXPECT_EQ(c.m_body_min_seconds, k.seconds);
        EXPECT_EQ(c.m_body_timeout_sec, k.timeout);
    }
}

TEST(ServerConfig, AdministratorAddressIsASetting) {
    ConfigDir d;
    std::string out;
    {
        ServerConfig c;  // an empty address leaves no built-in entry
        ASSERT_EQ(d.read(d.server(" ADMIN_ADDRESS=\"\"") + kDb + "<ACCESSLIST IP=\"127.0.0.1\"/>", c, out), 0);
        ASSERT_EQ(c.m_access_list.size(), 1u);
        EXPECT_FALSE(c.m_access_list[0].m_is_admin);
    }
    {
        ServerConfig c;
        ASSERT_EQ(d.read(d.server(" ADMIN_ADDRESS=\"127.0.0.9\"") + kDb + "<ACCESSLIST IP=\"127.0.0.1\"/>", c, out), 0);
        ASSERT_EQ(c.m_access_list.size(), 2u);
        EXPECT_EQ(c.m_access_list[0].m_ip_pattern, "127.0.0.9");
        EXPECT_TRUE(c.m_access_list[0].m_is_admin);
        EXPECT_EQ(c.m_access_list[1].m_ip_pattern, "127.0.0.1");
    }
}

TEST(ServerConfig, StopsWithItsMessagesOnABadFile) {
    ConfigDir d;
    const std::string root = d.dir.path();
    struct Case {
        // Each row is one file body with the single message it must cause. Elements are checked as
        // they are met, so rows without a SERVER element still fail on their own message. A PORT
        // of "abc" and a NO_OF_CHILD of "0" are reported like absent ones.
        std::string body, head, message;
    } cases[] = {
        {"<SERVER QUARVEL_ROOT=\"" + root + "\" PORT=\"1\" NO_OF_CHILD=\"1\"/>", "",
         "SERVER - IP_ADDRESS doesn't exist\n"},
        {"<SERVER IP_ADDRESS=\"x\" PORT=\"1\"/>", "", "SERVER - QUARVEL_ROOT doesn't exist\n"},
        {"<SERVER IP_ADDRESS=\"x\" QUARVEL_ROOT=\"/nonexistent\" PORT=\"1\"/>", "",
         "SERVER - /nonexistent/lib doesn't exist\n"},
        {"<SERVER IP_ADDRESS=\"x\" QUARVEL_ROOT=\"" + root + "\" PORT=\"abc\"/>", "", "SERVER - PORT doesn't exist\n"},
        {"<SERVER IP_ADDRESS=\"x\" QUARVEL_ROOT=\"" + root + "\" PORT=\"1\" NO_OF_CHILD=\"0\"/>", "",
         "SERVER - NO_OF_CHILD doesn't exist\n"},
        {"<DATABASE NAME=\"n\"/>", "", "DATABASE - DIRECTORY doesn't exist\n"},
        {"<DATABASE DIRECTORY=\"/d\"/>", "", "DATABASE - NAME doesn't exist\n"},
        {"<ACCESSLIST ADMIN=\"YES\"/>", "", "ACCESSLIST - IP doesn't exist\n"},
        {"<USERWEIGHTSECTION METHOD=\"LOG\"/>", "", "User Wegith section - Name doesn't exist\n"},
        {"<OTHER/>", "", "bad element name 1-> OTHER\n"},
        {"<![CDATA[x]]>", "", "bad element name 2-> #CDATA-SECTION\n"},
        {"<MEMORYDB><MEMORYSECTION NAME=\"A\" TARGET_TABLES=\"T\"/><WRONG/></MEMORYDB><ACCESSLIST IP=\"1.2.3.4\"/>", "",
         "Invalid MemoryDB Option\n"},
    };
    for (const Case& k : cases) {
        ServerConfig c;
        std::string out;
        EXPECT_EQ(d.read(k.body, c, out, k.head), SERVER_CONFIG_STOPPED) << k.body;
        // Comparing the whole output also shows that the reader stops at the first problem: the
        // second row lacks NO_OF_CHILD too, yet only QUARVEL_ROOT is named.
        EXPECT_EQ(out, k.message) << k.body;
    }
    // A top-level element of another name.
    WriteFileBytes(d.dir.file("t.xml"), "<!-- c --><server/>");
    ServerConfig c;
    testing::internal::CaptureStdout();
    EXPECT_EQ(c.ParseServerConfig(d.dir.file("t.xml")), SERVER_CONFIG_STOPPED);
    // The element was written in lower case; the message shows the upper-cased name. The comment
    // before it is skipped.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bad element name -> SERVER\n");
    // Missing, empty and not well-formed files.
    EXPECT_EQ(c.ParseServerConfig(d.dir.file("missing.xml")), -1);
    WriteFileBytes(d.dir.file("e.xml"), "");
    EXPECT_EQ(c.ParseServerConfig(d.dir.file("e.xml")), -1);
    WriteFileBytes(d.dir.file("b.xml"), "<SERVERCONFIG>");
    // The parser may print its own text for a broken file, so the output is captured and dropped,
    // and only a nonzero result is required.
    testing::internal::CaptureStdout();
    EXPECT_NE(c.ParseServerConfig(d.dir.file("b.xml")), 0);
    testing::internal::GetCapturedStdout();
    // Nothing has been read into these objects, so there is no database directory to build on and
    // both calls return 1.
    EXPECT_EQ(ServerConfig().CreatePidPath("quarveld"), 1);
    EXPECT_EQ(ServerConfig().NormalizeDBPath(), 1);
}

TEST(ServerConfig, EucKrNamedOnTheFirstLineOnly) {
    ConfigDir d;
    std::string euc;
    // Turns the UTF-8 literal into EUC-KR bytes, so the file written below really is in the
    // encoding that its first line names.
    ASSERT_EQ(UTF8_TO_EUCKR("검색 자료", euc), 0);
    const std::string db = "<DATABASE DIRECTORY=\"/d\" NAME=\"db\" DESCRIPTION=\"" + euc + "\"/>";
    std::string out;
    {
        ServerConfig c;
        ASSERT_EQ(d.read(d.server() + db, c, out, "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n"), 0);
        // The description comes back as UTF-8, so the reader converted the text on its way in.
        EXPECT_EQ(c.m_db_desc, "검색 자료");
    }
    {
        // Named only on the second line: read as it stands (the declared
        // Euc-Kr of the first line is not one of the four forms).
        ServerConfig c;
        ASSERT_EQ(d.read(d.server() + "<DATABASE DIRECTORY=\"/d\" NAME=\"db\" DESCRIPTION=\"plain\"/>", c, out,
                         "<?xml version=\"1.0\"?>\n<!-- EUC-KR -->\n"),
                  0);
        EXPECT_EQ(c.m_db_desc, "plain");
    }
}

TEST(VersionFile, ComparesUpToTheLastDot) {
    TempDir dir;
    struct Case {
        const char* text;
        int result;
    } cases[] = {{"3.1.30\n", 0}, {"3.1.7", 0}, {"3.10.0", 0}, {" 3.1.1 \n", 0}, {"3.2.0", -1}, {"3.", -1}, {"", -1}};
    for (const Case& k : cases) {
        WriteFileBytes(dir.file("VERSION"), k.text);
        testing::internal::CaptureStdout();
        // The directory is passed with a closing slash here and without one further down; both
        // forms must lead to the same file. "3.10.0" passes because it too begins with "3.1", the
        // part of 3.1.30 before its last dot.
        EXPECT_EQ(checkVersionFile(dir.path() + "/"), k.result) << k.text;
        const std::string out = testing::internal::GetCapturedStdout();
        if (k.result != 0) {
            // rfind with position 0 tests for a prefix. The text after it, which differs from row
            // to row, is left unchecked.
            EXPECT_EQ(out.rfind("ERROR : this version(3.1.30) is not compatable with built versin(", 0), 0u);
        }
    }
    // With the file gone the result is negative as well, but the message is a warning that names
    // the path.
    unlink(dir.file("VERSION").c_str());
    testing::internal::CaptureStdout();
    EXPECT_LT(checkVersionFile(dir.path()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "WARNING : Failed in reading QUARVEL VERSION file(" + dir.file("VERSION") +
                  ")\nif you use QUARVEL version 3.1.x, retry after create file" + dir.file("VERSION") + ")\n");
}
