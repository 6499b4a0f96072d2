// Query thesaurus: the file format, loading once per process, expansion by
// level, and both places of the expansion in a parse.
#include <gtest/gtest.h>

#include <memory>

#include "common/test_files.h"
#include "query/QueryThesaurus.h"
#include "support/query_fixture.h"

namespace {

// Sample text for this suite, mixing lower-case and upper-case tags, a self-closing level beside
// one with an end tag, and an entry inside a comment. It loads as two entries, CAR with two
// related words and NEW YORK with one. The tests below count these, so a new entry here changes
// their numbers.
const char* kThesaurus =
    "<!-- related words -->\n"
    "<word name=\"car\">\n"
    "  <level no=\"1\" value=\"automobile\"/>\n"
    "  <level no=\"2\" value=\"vehicle\"></level>\n"
    "</word>\n"
    "<WORD NAME=\"new york\"><LEVEL NO=\"1\" VALUE=\"nyc\"/></WORD>\n"
    "<!-- <WORD NAME=\"hidden\"><LEVEL NO=\"1\" VALUE=\"gone\"/></WORD> -->\n";

// The loaded flag and the word pool belong to the process, not to a parser, so the fixture resets
// both around each test. Without that, a test would find the flag set by the one before it, and
// its own load would return early with the old words.
class Thesaurus : public testing::Test {
protected:
    void SetUp() override {
        gThesaurusLoaded() = false;
        gThesaurusPool().clear();
        file_ = dir_.file("thesaurus.txt");
        WriteFileBytes(file_, kThesaurus);
    }
    // Leaves nothing loaded for later tests in the same process, including those that don't use
    // this fixture.
    void TearDown() override {
        gThesaurusLoaded() = false;
        gThesaurusPool().clear();
    }
    TempDir dir_;
    std::string file_;
};

TEST_F(Thesaurus, FileFormat) {
    ThesaurusPool pool;
    // Names and related words are stored in upper case whatever the file holds, so lookups in the
    // pool must use upper-case keys.
    ASSERT_EQ(ParseThesaurusText(kThesaurus, pool), 0);
    ASSERT_EQ(pool.size(), 2u);
    // Fatal, since the next lines index elements 0 and 1.
    ASSERT_EQ(pool["CAR"].size(), 2u);
    EXPECT_EQ(pool["CAR"][0].levelNo, 1);
    EXPECT_EQ(pool["CAR"][0].relatedWord, "AUTOMOBILE");
    EXPECT_EQ(pool["CAR"][1].relatedWord, "VEHICLE");
    EXPECT_EQ(pool["NEW YORK"][0].relatedWord, "NYC");
    EXPECT_EQ(pool.count("HIDDEN"), 0u);

    // A block over 5,000 bytes is skipped; the rest loads.
    ThesaurusPool big;
    // The padding alone is 5,000 bytes, so with its tags the block is over the limit. Such a block
    // is dropped without an error: the parse still returns 0 and goes on to the entries after it.
    const std::string pad(5000, ' ');
    EXPECT_EQ(ParseThesaurusText("<WORD NAME=\"a\">" + pad + "<LEVEL NO=\"1\" VALUE=\"b\"/></WORD>" + kThesaurus, big),
              0);
    EXPECT_EQ(big.count("A"), 0u);
    EXPECT_EQ(big.count("CAR"), 1u);

    // A field of 1,024 characters is refused, both as a name and as a related word. The last check
    // cuts one character off and passes, so 1,023 is the longest related word accepted.
    const std::string longField(1024, 'x');
    // In order: an unclosed comment, an unclosed word, a word without NAME, a level without NO, a
    // level without VALUE, and a level neither self-closed nor ended. They share one code, so the
    // failing text is printed with it.
    const char* invalid[] = {"<!-- open",
                             "<WORD NAME=\"a\">",
                             "<WORD X=\"a\"></WORD>",
                             "<WORD NAME=\"a\"><LEVEL VALUE=\"b\"/></WORD>",
                             "<WORD NAME=\"a\"><LEVEL NO=\"1\"/></WORD>",
                             "<WORD NAME=\"a\"><LEVEL NO=\"1\" VALUE=\"b\"></WORD>"};
    for (const char* text : invalid) {
        ThesaurusPool p;
        EXPECT_EQ(ParseThesaurusText(text, p), -3502) << text;
    }
    ThesaurusPool p;
    EXPECT_EQ(ParseThesaurusText("<WORD NAME=\"" + longField + "\"><LEVEL NO=\"1\" VALUE=\"b\"/></WORD>", p), -3502);
    EXPECT_EQ(ParseThesaurusText("<WORD NAME=\"a\"><LEVEL NO=\"1\" VALUE=\"" + longField + "\"/></WORD>", p), -3502);
    EXPECT_EQ(ParseThesaurusText("<WORD NAME=\"a\"><LEVEL NO=\"1\" VALUE=\"" + longField.substr(1) + "\"/></WORD>", p),
              0);
}

TEST_F(Thesaurus, LoadsOnceAndRetriesFromAnEmptyPool) {
    const std::string second = dir_.file("second.txt");
    WriteFileBytes(second, "<WORD NAME=\"car\"><LEVEL NO=\"3\" VALUE=\"cart\"/></WORD>");
    const std::string empty = dir_.file("empty.txt");
    WriteFileBytes(empty, "");

    // An empty file fails the whole list, just as a missing one does. The good file comes first on
    // purpose: had its two CAR words stayed in the pool, the count of 3 further down would be
    // exceeded.
    EXPECT_EQ(LoadThesaurus(file_ + ", " + empty), -3501);
    EXPECT_FALSE(gThesaurusLoaded());
    EXPECT_EQ(LoadThesaurus(file_ + ", " + dir_.file("missing.txt")), -3501);
    // A word without levels is valid content, so the file that failed while empty now loads. The
    // list also mixes a comma and a line break as separators.
    WriteFileBytes(empty, "<WORD NAME=\"x\"></WORD>");
    ASSERT_EQ(LoadThesaurus(file_ + ", " + second + "\n" + empty), 0);
    EXPECT_TRUE(gThesaurusLoaded());
    // the failed loads left nothing behind; the files load in list order
    ASSERT_EQ(gThesaurusPool()["CAR"].size(), 3u);
    // The entry for the same name in the second file is appended to the first one's words, which
    // puts CART at index 2.
    EXPECT_EQ(gThesaurusPool()["CAR"][2].relatedWord, "CART");
    // loaded once: a changed list has no effect
    EXPECT_EQ(LoadThesaurus(dir_.file("missing.txt")), 0);
}

// The last argument picks the form: true gives alternatives in parentheses joined by "|", false
// gives words joined by blanks. The typed word comes first in its own spelling, while related
// words keep the upper case of the pool, so "Car" is found as CAR but written back as "Car".
TEST_F(Thesaurus, ExpansionByLevel) {
    ASSERT_EQ(LoadThesaurus(file_), 0);
    EXPECT_EQ(ExpandThesaurus("car", {1, 2}, QT_NO, true), "(car|AUTOMOBILE|VEHICLE)");
    EXPECT_EQ(ExpandThesaurus("Car", {1, 2}, QT_NO, false), "Car AUTOMOBILE VEHICLE");
    EXPECT_EQ(ExpandThesaurus("car", {2}, QT_NO, true), "(car|VEHICLE)");
    // Levels are not made unique: naming level 1 twice writes its word twice.
    EXPECT_EQ(ExpandThesaurus("car", {1, 1}, QT_NO, true), "(car|AUTOMOBILE|AUTOMOBILE)");
    EXPECT_EQ(ExpandThesaurus("new york", {1}, QT_YES, true), "(\"new york\"|\"NYC\")");
    EXPECT_EQ(ExpandThesaurus("bus", {1}, QT_YES, true), "\"bus\"");
    EXPECT_EQ(ExpandThesaurus("car", {}, QT_NO, true), "car");
    // The parts around "^" are looked up one by one, and a related word replaces its own part
    // while the rest stays. A text with "^" gets parentheses even when no part has an entry, but
    // only in the "|" form.
    EXPECT_EQ(ExpandThesaurus("car^bus", {1}, QT_NO, true), "(car^bus|AUTOMOBILE^bus)");
    EXPECT_EQ(ExpandThesaurus("a^b", {1}, QT_NO, true), "(a^b)");
    EXPECT_EQ(ExpandThesaurus("a^b", {1}, QT_NO, false), "a^b");
}

TEST_F(Thesaurus, LevelsInAParse) {
    struct Case {
        std::vector<int> levels;
        bool vector;
        const char* postfix;
        const char* extended;
    } cases[] = {
        {{1}, false, "title:car title:automobile |", "(title:car | title:automobile)"},
        {{2}, false, "title:car title:vehicle |", "(title:car | title:vehicle)"},
        {{-1}, false, "title:car title:automobile |", "(title:car | title:automobile)"},
        {{1, 2}, true, "title:car,automobile,vehicle", "title:(car automobile vehicle)"},
        {{-2}, true, "title:car,vehicle", "title:(car vehicle)"},
        {{}, false, "title:car", "title:car"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extended);
        // The parser is new for each case, but the pool loaded by the first case serves the later
        // ones, which works because they name the same file. In these cases a negative level
        // brings in the same words as the positive one.
        QueryParser p;
        p.InitParser(nullptr, qp_test::Schema());
        if (c.vector) p.SetQueryModeByVector();
        p.thesaurus_source_files = file_;
        p.thesaurus_levels = c.levels;
        ASSERT_EQ(p.ParseQuery("title:car", true), 0);
        EXPECT_EQ(qp_test::Postfix(p.queryNotation), c.postfix);
        EXPECT_EQ(p.mExtendQuery, c.extended);
    }
    // no levels: the files are not even read
    gThesaurusLoaded() = false;
    QueryParser p;
    p.InitParser(nullptr, qp_test::Schema());
    p.thesaurus_source_files = dir_.file("missing.txt");
    EXPECT_EQ(p.ParseQuery("title:car", true), 0);
    // The same parser and the same missing file now fail, because a level is set. ParseQuery hands
    // back the loader's code.
    p.thesaurus_levels = {1};
    EXPECT_EQ(p.ParseQuery("title:car", true), -3501);
}

// After a thesaurus level, the re-read of the extended text keeps a quoted
// value of an as-is section as the one value it was; the extended text
// itself carries no quotes. A multi-word related word of a token section
// still becomes words joined by WITHIN.
TEST_F(Thesaurus, QuotedAsIsValuesStayWholeAfterALevel) {
    // Replaces the file written by SetUp. Nothing has been loaded yet at this point, so the two
    // added entries are seen.
    WriteFileBytes(file_, std::string(kThesaurus) +
                              "<WORD NAME=\"bus\"><LEVEL NO=\"1\" VALUE=\"motor coach\"/></WORD>"
                              "<WORD NAME=\"x y\"><LEVEL NO=\"1\" VALUE=\"p&q\"/></WORD>");
    struct Case {
        const char* query;
        bool vector;
        const char* postfix;
        const char* extended;
    } cases[] = {
        {"code:\"a&b\"", false, "code:a&b", "code:a&b"},
        {"code:\"a&b\"", true, "code:a&b", "code:a&b"},
        {"code:\"a b\"", false, "code:a b", "code:a b"},
        {"code:\"a b\"", true, "code:a b", "code:a b"},
        {"code:\"bus\"", false, "code:bus code:motor coach |", "(code:bus | code:motor coach)"},
        {"code:\"x y\"", false, "code:x y code:p&q |", "(code:x y | code:p&q)"},
        {"code:a&b", false, "code:a code:b &", "(code:a & code:b)"},  // unquoted: two terms
        {"title:\"bus\"", false, "title:bus title:motor title:coach /W1 |",
         "(title:bus | (title:motor /W1 title:coach))"},
        {"title:\"bus\"", true, "title:bus,motor,coach", "title:(bus motor coach)"},
    };
    // Clears the flag and the pool so that every call loads the file anew. The return code is
    // checked with EXPECT because ASSERT macros can't be used in a function that returns a value.
    auto parse = [&](const char* query, bool vector, bool optimise) {
        gThesaurusLoaded() = false;
        gThesaurusPool().clear();
        auto p = std::make_unique<QueryParser>();
        p->InitParser(nullptr, qp_test::Schema());
        if (vector) p->SetQueryModeByVector();
        p->thesaurus_source_files = file_;
        p->thesaurus_levels = {1};
        EXPECT_EQ(p->ParseQuery(query, optimise), 0) << query;
        return p;
    };
    for (const Case& c : cases) {
        const auto p = parse(c.query, c.vector, true);
        EXPECT_EQ(qp_test::Postfix(p->queryNotation), c.postfix) << c.query << (c.vector ? " vector" : "");
        EXPECT_EQ(p->mExtendQuery, c.extended) << c.query << (c.vector ? " vector" : "");
    }
    // Unoptimised, the extended text is the one written before the re-read.
    const auto p = parse("code:\"a&b\" | code:\"a b\"", false, false);
    // Each quoted value is one operand, so the "&" inside the first is text and the only operator
    // is the "|" between the two.
    EXPECT_EQ(qp_test::Postfix(p->queryNotation), "code:a&b code:a b |");
    EXPECT_EQ(p->mExtendQuery, "(code:a&b | code:a b)");
}

}  // namespace
