// The catalog text reader: what it gives back of the printed fixture, the
// freedom of layout it allows, and what it refuses.
#include <gtest/gtest.h>

#include "qsm/qsm.h"
#include "support/catalog_volume.h"
#include "tools/catalog_text.h"

using namespace catalog_text;

namespace {

// Feeds catalog texts to readCatalogFile and checks the structures it fills, its return code and
// its reason for refusing. read_text writes a text to a temporary file and gathers the results in
// a Read. The variants come from the printed fixture, edited with replaced and cut with block, or
// from minimal, which builds a catalog with a single short schema. difference compares two reads,
// so a changed layout can be judged against the plain fixture.
struct Read {
    int rc = -1;
    std::vector<TABLE_SCHEMA> schemas;
    std::vector<TABLE_INFO> tables;
    std::vector<USER_ENTITY> users;
    std::string why;
};

Read read_text(const std::string& text, const std::string& db = "db") {
    TempDir d;
    WriteFileBytes(d.file("cat.txt"), text);
    Read r;
    // The name to look for is passed apart from the text: the reader compares it with DB_NAME and
    // returns 2 when they differ, as the Refusals test expects.
    r.rc = readCatalogFile(db, d.file("cat.txt"), r.schemas, r.tables, r.users, &r.why);
    return r;
}

// Where two reads differ, empty when they read the same.
std::string difference(const Read& a, const Read& b) {
    // Needed for to_table_schema, which takes a qsm_m; no database is opened on it.
    qsm_m q;
    // Two reads that fail alike can come out as equal, so a caller must first make sure that one
    // of them succeeded.
    if (a.rc != b.rc) return "rc " + std::to_string(a.rc) + " | " + std::to_string(b.rc);
    // Equal counts are checked first because the loops below use one index for both sides. Entries
    // are compared by position, so a different order within a list counts as a difference.
    if (a.schemas.size() != b.schemas.size() || a.tables.size() != b.tables.size() || a.users.size() != b.users.size())
        return "counts";
    for (std::size_t i = 0; i < a.schemas.size(); ++i) {
        // The name is compared separately below, next to the text that schema_difference returns.
        const std::string d =
            qsm_m::schema_difference(to_table_schema(q, a.schemas[i]), to_table_schema(q, b.schemas[i]));
        if (!d.empty() || a.schemas[i].schema_name != b.schemas[i].schema_name) return "schema " + d;
    }
    for (std::size_t i = 0; i < a.tables.size(); ++i) {
        const TABLE_INFO &x = a.tables[i], &y = b.tables[i];
        if (x.table_name != y.table_name || x.alias != y.alias || x.schema_name != y.schema_name || x.type != y.type ||
            x.aux_flag != y.aux_flag || x.df_in_segment != y.df_in_segment || x.id != y.id)
            return "table " + x.table_name;
    }
    for (std::size_t i = 0; i < a.users.size(); ++i)
        if (a.users[i].key != b.users[i].key || a.users[i].data != b.users[i].data) return "user " + a.users[i].key;
    return "";
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // Only the first place is changed. If the text is not found, the test is marked as failed and
    // the input comes back unchanged, so an edit that no longer fits the fixture does not go
    // unnoticed.
    const std::string::size_type at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The fixture's blocks, cut out whole (line ends included).
std::string block(const std::string& text, const std::string& open, const std::string& close, std::size_t from = 0) {
    const std::string::size_type b = text.find(open, from);
    // The 1 takes in the line end after the closing marker. For "<A>x</A>\n" the marker starts at
    // 4 and is 4 long, so e is 4 + 4 + 1 = 9, the whole text. Both markers must be present, since
    // a failed find is not checked here.
    const std::string::size_type e = text.find(close, b) + close.size() + 1;
    return text.substr(b, e - b);
}

// The closing </SCHEMA> is left off on purpose of use: minimal adds it after any extra blocks. The
// tags carry no blanks or line ends around their values, unlike the printed fixture.
const std::string kMinimalSchema =
    "<SCHEMA><SCHEMA_NAME>S</SCHEMA_NAME><SCHEMA_ALIAS></SCHEMA_ALIAS><SCHEMA_TYPE>0</SCHEMA_TYPE>"
    "<SCHEMA_AUX_DB>0</SCHEMA_AUX_DB><SCHEMA_SEGMENT_SIZE>0</SCHEMA_SEGMENT_SIZE>"
    "<SCHEMA_BASIC_SECTION><SECTION_NAME>X</SECTION_NAME><SECTION_ALIAS></SECTION_ALIAS>"
    "<DATA_TYPE>QSTRING</DATA_TYPE><INDEX_TYPE>DO_NOT_INDEX</INDEX_TYPE><DEFAULT_VALUE></DEFAULT_VALUE>"
    "<DELIM_STRING></DELIM_STRING><DEL_STRING></DEL_STRING><STEMMING_OPTION>0</STEMMING_OPTION>"
    "<HANJA_OPTION>0</HANJA_OPTION><STOPWORD_OPTION>0</STOPWORD_OPTION><REMOVE_TAG>0</REMOVE_TAG>"
    "<INDEX_BIGRAM>0</INDEX_BIGRAM><INDEX_START_POSITION>-1</INDEX_START_POSITION>"
    "<INDEX_END_POSITION>-1</INDEX_END_POSITION></SCHEMA_BASIC_SECTION>";

std::string minimal(const std::string& schemaExtra, const std::string& rest = "") {
    // schemaExtra goes directly after the basic section and so still inside the schema, while rest
    // goes after </SCHEMA>, on the level of the tables and user entries.
    return "<QUARVEL_DB>\n<DB_NAME> db </DB_NAME>\n" +
           replaced(kMinimalSchema, "</SCHEMA_BASIC_SECTION>", "</SCHEMA_BASIC_SECTION>" + schemaExtra) +
           "</SCHEMA>\n" + rest + "</QUARVEL_DB>\n";
}

TEST(CatalogReader, ReadsThePrintedFixture) {
    const Read r = read_text(FixtureText());
    ASSERT_EQ(r.rc, 0) << r.why;
    ASSERT_EQ(r.schemas.size(), 2u);
    const TABLE_SCHEMA& s = r.schemas[0];
    EXPECT_EQ(s.schema_name, "S1");
    EXPECT_EQ(s.alias, "");
    EXPECT_EQ(s.df_in_segment, "2000000000");
    // The sizes are asserted and not just expected, because the lines below index into the lists.
    ASSERT_EQ(s.BS.size(), 5u);
    const Basic_Section& t = s.BS[3];
    EXPECT_STREQ(t.secName, "TITLE");
    EXPECT_STREQ(t.alias, "title");
    // The leading blank is part of the value: delimiter strings are not trimmed the way names are.
    // The virtual section below has a single blank as its whole delimiter.
    EXPECT_STREQ(t.delimstring, " ,.");
    EXPECT_STREQ(t.delstring, "'");
    EXPECT_TRUE(t.stemming && !t.hanja && t.stopword && !t.removeElementTag && t.indexBigram);
    EXPECT_EQ(t.idxStartPosition, 0);
    EXPECT_EQ(t.idxEndPosition, 10);
    EXPECT_EQ(t._type, 6);
    EXPECT_EQ(s.BS[2]._size, 16);  // derived from "QCHAR[16]"
    EXPECT_TRUE(s.BS[2]._static_section);
    ASSERT_EQ(s.VS.size(), 1u);
    EXPECT_STREQ(s.VS[0].delimstring, " ");
    EXPECT_EQ(s.VS[0].secList, (std::vector<std::string>{"TITLE", "BODY"}));
    ASSERT_EQ(s.US.size(), 1u);
    EXPECT_EQ(s.US[0].secList, (std::vector<std::string>{"TITLE", "ALL"}));
    EXPECT_EQ(s.PK, std::vector<std::string>{"ID"});
    // The third word is one Korean character in its three UTF-8 bytes.
    EXPECT_EQ(s.SW, (std::set<std::string>{"a", "the", "\xEA\xB7\xB8"}));
    const TABLE_SCHEMA& s2 = r.schemas[1];
    // The lists of S2 are empty, so virtual, union, key and stop word blocks may be absent from a
    // schema.
    EXPECT_TRUE(s2.aux_flag && !s2.type && s2.VS.empty() && s2.US.empty() && s2.PK.empty() && s2.SW.empty());
    ASSERT_EQ(r.tables.size(), 3u);
    const TABLE_INFO& c = r.tables[2];
    // Joining the fields with "|" checks all seven at once and shows the whole entry when one is
    // wrong. The numbers are kept as text in TABLE_INFO.
    EXPECT_EQ(c.table_name + "|" + c.alias + "|" + c.schema_name + "|" + c.type + "|" + c.aux_flag + "|" +
                  c.df_in_segment + "|" + c.id,
              "C|\xEC\x94\xA8|S2|0|1|1000|3");
    ASSERT_EQ(r.users.size(), 2u);
    EXPECT_EQ(r.users[1].key, "__QUARVEL_DB_VERSION__");
    EXPECT_EQ(r.users[1].data, "QUARVEL-3.1.30");
}

TEST(CatalogReader, LayoutAndOrderDoNotMatter) {
    const std::string text = FixtureText();
    const Read written = read_text(text);
    // The reference has to be a good read; otherwise variants failing with the same code could
    // pass as equal.
    ASSERT_EQ(written.rc, 0);

    // One line, CR LF line ends.
    std::string one_line, crlf;
    // One pass builds both variants. A line end becomes CR LF in crlf and is dropped from
    // one_line, where a tab turns into a blank. "a\n\tb" gives "a\r\n\tb" and "a b".
    for (char ch : text) {
        if (ch == '\n')
            crlf += "\r\n";
        else
            crlf += ch, one_line += (ch == '\t' ? ' ' : ch);
    }
    // Blocks in the order USER_ENTITY, TABLE, SCHEMA.
    const std::size_t first_schema = text.find("\t<SCHEMA>"), first_table = text.find("\t<TABLE>"),
                      first_user = text.find("\t<USER_ENTITY>"), end = text.find("</QUARVEL_DB>");
    // The fixture runs heading, schemas, tables, users, closing tag. The four offsets cut it at
    // those borders, and the middle three pieces are joined again in reverse, with the order
    // inside each piece kept.
    const std::string reordered = text.substr(0, first_schema) + text.substr(first_user, end - first_user) +
                                  text.substr(first_table, first_user - first_table) +
                                  text.substr(first_schema, first_table - first_schema) + text.substr(end);
    // The list holds pointers, so the texts are not copied. Its type is spelled out for the loop.
    for (const std::string* t : std::initializer_list<const std::string*>{&one_line, &crlf, &reordered})
        EXPECT_EQ(difference(read_text(*t), written), "");
}

TEST(CatalogReader, ValuesAsTheFormatReadsThem) {
    // Key sections of two blocks are joined in order.
    Read r =
        read_text(minimal("<SCHEMA_PRIMARY_KEY_SECTION><SECTION_NAME> A </SECTION_NAME></SCHEMA_PRIMARY_KEY_SECTION>"
                          "<SCHEMA_PRIMARY_KEY_SECTION><SECTION_NAME>B</SECTION_NAME></SCHEMA_PRIMARY_KEY_SECTION>"));
    ASSERT_EQ(r.rc, 0) << r.why;
    // The blanks around A are gone: section names are trimmed, unlike the stop words that follow.
    EXPECT_EQ(r.schemas[0].PK, (std::vector<std::string>{"A", "B"}));

    // Stop words are taken exactly; a word twice is kept once.
    r =
        read_text(minimal("<SCHEMA_STOPWORD><STOPWORD> of </STOPWORD><STOPWORD>x</STOPWORD></SCHEMA_STOPWORD>"
                          "<SCHEMA_STOPWORD><STOPWORD>x</STOPWORD></SCHEMA_STOPWORD>"));
    ASSERT_EQ(r.rc, 0) << r.why;
    // " of " keeps its blanks. x appears in both blocks and is stored once, without being refused
    // as a second schema or table of one name would be.
    EXPECT_EQ(r.schemas[0].SW, (std::set<std::string>{" of ", "x"}));

    // Only "0" is false.
    r = read_text(replaced(minimal(""), "<SCHEMA_TYPE>0", "<SCHEMA_TYPE>false"));
    ASSERT_EQ(r.rc, 0) << r.why;
    // The word "false" reads as true because it is not "0". The aux flag, still "0", shows the
    // other side.
    EXPECT_TRUE(r.schemas[0].type);
    EXPECT_FALSE(r.schemas[0].aux_flag);

    // Numbers are read up to the first other character.
    r = read_text(replaced(minimal(""), "<INDEX_END_POSITION>-1", "<INDEX_END_POSITION> 12cm"));
    ASSERT_EQ(r.rc, 0) << r.why;
    // " 12cm" gives 12: the blank in front is skipped and the reading stops at c. A value with no
    // digits to start from is refused instead, as "x3" and "-" are in the Refusals test.
    EXPECT_EQ(r.schemas[0].BS[0].idxEndPosition, 12);

    // A value of the longest length that fits its field.
    r = read_text(replaced(minimal(""), "<DEFAULT_VALUE>", "<DEFAULT_VALUE>" + std::string(1023, 'd')));
    ASSERT_EQ(r.rc, 0) << r.why;
    // One byte more is refused: the Refusals test has a default of 1024 bytes.
    EXPECT_EQ(std::string(r.schemas[0].BS[0].defValue).size(), 1023u);
}

TEST(CatalogReader, Refusals) {
    const std::string fx = FixtureText();
    // Used to give a catalog that has a table but no schema.
    const std::string table_a = block(fx, "\t<TABLE>", "</TABLE>");
    const std::string user = block(fx, "\t<USER_ENTITY>", "</USER_ENTITY>");
    const std::string sources =
        "\t\t\t\t<BASIC_SECTION_NAME> TITLE </BASIC_SECTION_NAME>\n"
        "\t\t\t\t<BASIC_SECTION_NAME> BODY </BASIC_SECTION_NAME>\n";
    std::string no_basic = fx;
    // Removes the basic section blocks one by one. Each round finds the first one left and
    // measures it with block from that same position, so the length erased belongs to the block at
    // that place. The loop ends when none is left.
    for (std::string::size_type at; (at = no_basic.find("\t\t<SCHEMA_BASIC_SECTION>")) != std::string::npos;)
        no_basic.erase(at, block(no_basic, "\t\t<SCHEMA_BASIC_SECTION>", "</SCHEMA_BASIC_SECTION>", at).size());
    // Apart from the two built up from pieces, the rows are mostly the good fixture with one spot
    // changed, so the refusal can be put down to that spot. The limits sit just past what is
    // allowed: 32768 is one more than the largest signed 16-bit number, 32767.
    const struct {
        const char* what;
        std::string text;
        // 2 is expected for a database name that differs, even if just in case, and 1 for the
        // other refusals.
        int rc;
    } cases[] = {
        {"empty file", "", 1},
        {"no DB_NAME", replaced(fx, "<DB_NAME> db </DB_NAME>", ""), 1},
        {"DB_NAME in another case", replaced(fx, "<DB_NAME> db ", "<DB_NAME> DB "), 2},
        {"no schema", minimal("").substr(0, minimal("").find("<SCHEMA>")) + table_a + "</QUARVEL_DB>\n", 1},
        {"a schema without basic sections", no_basic, 1},
        {"a virtual section without sources", replaced(fx, sources, ""), 1},
        {"a missing value tag", replaced(fx, "<SCHEMA_AUX_DB> 1 </SCHEMA_AUX_DB>", ""), 1},
        {"a lone opening marker", replaced(fx, "<ID> 2 </ID>", "<ID> 2"), 1},
        {"a lone closing marker", replaced(fx, "<USE_AUX_DB> 0 </USE_AUX_DB>", "0 </USE_AUX_DB>"), 1},
        {"a lone block marker", replaced(fx, "\t</TABLE>\n\n\t<TABLE>", "\n\t<TABLE>"), 1},
        {"a 300-byte alias", replaced(fx, "<TABLE_ALIAS> bee ", "<TABLE_ALIAS> " + std::string(300, 'b') + " "), 1},
        {"a 256-byte section name",
         replaced(fx, "<SECTION_NAME> BODY ", "<SECTION_NAME> " + std::string(256, 'b') + " "), 1},
        {"a 1024-byte default",
         replaced(fx, "<DEFAULT_VALUE> none ", "<DEFAULT_VALUE> " + std::string(1024, 'n') + " "), 1},
        {"a 128-byte delimiter string", replaced(fx, "<DELIM_STRING> ,.", "<DELIM_STRING>" + std::string(128, ',')), 1},
        {"a table named ../x", replaced(fx, "<TABLE_NAME> B ", "<TABLE_NAME> ../x "), 1},
        {"a schema named .",
         replaced(fx, "<SCHEMA_NAME> S2 </SCHEMA_NAME>\n\t\t<SCHEMA_ALIAS>",
                  "<SCHEMA_NAME> . </SCHEMA_NAME>\n\t\t<SCHEMA_ALIAS>"),
         1},
        {"a section name with a slash", replaced(fx, "<UNION_SECTION_NAME> TXT ", "<UNION_SECTION_NAME> T/X "), 1},
        {"a table id above 16 bits", replaced(fx, "<ID> 3 ", "<ID> 32768 "), 1},
        {"a table id that is no number", replaced(fx, "<ID> 3 ", "<ID> x3 "), 1},
        {"a position that is no number", replaced(fx, "<INDEX_START_POSITION> 0 ", "<INDEX_START_POSITION> - "), 1},
        {"a negative segment size", replaced(fx, "<SEGMENT_SIZE> 1000 ", "<SEGMENT_SIZE> -1 "), 1},
        {"a schema twice",
         replaced(fx, "<SCHEMA_NAME> S2 </SCHEMA_NAME>\n\t\t<SCHEMA_ALIAS>",
                  "<SCHEMA_NAME> S1 </SCHEMA_NAME>\n\t\t<SCHEMA_ALIAS>"),
         1},
        {"a table twice", replaced(fx, "<TABLE_NAME> C ", "<TABLE_NAME> A "), 1},
        {"a table id twice", replaced(fx, "<ID> 3 ", "<ID> 1 "), 1},
        {"a user key twice", replaced(fx, "\t<USER_ENTITY>", user + "\n\t<USER_ENTITY>"), 1},
        {"a user entry without data", replaced(fx, "<USER_DATA> hello world </USER_DATA>", ""), 1},
    };
    for (const auto& c : cases) {
        const Read r = read_text(c.text);
        EXPECT_EQ(r.rc, c.rc) << c.what;
        // A refusal must come with a reason, whatever its wording.
        EXPECT_FALSE(r.why.empty()) << c.what;
    }
    std::vector<TABLE_SCHEMA> s;
    std::vector<TABLE_INFO> t;
    std::vector<USER_ENTITY> u;
    // A file that cannot be opened gives 1 like a bad text. The reason argument is left out here,
    // so a caller need not ask for it.
    EXPECT_EQ(readCatalogFile("db", "/nonexistent/cat.txt", s, t, u), 1);
}

TEST(CatalogReader, GetContentAndTrim) {
    EXPECT_EQ(trim(" \t\r\n a b \r\n"), "a b");
    EXPECT_EQ(trim(" \t\r\n"), "");
    std::vector<std::string> v;
    // Text outside the markers is passed over: x and y do not show up in the result.
    EXPECT_EQ(get_content("x<A> 1 </A>y<A>2</A>", "<A>", "</A>", v), 0);
    EXPECT_EQ(v, (std::vector<std::string>{"1", "2"}));
    // Emptied so that the comparison below sees the values of one call.
    v.clear();
    // The STOPWORD marker is treated apart from others: its value keeps the blanks that were
    // trimmed from <A> above.
    EXPECT_EQ(get_content("<STOPWORD> 1 </STOPWORD>", "<STOPWORD>", "</STOPWORD>", v), 0);
    EXPECT_EQ(v, std::vector<std::string>{" 1 "});
    // 1 means that neither marker occurs, and 2 that they do not pair up.
    EXPECT_EQ(get_content("<B>1</B>", "<A>", "</A>", v), 1);
    // The first pair is complete, yet the second opening marker without its end makes the whole
    // call return 2.
    EXPECT_EQ(get_content("<A>1</A><A>2", "<A>", "</A>", v), 2);
    // A closing marker alone is also 2 and not 1, so a damaged entry can be told from an absent
    // one.
    EXPECT_EQ(get_content("1</A>", "<A>", "</A>", v), 2);
}

}  // namespace
