// Everything a parse gives a retrieval, over queries of every shape: the
// code and message, the postfix nodes, the extended text, the term lists,
// the highlight terms with their index types, and whether locations are
// needed; Korean words over the shipped dictionaries, a thesaurus of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/shipped_dictionaries.h"
#include "common/test_files.h"
#include "query/QueryThesaurus.h"
#include "support/query_fixture.h"

namespace {

// The analyser tests' key-base rule; this suite takes slot 15.
int KeyBase() { return 0x30000000 + (getpid() % 0x7FFF) * 0x2000 + 15 * 0x200; }

// The two entries differ on purpose in the case of their tags and attributes, so the loader has to
// accept both spellings; the nyc expected in ThesaurusLevels depends on the upper-case one. car
// has a synonym at level 1 and another at level 2, which lets a test tell the levels apart. new
// york has level 1 only and is a name of two words, so it can match a quoted phrase but not a
// single word.
const char* kThesaurus =
    "<word name=\"car\"><level no=\"1\" value=\"automobile\"/><level no=\"2\" value=\"vehicle\"/></word>\n"
    "<WORD NAME=\"new york\"><LEVEL NO=\"1\" VALUE=\"nyc\"/></WORD>\n";

// Writes a term list as section:value pairs with one space between them, in list order and with
// duplicates kept, so a change of order or a repeated entry fails a comparison. An empty list
// gives an empty string, which is why the expected strings show two spaces after "stop" when a
// query has no stop words.
std::string Terms(const std::vector<section_t>& list) {
    std::string s;
    // The separator depends on whether anything has been written yet: the first pair gets none and
    // the later ones get a space, so title and body entries for x come out as "title:x body:x"
    // with no space at either end.
    for (const section_t& t : list) s += (s.empty() ? "" : " ") + t.secName + ":" + t.secVal;
    return s;
}

// Works like Terms but adds the index type code after a slash, and an h when useHanjaToHangul is
// set. None of the expected strings in this file has that h, not even the one for kor:學校, so a
// term that gained the flag would fail its row.
std::string HighTerms(const std::vector<high_section_t>& list) {
    std::string s;
    for (const high_section_t& t : list)
        s += (s.empty() ? "" : " ") + t.secName + ":" + t.secVal + "/" + std::to_string(t.idxType) +
             (t.useHanjaToHangul ? "h" : "");
    return s;
}

// One row of a table: the query, the four settings of the parser and the single string that
// Outputs must return. Rows are filled by position in braces, so the order of the fields is part
// of every table below. The two bools stand side by side, and swapping them would still compile
// while testing another setting.
struct Case {
    const char* query;
    // True packs the words of a value into one operand, false gives each word its own: title:apple
    // banana is "title:apple,banana" as a vector and "title:apple title:banana &" as a boolean
    // query. Explicit operators survive in both modes, so title:x /w3 y has two operands either
    // way. Each vector row that parses expects loc 1, whatever the query.
    bool vector;
    // Passed on to ParseQuery. In boolean rows it drops stop words and repeated operands and
    // regroups chains to the right: title:a b c d changes from (((a & b) & c) & d) to (a & (b & (c
    // & d))). The vector rows of EnglishShapes expect the same string with and without it, so
    // title:apple apple keeps both terms there.
    bool optimise;
    // The level given to SetUseTermExpansion, 0 to 3 in the tables. For kor:학교에서, 0 keeps the word
    // as typed, 1 and 2 give 학교 or 학교에서, and 3 leaves 학교 alone. Levels 1 and 2 part only on the
    // quoted Korean phrase, where 1 keeps 형태소분석 whole and 2 also offers its two parts.
    int expansion;
    // Thesaurus levels to add, where the sign matters as well as the number. For a single word, 1
    // and -1 find the same synonym, but with a negative level it enters the term lists right after
    // its word, and with a positive one after all the words typed. Only a negative level matches a
    // whole quoted phrase. Several levels may be given, and {1, 2} adds both synonyms of car.
    std::vector<int> thesaurus;
    // The complete result of Outputs, spaces included. A refused query has the short form with
    // code and message, such as "rc -3301 | section : nosuch", and a message that is empty leaves
    // a blank after the bar that must stay in the literal.
    const char* want;
};

// Runs one case and flattens what the parser produced into a single string, so that a row pins all
// the outputs at once and a change in any of them shows up. The settings must be in place before
// ParseQuery, since the parse reads them, and the output members are read only after it has
// returned 0.
std::string Outputs(const Case& c) {
    // A new parser for each case, so that neither mode, expansion and levels nor the lists of one
    // row can reach the next one. The rows can therefore be reordered, added or removed freely.
    QueryParser p;
    p.InitParser(nullptr, qp_test::Schema());
    // The mode is set explicitly on both branches, so no row depends on which mode a new parser
    // starts in. The operator for spaces is left as InitParser leaves it, and the tables show it
    // acting as &: title:apple banana becomes "title:apple title:banana &".
    if (c.vector)
        p.SetQueryModeByVector();
    else
        p.SetQueryModeByBoolean();
    p.SetUseTermExpansion(c.expansion);
    // Assigned directly, as the levels are a public member and not set through a call like the
    // other settings. An empty list in a row asks for no synonyms, which keeps the English and
    // Korean tables independent of the thesaurus that SetUp loads for every test.
    p.thesaurus_levels = c.thesaurus;
    const int rc = p.ParseQuery(c.query, c.optimise);
    // A refused query is described by its code and message alone. Returning here keeps the nodes
    // and lists out of the comparison, so no row says anything about their state after a failure.
    // The title:hello*world query, for example, ends as "rc -3108 | " with nothing after the bar.
    if (rc != 0) return "rc " + std::to_string(rc) + " | " + p.mErrorMsg;
    std::string vectorOptions;
    // Adds one letter for each operand, so the number of letters is also the number of operands:
    // title:apple banana gives "aa" as a boolean query and "a" as a vector. Operators are skipped
    // because their option is VECTOR_UNDEF, which would otherwise print as a. The letter o stands
    // for VECTOR_OR alone, and no row expects it because the space operator is never set to TY_OR
    // here.
    for (const RureDavar& n : p.queryNotation)
        if (n.NodeType == QNODE_OPERAND) vectorOptions += n.VectorOption == VECTOR_OR ? "o" : "a";
    // The order of the parts is fixed by every expected string: postfix nodes, option letters,
    // extended query, then the all, pure, stop and high lists and the location flag. The bar
    // between the parts is also the OR operator inside queries, so the string cannot be split on
    // it and is compared whole. In the postfix part a comma joins the terms of one node and ~s
    // marks a stop word, as in "title:the~s,apple,of~s".
    return qp_test::Postfix(p.queryNotation) + " | " + vectorOptions + " | " + p.mExtendQuery + " | all " +
           Terms(p.mAllTerms) + " | pure " + Terms(p.mPureTerms) + " | stop " + Terms(p.mStopWords) + " | high " +
           HighTerms(p.mHighTerms) + " | loc " + (p.mNeedLocationInfo ? "1" : "0");
}

// Shares the shipped dictionaries across the suite and gives each test a freshly loaded thesaurus.
// The dictionaries are loaded once, before the first test, while the thesaurus lives in
// process-wide state that SetUp and TearDown both reset. The tests themselves are only tables
// handed to Check.
class ParseOutputs : public testing::Test {
protected:
    // Loaded once for the suite, since the tests only read the dictionaries through the parser.
    // The key base comes from the process id, which keeps most processes that run at the same time
    // apart; ids that differ by 0x7FFF share one. The largest base is 0x30000000 + 0x7FFE * 0x2000
    // + 0x1E00 = 0x3FFFDE00, which still fits a signed 32-bit int. Slot 15 is the last of the
    // sixteen 0x200 slots in a 0x2000 block.
    static void SetUpTestSuite() { ASSERT_EQ(shipped_dictionaries::Load(KeyBase()), 0); }
    // KeyBase gives the same number here as in the load, because the process id does not change
    // between the two calls. Unloading under another base would miss the dictionaries loaded
    // above.
    static void TearDownTestSuite() { shipped_dictionaries::Unload(KeyBase()); }
    void SetUp() override {
        // The flag and the pool are globals reached through functions that return references, so
        // they outlive the fixture and may hold what an earlier test left. Both are reset before
        // the load: the flag has to agree with the emptied pool, and the synonyms found must come
        // from this file's two entries alone.
        gThesaurusLoaded() = false;
        gThesaurusPool().clear();
        const std::string file = dir_.file("thesaurus.txt");
        // The file has to exist before LoadThesaurus is called with its path. It is written again
        // for every test, because each test has a fixture object, and so a dir_, of its own.
        WriteFileBytes(file, kThesaurus);
        // A fatal failure in SetUp makes the framework skip the test body, so a thesaurus that did
        // not load is reported once here and not as a mismatch in every row that expects a
        // synonym. TearDown still runs in that case.
        ASSERT_EQ(LoadThesaurus(file), 0);
    }
    // Leaves the process as if no thesaurus had been loaded, so that a later test in the same
    // program does not pick up synonyms for car or new york. SetUp does the same reset, which
    // covers the opposite case of an earlier test that left something behind.
    void TearDown() override {
        gThesaurusLoaded() = false;
        gThesaurusPool().clear();
    }
    // Runs the rows in order, each through its own call of Outputs. It is static because it needs
    // nothing from the fixture object: the thesaurus and the dictionaries are reached through
    // shared state, not through members.
    static void Check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            // Labels a failure with the settings of its row, since the line number reported is the
            // same for all of them. The first vector row with optimisation reads "title:apple
            // [vector] [optimised] expansion 0". The trace lasts for one turn of the loop, so a
            // label never sticks to the next row. The thesaurus levels are not part of it.
            SCOPED_TRACE(std::string(c.query) + (c.vector ? " [vector]" : " [boolean]") +
                         (c.optimise ? " [optimised]" : "") + " expansion " + std::to_string(c.expansion));
            // A mismatch is recorded and the loop goes on, so one run lists all the rows that a
            // change in the parser affects. The comparison is by content, as the left side is a
            // std::string.
            EXPECT_EQ(Outputs(c), c.want);
        }
    }
    // Constructed with the fixture, before SetUp runs, so the directory is ready when the
    // thesaurus file is written into it. It lives until the fixture is destroyed, after TearDown.
    TempDir dir_;
};


// Each query first runs in four rows, boolean and vector, both without and with optimisation, at
// expansion 0. Six of them run again at the end with expansion 1, which changes only the quoted
// phrase: body:"new york city" turns from three operands joined by /W1 into the single operand
// "new york city", and the location flag falls to 0 because no distance operator is left. A new
// query shape should get the same four rows.
TEST_F(ParseOutputs, EnglishShapes) {
    // The nodes and the term lists need not agree. For code:"a&b" the node keeps a&b whole while
    // the lists hold a and b; for chars:abc the nodes are single characters while the lists keep
    // abc. The vector node of title:a b c d holds only a, though all four letters are listed and
    // highlighted. A union such as U becomes one branch for each source joined by |, whereas all
    // stays one operand and only its highlights name title and body. In boolean rows the flag is 1
    // exactly where a /W or /N remains.
    Check({
        {"title:apple", false, false, 0, {},
         "title:apple | a | title:apple | all title:apple | pure title:apple | stop  | high title:apple/104 | loc 0"},
        {"title:apple", false, true, 0, {},
         "title:apple | a | title:apple | all title:apple | pure title:apple | stop  | high title:apple/104 | loc 0"},
        {"title:apple", true, false, 0, {},
         "title:apple | a | title:apple | all title:apple | pure title:apple | stop  | high title:apple/104 | loc 1"},
        {"title:apple", true, true, 0, {},
         "title:apple | a | title:apple | all title:apple | pure title:apple | stop  | high title:apple/104 | loc 1"},
        {"title:apple banana", false, false, 0, {},
         "title:apple title:banana & | aa | (title:apple & title:banana) | all title:apple title:banana | pure title:apple title:banana | stop  | high title:apple/104 title:banana/104 | loc 0"},
        {"title:apple banana", false, true, 0, {},
         "title:apple title:banana & | aa | (title:apple & title:banana) | all title:apple title:banana | pure title:apple title:banana | stop  | high title:apple/104 title:banana/104 | loc 0"},
        {"title:apple banana", true, false, 0, {},
         "title:apple,banana | a | title:(apple banana) | all title:apple title:banana | pure title:apple title:banana | stop  | high title:apple/104 title:banana/104 | loc 1"},
        {"title:apple banana", true, true, 0, {},
         "title:apple,banana | a | title:(apple banana) | all title:apple title:banana | pure title:apple title:banana | stop  | high title:apple/104 title:banana/104 | loc 1"},
        {"body:\"new york city\"", false, false, 0, {},
         "body:new body:york /W1 body:city /W1 | aaa | ((body:new /W1 body:york) /W1 body:city) | all body:new body:york body:city | pure body:new body:york body:city | stop  | high body:new/104 body:york/104 body:city/104 | loc 1"},
        {"body:\"new york city\"", false, true, 0, {},
         "body:new body:york /W1 body:city /W1 | aaa | ((body:new /W1 body:york) /W1 body:city) | all body:new body:york body:city | pure body:new body:york body:city | stop  | high body:new/104 body:york/104 body:city/104 | loc 1"},
        {"body:\"new york city\"", true, false, 0, {},
         "body:new,york,city | a | body:(new york city) | all body:new body:york body:city | pure body:new body:york body:city | stop  | high body:new/104 body:york/104 body:city/104 | loc 1"},
        {"body:\"new york city\"", true, true, 0, {},
         "body:new,york,city | a | body:(new york city) | all body:new body:york body:city | pure body:new body:york body:city | stop  | high body:new/104 body:york/104 body:city/104 | loc 1"},
        {"title:x /w3 y", false, false, 0, {},
         "title:x title:y /W3 | aa | (title:x /W3 title:y) | all title:x title:y | pure title:x title:y | stop  | high title:x/104 title:y/104 | loc 1"},
        {"title:x /w3 y", false, true, 0, {},
         "title:x title:y /W3 | aa | (title:x /W3 title:y) | all title:x title:y | pure title:x title:y | stop  | high title:x/104 title:y/104 | loc 1"},
        {"title:x /w3 y", true, false, 0, {},
         "title:x title:y /W3 | aa | (title:x /W3 title:y) | all title:x title:y | pure title:x title:y | stop  | high title:x/104 title:y/104 | loc 1"},
        {"title:x /w3 y", true, true, 0, {},
         "title:x title:y /W3 | aa | (title:x /W3 title:y) | all title:x title:y | pure title:x title:y | stop  | high title:x/104 title:y/104 | loc 1"},
        {"title:x /n2 y", false, false, 0, {},
         "title:x title:y /N2 | aa | (title:x /N2 title:y) | all title:x title:y | pure title:x title:y | stop  | high title:x/104 title:y/104 | loc 1"},
        {"title:x /n2 y", false, true, 0, {},
         "title:x title:y /N2 | aa | (title:x /N2 title:y) | all title:x title:y | pure title:x title:y | stop  | high title:x/104 title:y/104 | loc 1"},
        {"title:x /n2 y", true, false, 0, {},
         "title:x title:y /N2 | aa | (title:x /N2 title:y) | all title:x title:y | pure title:x title:y | stop  | high title:x/104 title:y/104 | loc 1"},
        {"title:x /n2 y", true, true, 0, {},
         "title:x title:y /N2 | aa | (title:x /N2 title:y) | all title:x title:y | pure title:x title:y | stop  | high title:x/104 title:y/104 | loc 1"},
        {"(title,body):apple ! body:pear", false, false, 0, {},
         "title:apple body:apple | body:pear ! | aaa | ((title:apple | body:apple) ! body:pear) | all title:apple body:apple body:pear | pure title:apple body:apple body:pear | stop  | high title:apple/104 body:apple/104 body:pear/104 | loc 0"},
        {"(title,body):apple ! body:pear", false, true, 0, {},
         "title:apple body:apple | body:pear ! | aaa | ((title:apple | body:apple) ! body:pear) | all title:apple body:apple body:pear | pure title:apple body:apple body:pear | stop  | high title:apple/104 body:apple/104 body:pear/104 | loc 0"},
        {"(title,body):apple ! body:pear", true, false, 0, {},
         "title:apple body:apple | body:pear ! | aaa | ((title:apple | body:apple) ! body:pear) | all title:apple body:apple body:pear | pure title:apple body:apple body:pear | stop  | high title:apple/104 body:apple/104 body:pear/104 | loc 1"},
        {"(title,body):apple ! body:pear", true, true, 0, {},
         "title:apple body:apple | body:pear ! | aaa | ((title:apple | body:apple) ! body:pear) | all title:apple body:apple body:pear | pure title:apple body:apple body:pear | stop  | high title:apple/104 body:apple/104 body:pear/104 | loc 1"},
        {"U:apple pear", false, false, 0, {},
         "title:apple title:pear & body:apple body:pear & | | aaaa | ((title:apple & title:pear) | (body:apple & body:pear)) | all title:apple title:pear body:apple body:pear | pure title:apple title:pear body:apple body:pear | stop  | high title:apple/104 title:pear/104 body:apple/104 body:pear/104 | loc 0"},
        {"U:apple pear", false, true, 0, {},
         "title:apple title:pear & body:apple body:pear & | | aaaa | ((title:apple & title:pear) | (body:apple & body:pear)) | all title:apple title:pear body:apple body:pear | pure title:apple title:pear body:apple body:pear | stop  | high title:apple/104 title:pear/104 body:apple/104 body:pear/104 | loc 0"},
        {"U:apple pear", true, false, 0, {},
         "title:apple,pear body:apple,pear | | aa | (title:(apple pear) | body:(apple pear)) | all title:apple title:pear body:apple body:pear | pure title:apple title:pear body:apple body:pear | stop  | high title:apple/104 title:pear/104 body:apple/104 body:pear/104 | loc 1"},
        {"U:apple pear", true, true, 0, {},
         "title:apple,pear body:apple,pear | | aa | (title:(apple pear) | body:(apple pear)) | all title:apple title:pear body:apple body:pear | pure title:apple title:pear body:apple body:pear | stop  | high title:apple/104 title:pear/104 body:apple/104 body:pear/104 | loc 1"},
        {"all:apple", false, false, 0, {},
         "all:apple | a | all:apple | all all:apple | pure all:apple | stop  | high title:apple/112 body:apple/112 | loc 0"},
        {"all:apple", false, true, 0, {},
         "all:apple | a | all:apple | all all:apple | pure all:apple | stop  | high title:apple/112 body:apple/112 | loc 0"},
        {"all:apple", true, false, 0, {},
         "all:apple | a | all:apple | all all:apple | pure all:apple | stop  | high title:apple/112 body:apple/112 | loc 1"},
        {"all:apple", true, true, 0, {},
         "all:apple | a | all:apple | all all:apple | pure all:apple | stop  | high title:apple/112 body:apple/112 | loc 1"},
        {"title:appl*", false, false, 0, {},
         "title:appl* | a | title:appl* | all title:appl | pure title:appl | stop  | high title:appl/104 | loc 0"},
        {"title:appl*", false, true, 0, {},
         "title:appl* | a | title:appl* | all title:appl | pure title:appl | stop  | high title:appl/104 | loc 0"},
        {"title:appl*", true, false, 0, {},
         "title:appl* | a | title:appl* | all title:appl | pure title:appl | stop  | high title:appl/104 | loc 1"},
        {"title:appl*", true, true, 0, {},
         "title:appl* | a | title:appl* | all title:appl | pure title:appl | stop  | high title:appl/104 | loc 1"},
        {"code=AB-12", false, false, 0, {},
         "code:ab-12 | a | code:ab-12 | all code:ab-12 | pure code:ab-12 | stop  | high code:ab-12/102 | loc 0"},
        {"code=AB-12", false, true, 0, {},
         "code:ab-12 | a | code:ab-12 | all code:ab-12 | pure code:ab-12 | stop  | high code:ab-12/102 | loc 0"},
        {"code=AB-12", true, false, 0, {},
         "code:ab-12 | a | code:ab-12 | all code:ab-12 | pure code:ab-12 | stop  | high code:ab-12/102 | loc 1"},
        {"code=AB-12", true, true, 0, {},
         "code:ab-12 | a | code:ab-12 | all code:ab-12 | pure code:ab-12 | stop  | high code:ab-12/102 | loc 1"},
        {"code:\"a&b\"", false, false, 0, {},
         "code:a&b | a | code:a&b | all code:a code:b | pure code:a code:b | stop  | high code:a/102 code:b/102 | loc 0"},
        {"code:\"a&b\"", false, true, 0, {},
         "code:a&b | a | code:a&b | all code:a code:b | pure code:a code:b | stop  | high code:a/102 code:b/102 | loc 0"},
        {"code:\"a&b\"", true, false, 0, {},
         "code:a&b | a | code:a&b | all code:a code:b | pure code:a code:b | stop  | high code:a/102 code:b/102 | loc 1"},
        {"code:\"a&b\"", true, true, 0, {},
         "code:a&b | a | code:a&b | all code:a code:b | pure code:a code:b | stop  | high code:a/102 code:b/102 | loc 1"},
        {"price<100", false, false, 0, {},
         "price:<100 | a | price<100 | all price:100 | pure price:100 | stop  | high price:100/103 | loc 0"},
        {"price<100", false, true, 0, {},
         "price:<100 | a | price<100 | all price:100 | pure price:100 | stop  | high price:100/103 | loc 0"},
        {"price<100", true, false, 0, {},
         "price:<100 | a | price<100 | all price:100 | pure price:100 | stop  | high price:100/103 | loc 1"},
        {"price<100", true, true, 0, {},
         "price:<100 | a | price<100 | all price:100 | pure price:100 | stop  | high price:100/103 | loc 1"},
        {"price>=7", false, false, 0, {},
         "price:>=7 | a | price>=7 | all price:7 | pure price:7 | stop  | high price:7/103 | loc 0"},
        {"price>=7", false, true, 0, {},
         "price:>=7 | a | price>=7 | all price:7 | pure price:7 | stop  | high price:7/103 | loc 0"},
        {"price>=7", true, false, 0, {},
         "price:>=7 | a | price>=7 | all price:7 | pure price:7 | stop  | high price:7/103 | loc 1"},
        {"price>=7", true, true, 0, {},
         "price:>=7 | a | price>=7 | all price:7 | pure price:7 | stop  | high price:7/103 | loc 1"},
        {"year:2000~2010", false, false, 0, {},
         "year:2000~2010 | a | year:2000 ~ 2010 | all year:2000 year:2010 | pure year:2000 year:2010 | stop  | high year:2000/103 year:2010/103 | loc 0"},
        {"year:2000~2010", false, true, 0, {},
         "year:2000~2010 | a | year:2000 ~ 2010 | all year:2000 year:2010 | pure year:2000 year:2010 | stop  | high year:2000/103 year:2010/103 | loc 0"},
        {"year:2000~2010", true, false, 0, {},
         "year:2000~2010 | a | year:2000 ~ 2010 | all year:2000 year:2010 | pure year:2000 year:2010 | stop  | high year:2000/103 year:2010/103 | loc 1"},
        {"year:2000~2010", true, true, 0, {},
         "year:2000~2010 | a | year:2000 ~ 2010 | all year:2000 year:2010 | pure year:2000 year:2010 | stop  | high year:2000/103 year:2010/103 | loc 1"},
        {"title:the apple of", false, false, 0, {},
         "title:the~s title:apple & title:of~s & | aaa | ((title:the & title:apple) & title:of) | all title:the title:apple title:of | pure title:apple | stop title:the title:of | high title:apple/104 | loc 0"},
        {"title:the apple of", false, true, 0, {},
         "title:apple | a | title:apple | all title:the title:apple title:of | pure title:apple | stop title:the title:of | high title:apple/104 | loc 0"},
        {"title:the apple of", true, false, 0, {},
         "title:the~s,apple,of~s | a | title:(the apple of) | all title:the title:apple title:of | pure title:apple | stop title:the title:of | high title:apple/104 | loc 1"},
        {"title:the apple of", true, true, 0, {},
         "title:the~s,apple,of~s | a | title:(the apple of) | all title:the title:apple title:of | pure title:apple | stop title:the title:of | high title:apple/104 | loc 1"},
        {"title:apple | body:pear & code=x", false, false, 0, {},
         "title:apple body:pear code:x & | | aaa | (title:apple | (body:pear & code:x)) | all title:apple body:pear code:x | pure title:apple body:pear code:x | stop  | high title:apple/104 body:pear/104 code:x/102 | loc 0"},
        {"title:apple | body:pear & code=x", false, true, 0, {},
         "title:apple body:pear code:x & | | aaa | (title:apple | (body:pear & code:x)) | all title:apple body:pear code:x | pure title:apple body:pear code:x | stop  | high title:apple/104 body:pear/104 code:x/102 | loc 0"},
        {"title:apple | body:pear & code=x", true, false, 0, {},
         "title:apple body:pear code:x & | | aaa | (title:apple | (body:pear & code:x)) | all title:apple body:pear code:x | pure title:apple body:pear code:x | stop  | high title:apple/104 body:pear/104 code:x/102 | loc 1"},
        {"title:apple | body:pear & code=x", true, true, 0, {},
         "title:apple body:pear code:x & | | aaa | (title:apple | (body:pear & code:x)) | all title:apple body:pear code:x | pure title:apple body:pear code:x | stop  | high title:apple/104 body:pear/104 code:x/102 | loc 1"},
        {"(title:a | body:b) & (title:c /N2 body:the)", false, false, 0, {},
         "title:a body:b | title:c body:the /N2 & | aaaa | ((title:a | body:b) & (title:c /N2 body:the)) | all title:a body:b title:c body:the | pure title:a body:b title:c body:the | stop  | high title:a/104 body:b/104 title:c/104 body:the/104 | loc 1"},
        {"(title:a | body:b) & (title:c /N2 body:the)", false, true, 0, {},
         "title:a body:b | title:c body:the /N2 & | aaaa | ((title:a | body:b) & (title:c /N2 body:the)) | all title:a body:b title:c body:the | pure title:a body:b title:c body:the | stop  | high title:a/104 body:b/104 title:c/104 body:the/104 | loc 1"},
        {"(title:a | body:b) & (title:c /N2 body:the)", true, false, 0, {},
         "title:a body:b | title:c body:the /N2 & | aaaa | ((title:a | body:b) & (title:c /N2 body:the)) | all title:a body:b title:c body:the | pure title:a body:b title:c body:the | stop  | high title:a/104 body:b/104 title:c/104 body:the/104 | loc 1"},
        {"(title:a | body:b) & (title:c /N2 body:the)", true, true, 0, {},
         "title:a body:b | title:c body:the /N2 & | aaaa | ((title:a | body:b) & (title:c /N2 body:the)) | all title:a body:b title:c body:the | pure title:a body:b title:c body:the | stop  | high title:a/104 body:b/104 title:c/104 body:the/104 | loc 1"},
        {"title:apple apple", false, false, 0, {},
         "title:apple title:apple & | aa | (title:apple & title:apple) | all title:apple | pure title:apple | stop  | high title:apple/104 | loc 0"},
        {"title:apple apple", false, true, 0, {},
         "title:apple | a | title:apple | all title:apple | pure title:apple | stop  | high title:apple/104 | loc 0"},
        {"title:apple apple", true, false, 0, {},
         "title:apple,apple | a | title:(apple apple) | all title:apple | pure title:apple | stop  | high title:apple/104 | loc 1"},
        {"title:apple apple", true, true, 0, {},
         "title:apple,apple | a | title:(apple apple) | all title:apple | pure title:apple | stop  | high title:apple/104 | loc 1"},
        {"body:Apple's 3.5 rock-n-roll", false, false, 0, {},
         "body:apple body:s /W1 body:3 body:5 /W1 & body:rock body:n /W1 body:roll /W1 & | aaaaaaa | (((body:apple /W1 body:s) & (body:3 /W1 body:5)) & ((body:rock /W1 body:n) /W1 body:roll)) | all body:apple body:s body:3 body:5 body:rock body:n body:roll | pure body:apple body:s body:3 body:5 body:rock body:n body:roll | stop  | high body:apple/104 body:s/104 body:3/104 body:5/104 body:rock/104 body:n/104 body:roll/104 | loc 1"},
        {"body:Apple's 3.5 rock-n-roll", false, true, 0, {},
         "body:apple body:s /W1 body:3 body:5 /W1 body:rock body:n /W1 body:roll /W1 & & | aaaaaaa | ((body:apple /W1 body:s) & ((body:3 /W1 body:5) & ((body:rock /W1 body:n) /W1 body:roll))) | all body:apple body:s body:3 body:5 body:rock body:n body:roll | pure body:apple body:s body:3 body:5 body:rock body:n body:roll | stop  | high body:apple/104 body:s/104 body:3/104 body:5/104 body:rock/104 body:n/104 body:roll/104 | loc 1"},
        {"body:Apple's 3.5 rock-n-roll", true, false, 0, {},
         "body:apple,s,rock,roll | a | body:(apple s rock roll) | all body:apple body:s body:3 body:5 body:rock body:n body:roll | pure body:apple body:s body:3 body:5 body:rock body:n body:roll | stop  | high body:apple/104 body:s/104 body:3/104 body:5/104 body:rock/104 body:n/104 body:roll/104 | loc 1"},
        {"body:Apple's 3.5 rock-n-roll", true, true, 0, {},
         "body:apple,s,rock,roll | a | body:(apple s rock roll) | all body:apple body:s body:3 body:5 body:rock body:n body:roll | pure body:apple body:s body:3 body:5 body:rock body:n body:roll | stop  | high body:apple/104 body:s/104 body:3/104 body:5/104 body:rock/104 body:n/104 body:roll/104 | loc 1"},
        {"title:a b c d", false, false, 0, {},
         "title:a title:b & title:c & title:d & | aaaa | (((title:a & title:b) & title:c) & title:d) | all title:a title:b title:c title:d | pure title:a title:b title:c title:d | stop  | high title:a/104 title:b/104 title:c/104 title:d/104 | loc 0"},
        {"title:a b c d", false, true, 0, {},
         "title:a title:b title:c title:d & & & | aaaa | (title:a & (title:b & (title:c & title:d))) | all title:a title:b title:c title:d | pure title:a title:b title:c title:d | stop  | high title:a/104 title:b/104 title:c/104 title:d/104 | loc 0"},
        {"title:a b c d", true, false, 0, {},
         "title:a | a | title:a | all title:a title:b title:c title:d | pure title:a title:b title:c title:d | stop  | high title:a/104 title:b/104 title:c/104 title:d/104 | loc 1"},
        {"title:a b c d", true, true, 0, {},
         "title:a | a | title:a | all title:a title:b title:c title:d | pure title:a title:b title:c title:d | stop  | high title:a/104 title:b/104 title:c/104 title:d/104 | loc 1"},
        {"chars:abc", false, false, 0, {},
         "chars:a chars:b /W1 chars:c /W1 | aaa | ((chars:a /W1 chars:b) /W1 chars:c) | all chars:abc | pure chars:abc | stop  | high chars:abc/105 | loc 1"},
        {"chars:abc", false, true, 0, {},
         "chars:a chars:b /W1 chars:c /W1 | aaa | ((chars:a /W1 chars:b) /W1 chars:c) | all chars:abc | pure chars:abc | stop  | high chars:abc/105 | loc 1"},
        {"chars:abc", true, false, 0, {},
         "chars:a,b,c | a | chars:(a b c) | all chars:abc | pure chars:abc | stop  | high chars:abc/105 | loc 1"},
        {"chars:abc", true, true, 0, {},
         "chars:a,b,c | a | chars:(a b c) | all chars:abc | pure chars:abc | stop  | high chars:abc/105 | loc 1"},
        {"counted:3", false, false, 0, {},
         "rc -3304 | section : counted"},
        {"counted:3", false, true, 0, {},
         "rc -3304 | section : counted"},
        {"counted:3", true, false, 0, {},
         "rc -3304 | section : counted"},
        {"counted:3", true, true, 0, {},
         "rc -3304 | section : counted"},
        {"title:hello*world", false, false, 0, {},
         "rc -3108 | "},
        {"title:hello*world", false, true, 0, {},
         "rc -3108 | "},
        {"title:hello*world", true, false, 0, {},
         "rc -3108 | "},
        {"title:hello*world", true, true, 0, {},
         "rc -3108 | "},
        {"title:apple", false, true, 1, {},
         "title:apple | a | title:apple | all title:apple | pure title:apple | stop  | high title:apple/104 | loc 0"},
        {"title:apple banana", false, true, 1, {},
         "title:apple title:banana & | aa | (title:apple & title:banana) | all title:apple title:banana | pure title:apple title:banana | stop  | high title:apple/104 title:banana/104 | loc 0"},
        {"body:\"new york city\"", false, true, 1, {},
         "body:new york city | a | body:new york city | all body:new body:york body:city | pure body:new body:york body:city | stop  | high body:new/104 body:york/104 body:city/104 | loc 0"},
        {"title:x /w3 y", false, true, 1, {},
         "title:x title:y /W3 | aa | (title:x /W3 title:y) | all title:x title:y | pure title:x title:y | stop  | high title:x/104 title:y/104 | loc 1"},
        {"title:x /n2 y", false, true, 1, {},
         "title:x title:y /N2 | aa | (title:x /N2 title:y) | all title:x title:y | pure title:x title:y | stop  | high title:x/104 title:y/104 | loc 1"},
        {"(title,body):apple ! body:pear", false, true, 1, {},
         "title:apple body:apple | body:pear ! | aaa | ((title:apple | body:apple) ! body:pear) | all title:apple body:apple body:pear | pure title:apple body:apple body:pear | stop  | high title:apple/104 body:apple/104 body:pear/104 | loc 0"},
    });
}

// Each query runs in five rows: boolean and optimised at expansions 0, 1, 2 and 3, then as an
// unoptimised vector at expansion 1. The queries cover the word index types: kor is 106, phrase
// 107 and mixma 113, with the mixed character type 112 of all beside them. Some shapes do not
// react to the level: the wildcard 학교*, the Chinese characters 學校 and anything in all give the
// same nodes at 0 to 3.
TEST_F(ParseOutputs, KoreanShapes) {
    // For 정보검색시스템을, level 1 joins four readings by |: the three nouns in a /W1 chain, the whole
    // compound, 정보검색 followed by 시스템, and the form as typed, which level 3 drops. In mixma the
    // typed word is also spelled out as a /W1 chain of characters that stays at every level, while
    // the lists hold words and not characters. At level 3 phrase and mixma still list 학교에서,
    // whereas kor lists 학교 alone. The quoted phrase uses /W2 while 형태소분석 is whole and /W1 once it
    // is split.
    Check({
        {"kor:학교에서", false, true, 0, {},
         "kor:학교에서 | a | kor:학교에서 | all kor:학교에서 | pure kor:학교에서 | stop  | high kor:학교에서/106 | loc 0"},
        {"kor:학교에서", false, true, 1, {},
         "kor:학교 kor:학교에서 | | aa | (kor:학교 | kor:학교에서) | all kor:학교 kor:학교에서 | pure kor:학교 kor:학교에서 | stop  | high kor:학교/106 kor:학교에서/106 | loc 0"},
        {"kor:학교에서", false, true, 2, {},
         "kor:학교 kor:학교에서 | | aa | (kor:학교 | kor:학교에서) | all kor:학교 kor:학교에서 | pure kor:학교 kor:학교에서 | stop  | high kor:학교/106 kor:학교에서/106 | loc 0"},
        {"kor:학교에서", false, true, 3, {},
         "kor:학교 | a | kor:학교 | all kor:학교 | pure kor:학교 | stop  | high kor:학교/106 | loc 0"},
        {"kor:학교에서", true, false, 1, {},
         "kor:학교,학교에서 | a | kor:(학교 학교에서) | all kor:학교 kor:학교에서 | pure kor:학교 kor:학교에서 | stop  | high kor:학교/106 kor:학교에서/106 | loc 1"},
        {"kor:정보검색시스템을 학생이", false, true, 0, {},
         "kor:정보검색시스템을 kor:학생이 & | aa | (kor:정보검색시스템을 & kor:학생이) | all kor:정보검색시스템을 kor:학생이 | pure kor:정보검색시스템을 kor:학생이 | stop  | high kor:정보검색시스템을/106 kor:학생이/106 | loc 0"},
        {"kor:정보검색시스템을 학생이", false, true, 1, {},
         "kor:정보 kor:검색 /W1 kor:시스템 /W1 kor:정보검색시스템 kor:정보검색 kor:시스템 /W1 kor:정보검색시스템을 | | | kor:학생 kor:학생이 | & | aaaaaaaaa | ((((kor:정보 /W1 kor:검색) /W1 kor:시스템) | (kor:정보검색시스템 | ((kor:정보검색 /W1 kor:시스템) | kor:정보검색시스템을))) & (kor:학생 | kor:학생이)) | all kor:정보 kor:검색 kor:시스템 kor:정보검색시스템 kor:정보검색 kor:정보검색시스템을 kor:학생 kor:학생이 | pure kor:정보 kor:검색 kor:시스템 kor:정보검색시스템 kor:정보검색 kor:정보검색시스템을 kor:학생 kor:학생이 | stop  | high kor:정보/106 kor:검색/106 kor:시스템/106 kor:정보검색시스템/106 kor:정보검색/106 kor:정보검색시스템을/106 kor:학생/106 kor:학생이/106 | loc 1"},
        {"kor:정보검색시스템을 학생이", false, true, 2, {},
         "kor:정보 kor:검색 /W1 kor:시스템 /W1 kor:정보검색시스템 kor:정보검색 kor:시스템 /W1 kor:정보검색시스템을 | | | kor:학생 kor:학생이 | & | aaaaaaaaa | ((((kor:정보 /W1 kor:검색) /W1 kor:시스템) | (kor:정보검색시스템 | ((kor:정보검색 /W1 kor:시스템) | kor:정보검색시스템을))) & (kor:학생 | kor:학생이)) | all kor:정보 kor:검색 kor:시스템 kor:정보검색시스템 kor:정보검색 kor:정보검색시스템을 kor:학생 kor:학생이 | pure kor:정보 kor:검색 kor:시스템 kor:정보검색시스템 kor:정보검색 kor:정보검색시스템을 kor:학생 kor:학생이 | stop  | high kor:정보/106 kor:검색/106 kor:시스템/106 kor:정보검색시스템/106 kor:정보검색/106 kor:정보검색시스템을/106 kor:학생/106 kor:학생이/106 | loc 1"},
        {"kor:정보검색시스템을 학생이", false, true, 3, {},
         "kor:정보 kor:검색 /W1 kor:시스템 /W1 kor:정보검색시스템 kor:정보검색 kor:시스템 /W1 | | kor:학생 & | aaaaaaa | ((((kor:정보 /W1 kor:검색) /W1 kor:시스템) | (kor:정보검색시스템 | (kor:정보검색 /W1 kor:시스템))) & kor:학생) | all kor:정보 kor:검색 kor:시스템 kor:정보검색시스템 kor:정보검색 kor:학생 | pure kor:정보 kor:검색 kor:시스템 kor:정보검색시스템 kor:정보검색 kor:학생 | stop  | high kor:정보/106 kor:검색/106 kor:시스템/106 kor:정보검색시스템/106 kor:정보검색/106 kor:학생/106 | loc 1"},
        {"kor:정보검색시스템을 학생이", true, false, 1, {},
         "kor:정보,검색,시스템,정보검색시스템,정보검색,시스템,정보검색시스템을,학생,학생이 | a | kor:(정보 검색 시스템 정보검색시스템 정보검색 시스템 정보검색시스템을 학생 학생이) | all kor:정보 kor:검색 kor:시스템 kor:정보검색시스템 kor:정보검색 kor:정보검색시스템을 kor:학생 kor:학생이 | pure kor:정보 kor:검색 kor:시스템 kor:정보검색시스템 kor:정보검색 kor:정보검색시스템을 kor:학생 kor:학생이 | stop  | high kor:정보/106 kor:검색/106 kor:시스템/106 kor:정보검색시스템/106 kor:정보검색/106 kor:정보검색시스템을/106 kor:학생/106 kor:학생이/106 | loc 1"},
        {"kor:\"형태소분석 학교\"", false, true, 0, {},
         "kor:형태소분석 kor:학교 /W2 | aa | (kor:형태소분석 /W2 kor:학교) | all kor:형태소분석 kor:학교 | pure kor:형태소분석 kor:학교 | stop  | high kor:형태소분석/106 kor:학교/106 | loc 1"},
        {"kor:\"형태소분석 학교\"", false, true, 1, {},
         "kor:형태소분석 kor:학교 /W2 | aa | (kor:형태소분석 /W2 kor:학교) | all kor:형태소분석 kor:학교 | pure kor:형태소분석 kor:학교 | stop  | high kor:형태소분석/106 kor:학교/106 | loc 1"},
        {"kor:\"형태소분석 학교\"", false, true, 2, {},
         "kor:형태소 kor:분석 /W1 kor:형태소분석 | kor:학교 /W1 | aaaa | (((kor:형태소 /W1 kor:분석) | kor:형태소분석) /W1 kor:학교) | all kor:형태소 kor:분석 kor:형태소분석 kor:학교 | pure kor:형태소 kor:분석 kor:형태소분석 kor:학교 | stop  | high kor:형태소/106 kor:분석/106 kor:형태소분석/106 kor:학교/106 | loc 1"},
        {"kor:\"형태소분석 학교\"", false, true, 3, {},
         "kor:형태소 kor:분석 /W1 kor:형태소분석 | kor:학교 /W1 | aaaa | (((kor:형태소 /W1 kor:분석) | kor:형태소분석) /W1 kor:학교) | all kor:형태소 kor:분석 kor:형태소분석 kor:학교 | pure kor:형태소 kor:분석 kor:형태소분석 kor:학교 | stop  | high kor:형태소/106 kor:분석/106 kor:형태소분석/106 kor:학교/106 | loc 1"},
        {"kor:\"형태소분석 학교\"", true, false, 1, {},
         "kor:형태소분석,학교 | a | kor:(형태소분석 학교) | all kor:형태소분석 kor:학교 | pure kor:형태소분석 kor:학교 | stop  | high kor:형태소분석/106 kor:학교/106 | loc 1"},
        {"mixma:학교에서", false, true, 0, {},
         "mixma:학 mixma:교 /W1 mixma:에 /W1 mixma:서 /W1 mixma:학교에서 | | aaaaa | ((((mixma:학 /W1 mixma:교) /W1 mixma:에) /W1 mixma:서) | mixma:학교에서) | all mixma:학교에서 | pure mixma:학교에서 | stop  | high mixma:학교에서/113 | loc 1"},
        {"mixma:학교에서", false, true, 1, {},
         "mixma:학 mixma:교 /W1 mixma:에 /W1 mixma:서 /W1 mixma:학교 mixma:학교에서 | | | aaaaaa | ((((mixma:학 /W1 mixma:교) /W1 mixma:에) /W1 mixma:서) | (mixma:학교 | mixma:학교에서)) | all mixma:학교에서 mixma:학교 | pure mixma:학교에서 mixma:학교 | stop  | high mixma:학교에서/113 mixma:학교/113 | loc 1"},
        {"mixma:학교에서", false, true, 2, {},
         "mixma:학 mixma:교 /W1 mixma:에 /W1 mixma:서 /W1 mixma:학교 mixma:학교에서 | | | aaaaaa | ((((mixma:학 /W1 mixma:교) /W1 mixma:에) /W1 mixma:서) | (mixma:학교 | mixma:학교에서)) | all mixma:학교에서 mixma:학교 | pure mixma:학교에서 mixma:학교 | stop  | high mixma:학교에서/113 mixma:학교/113 | loc 1"},
        {"mixma:학교에서", false, true, 3, {},
         "mixma:학 mixma:교 /W1 mixma:에 /W1 mixma:서 /W1 mixma:학교 | | aaaaa | ((((mixma:학 /W1 mixma:교) /W1 mixma:에) /W1 mixma:서) | mixma:학교) | all mixma:학교에서 mixma:학교 | pure mixma:학교에서 mixma:학교 | stop  | high mixma:학교에서/113 mixma:학교/113 | loc 1"},
        {"mixma:학교에서", true, false, 1, {},
         "mixma:학교,학교에서 | a | mixma:(학교 학교에서) | all mixma:학교에서 mixma:학교 | pure mixma:학교에서 mixma:학교 | stop  | high mixma:학교에서/113 mixma:학교/113 | loc 1"},
        {"phrase:학교에서", false, true, 0, {},
         "phrase:학교에서 | a | phrase:학교에서 | all phrase:학교에서 | pure phrase:학교에서 | stop  | high phrase:학교에서/107 | loc 0"},
        {"phrase:학교에서", false, true, 1, {},
         "phrase:학교 phrase:학교에서 | | aa | (phrase:학교 | phrase:학교에서) | all phrase:학교에서 phrase:학교 | pure phrase:학교에서 phrase:학교 | stop  | high phrase:학교에서/107 phrase:학교/107 | loc 0"},
        {"phrase:학교에서", false, true, 2, {},
         "phrase:학교 phrase:학교에서 | | aa | (phrase:학교 | phrase:학교에서) | all phrase:학교에서 phrase:학교 | pure phrase:학교에서 phrase:학교 | stop  | high phrase:학교에서/107 phrase:학교/107 | loc 0"},
        {"phrase:학교에서", false, true, 3, {},
         "phrase:학교 | a | phrase:학교 | all phrase:학교에서 phrase:학교 | pure phrase:학교에서 phrase:학교 | stop  | high phrase:학교에서/107 phrase:학교/107 | loc 0"},
        {"phrase:학교에서", true, false, 1, {},
         "phrase:학교,학교에서 | a | phrase:(학교 학교에서) | all phrase:학교에서 phrase:학교 | pure phrase:학교에서 phrase:학교 | stop  | high phrase:학교에서/107 phrase:학교/107 | loc 1"},
        {"kor:학교*", false, true, 0, {},
         "kor:학교* | a | kor:학교* | all kor:학교 | pure kor:학교 | stop  | high kor:학교/106 | loc 0"},
        {"kor:학교*", false, true, 1, {},
         "kor:학교* | a | kor:학교* | all kor:학교 | pure kor:학교 | stop  | high kor:학교/106 | loc 0"},
        {"kor:학교*", false, true, 2, {},
         "kor:학교* | a | kor:학교* | all kor:학교 | pure kor:학교 | stop  | high kor:학교/106 | loc 0"},
        {"kor:학교*", false, true, 3, {},
         "kor:학교* | a | kor:학교* | all kor:학교 | pure kor:학교 | stop  | high kor:학교/106 | loc 0"},
        {"kor:학교*", true, false, 1, {},
         "kor:학교* | a | kor:학교* | all kor:학교 | pure kor:학교 | stop  | high kor:학교/106 | loc 1"},
        {"kor:공부했다 | title:school", false, true, 0, {},
         "kor:공부했다 title:school | | aa | (kor:공부했다 | title:school) | all kor:공부했다 title:school | pure kor:공부했다 title:school | stop  | high kor:공부했다/106 title:school/104 | loc 0"},
        {"kor:공부했다 | title:school", false, true, 1, {},
         "kor:공부 kor:공부했다 title:school | | | aaa | (kor:공부 | (kor:공부했다 | title:school)) | all kor:공부 kor:공부했다 title:school | pure kor:공부 kor:공부했다 title:school | stop  | high kor:공부/106 kor:공부했다/106 title:school/104 | loc 0"},
        {"kor:공부했다 | title:school", false, true, 2, {},
         "kor:공부 kor:공부했다 title:school | | | aaa | (kor:공부 | (kor:공부했다 | title:school)) | all kor:공부 kor:공부했다 title:school | pure kor:공부 kor:공부했다 title:school | stop  | high kor:공부/106 kor:공부했다/106 title:school/104 | loc 0"},
        {"kor:공부했다 | title:school", false, true, 3, {},
         "kor:공부 title:school | | aa | (kor:공부 | title:school) | all kor:공부 title:school | pure kor:공부 title:school | stop  | high kor:공부/106 title:school/104 | loc 0"},
        {"kor:공부했다 | title:school", true, false, 1, {},
         "kor:공부,공부했다 title:school | | aa | (kor:(공부 공부했다) | title:school) | all kor:공부 kor:공부했다 title:school | pure kor:공부 kor:공부했다 title:school | stop  | high kor:공부/106 kor:공부했다/106 title:school/104 | loc 1"},
        {"all:학교에서", false, true, 0, {},
         "all:학 all:교 /W1 all:에 /W1 all:서 /W1 | aaaa | (((all:학 /W1 all:교) /W1 all:에) /W1 all:서) | all all:학교에서 | pure all:학교에서 | stop  | high title:학교에서/112 body:학교에서/112 | loc 1"},
        {"all:학교에서", false, true, 1, {},
         "all:학 all:교 /W1 all:에 /W1 all:서 /W1 | aaaa | (((all:학 /W1 all:교) /W1 all:에) /W1 all:서) | all all:학교에서 | pure all:학교에서 | stop  | high title:학교에서/112 body:학교에서/112 | loc 1"},
        {"all:학교에서", false, true, 2, {},
         "all:학 all:교 /W1 all:에 /W1 all:서 /W1 | aaaa | (((all:학 /W1 all:교) /W1 all:에) /W1 all:서) | all all:학교에서 | pure all:학교에서 | stop  | high title:학교에서/112 body:학교에서/112 | loc 1"},
        {"all:학교에서", false, true, 3, {},
         "all:학 all:교 /W1 all:에 /W1 all:서 /W1 | aaaa | (((all:학 /W1 all:교) /W1 all:에) /W1 all:서) | all all:학교에서 | pure all:학교에서 | stop  | high title:학교에서/112 body:학교에서/112 | loc 1"},
        {"all:학교에서", true, false, 1, {},
         "all:학,교,에,서 | a | all:(학 교 에 서) | all all:학교에서 | pure all:학교에서 | stop  | high title:학교에서/112 body:학교에서/112 | loc 1"},
        {"kor:학교에서 /W2 학생이", false, true, 0, {},
         "kor:학교에서 kor:학생이 /W2 | aa | (kor:학교에서 /W2 kor:학생이) | all kor:학교에서 kor:학생이 | pure kor:학교에서 kor:학생이 | stop  | high kor:학교에서/106 kor:학생이/106 | loc 1"},
        {"kor:학교에서 /W2 학생이", false, true, 1, {},
         "kor:학교 kor:학교에서 | kor:학생 kor:학생이 | /W2 | aaaa | ((kor:학교 | kor:학교에서) /W2 (kor:학생 | kor:학생이)) | all kor:학교 kor:학교에서 kor:학생 kor:학생이 | pure kor:학교 kor:학교에서 kor:학생 kor:학생이 | stop  | high kor:학교/106 kor:학교에서/106 kor:학생/106 kor:학생이/106 | loc 1"},
        {"kor:학교에서 /W2 학생이", false, true, 2, {},
         "kor:학교 kor:학교에서 | kor:학생 kor:학생이 | /W2 | aaaa | ((kor:학교 | kor:학교에서) /W2 (kor:학생 | kor:학생이)) | all kor:학교 kor:학교에서 kor:학생 kor:학생이 | pure kor:학교 kor:학교에서 kor:학생 kor:학생이 | stop  | high kor:학교/106 kor:학교에서/106 kor:학생/106 kor:학생이/106 | loc 1"},
        {"kor:학교에서 /W2 학생이", false, true, 3, {},
         "kor:학교 kor:학생 /W2 | aa | (kor:학교 /W2 kor:학생) | all kor:학교 kor:학생 | pure kor:학교 kor:학생 | stop  | high kor:학교/106 kor:학생/106 | loc 1"},
        {"kor:학교에서 /W2 학생이", true, false, 1, {},
         "kor:학교,학교에서 kor:학생,학생이 /W2 | aa | (kor:(학교 학교에서) /W2 kor:(학생 학생이)) | all kor:학교 kor:학교에서 kor:학생 kor:학생이 | pure kor:학교 kor:학교에서 kor:학생 kor:학생이 | stop  | high kor:학교/106 kor:학교에서/106 kor:학생/106 kor:학생이/106 | loc 1"},
        {"kor:學校", false, true, 0, {},
         "kor:學校 | a | kor:學校 | all kor:學校 | pure kor:學校 | stop  | high kor:學校/106 | loc 0"},
        {"kor:學校", false, true, 1, {},
         "kor:學校 | a | kor:學校 | all kor:學校 | pure kor:學校 | stop  | high kor:學校/106 | loc 0"},
        {"kor:學校", false, true, 2, {},
         "kor:學校 | a | kor:學校 | all kor:學校 | pure kor:學校 | stop  | high kor:學校/106 | loc 0"},
        {"kor:學校", false, true, 3, {},
         "kor:學校 | a | kor:學校 | all kor:學校 | pure kor:學校 | stop  | high kor:學校/106 | loc 0"},
        {"kor:學校", true, false, 1, {},
         "kor:學校 | a | kor:學校 | all kor:學校 | pure kor:學校 | stop  | high kor:學校/106 | loc 1"},
    });
}

// Each query runs with levels {1}, {2}, {-1}, {1, 2} and {-2} as an optimised boolean query, then
// with {1} as an unoptimised vector. Expansion stays at 0, so any added operand comes from the
// thesaurus. Synonyms are joined to their word by | inside the rest of the query: title:car truck
// with {1} gives ((title:car | title:automobile) & title:truck), so truck is still required. In
// the vector row the synonym becomes one more term of the same node.
TEST_F(ParseOutputs, ThesaurusLevels) {
    // The order of the lists shows which way a synonym came in. With {1}, title:car truck lists
    // car, truck, automobile; with {-1} it lists car, automobile, truck, though the nodes are the
    // same. The quoted "new york" gains nyc only with {-1}: positive levels leave it alone, and -2
    // finds nothing because the entry has no second level. Without quotes, as in body:new york,
    // the two words are separate operands and nyc is not added even with {-1}.
    Check({
        {"title:car", false, true, 0, {1},
         "title:car title:automobile | | aa | (title:car | title:automobile) | all title:car title:automobile | pure title:car title:automobile | stop  | high title:car/104 title:automobile/104 | loc 0"},
        {"title:car", false, true, 0, {2},
         "title:car title:vehicle | | aa | (title:car | title:vehicle) | all title:car title:vehicle | pure title:car title:vehicle | stop  | high title:car/104 title:vehicle/104 | loc 0"},
        {"title:car", false, true, 0, {-1},
         "title:car title:automobile | | aa | (title:car | title:automobile) | all title:car title:automobile | pure title:car title:automobile | stop  | high title:car/104 title:automobile/104 | loc 0"},
        {"title:car", false, true, 0, {1, 2},
         "title:car title:automobile title:vehicle | | | aaa | (title:car | (title:automobile | title:vehicle)) | all title:car title:automobile title:vehicle | pure title:car title:automobile title:vehicle | stop  | high title:car/104 title:automobile/104 title:vehicle/104 | loc 0"},
        {"title:car", false, true, 0, {-2},
         "title:car title:vehicle | | aa | (title:car | title:vehicle) | all title:car title:vehicle | pure title:car title:vehicle | stop  | high title:car/104 title:vehicle/104 | loc 0"},
        {"title:car", true, false, 0, {1},
         "title:car,automobile | a | title:(car automobile) | all title:car title:automobile | pure title:car title:automobile | stop  | high title:car/104 title:automobile/104 | loc 1"},
        {"title:car truck", false, true, 0, {1},
         "title:car title:automobile | title:truck & | aaa | ((title:car | title:automobile) & title:truck) | all title:car title:truck title:automobile | pure title:car title:truck title:automobile | stop  | high title:car/104 title:truck/104 title:automobile/104 | loc 0"},
        {"title:car truck", false, true, 0, {2},
         "title:car title:vehicle | title:truck & | aaa | ((title:car | title:vehicle) & title:truck) | all title:car title:truck title:vehicle | pure title:car title:truck title:vehicle | stop  | high title:car/104 title:truck/104 title:vehicle/104 | loc 0"},
        {"title:car truck", false, true, 0, {-1},
         "title:car title:automobile | title:truck & | aaa | ((title:car | title:automobile) & title:truck) | all title:car title:automobile title:truck | pure title:car title:automobile title:truck | stop  | high title:car/104 title:automobile/104 title:truck/104 | loc 0"},
        {"title:car truck", false, true, 0, {1, 2},
         "title:car title:automobile title:vehicle | | title:truck & | aaaa | ((title:car | (title:automobile | title:vehicle)) & title:truck) | all title:car title:truck title:automobile title:vehicle | pure title:car title:truck title:automobile title:vehicle | stop  | high title:car/104 title:truck/104 title:automobile/104 title:vehicle/104 | loc 0"},
        {"title:car truck", false, true, 0, {-2},
         "title:car title:vehicle | title:truck & | aaa | ((title:car | title:vehicle) & title:truck) | all title:car title:vehicle title:truck | pure title:car title:vehicle title:truck | stop  | high title:car/104 title:vehicle/104 title:truck/104 | loc 0"},
        {"title:car truck", true, false, 0, {1},
         "title:car,automobile,truck | a | title:(car automobile truck) | all title:car title:truck title:automobile | pure title:car title:truck title:automobile | stop  | high title:car/104 title:truck/104 title:automobile/104 | loc 1"},
        {"body:\"new york\"", false, true, 0, {1},
         "body:new body:york /W1 | aa | (body:new /W1 body:york) | all body:new body:york | pure body:new body:york | stop  | high body:new/104 body:york/104 | loc 1"},
        {"body:\"new york\"", false, true, 0, {2},
         "body:new body:york /W1 | aa | (body:new /W1 body:york) | all body:new body:york | pure body:new body:york | stop  | high body:new/104 body:york/104 | loc 1"},
        {"body:\"new york\"", false, true, 0, {-1},
         "body:new body:york /W1 body:nyc | | aaa | ((body:new /W1 body:york) | body:nyc) | all body:new body:york body:nyc | pure body:new body:york body:nyc | stop  | high body:new/104 body:york/104 body:nyc/104 | loc 1"},
        {"body:\"new york\"", false, true, 0, {1, 2},
         "body:new body:york /W1 | aa | (body:new /W1 body:york) | all body:new body:york | pure body:new body:york | stop  | high body:new/104 body:york/104 | loc 1"},
        {"body:\"new york\"", false, true, 0, {-2},
         "body:new body:york /W1 | aa | (body:new /W1 body:york) | all body:new body:york | pure body:new body:york | stop  | high body:new/104 body:york/104 | loc 1"},
        {"body:\"new york\"", true, false, 0, {1},
         "body:new,york | a | body:(new york) | all body:new body:york | pure body:new body:york | stop  | high body:new/104 body:york/104 | loc 1"},
        {"title:car | body:new york", false, true, 0, {1},
         "title:car title:automobile body:new body:york & | | | aaaa | (title:car | (title:automobile | (body:new & body:york))) | all title:car body:new body:york title:automobile | pure title:car body:new body:york title:automobile | stop  | high title:car/104 body:new/104 body:york/104 title:automobile/104 | loc 0"},
        {"title:car | body:new york", false, true, 0, {2},
         "title:car title:vehicle body:new body:york & | | | aaaa | (title:car | (title:vehicle | (body:new & body:york))) | all title:car body:new body:york title:vehicle | pure title:car body:new body:york title:vehicle | stop  | high title:car/104 body:new/104 body:york/104 title:vehicle/104 | loc 0"},
        {"title:car | body:new york", false, true, 0, {-1},
         "title:car title:automobile body:new body:york & | | | aaaa | (title:car | (title:automobile | (body:new & body:york))) | all title:car title:automobile body:new body:york | pure title:car title:automobile body:new body:york | stop  | high title:car/104 title:automobile/104 body:new/104 body:york/104 | loc 0"},
        {"title:car | body:new york", false, true, 0, {1, 2},
         "title:car title:automobile title:vehicle body:new body:york & | | | | aaaaa | (title:car | (title:automobile | (title:vehicle | (body:new & body:york)))) | all title:car body:new body:york title:automobile title:vehicle | pure title:car body:new body:york title:automobile title:vehicle | stop  | high title:car/104 body:new/104 body:york/104 title:automobile/104 title:vehicle/104 | loc 0"},
        {"title:car | body:new york", false, true, 0, {-2},
         "title:car title:vehicle body:new body:york & | | | aaaa | (title:car | (title:vehicle | (body:new & body:york))) | all title:car title:vehicle body:new body:york | pure title:car title:vehicle body:new body:york | stop  | high title:car/104 title:vehicle/104 body:new/104 body:york/104 | loc 0"},
        {"title:car | body:new york", true, false, 0, {1},
         "title:car,automobile body:new,york | | aa | (title:(car automobile) | body:(new york)) | all title:car body:new body:york title:automobile | pure title:car body:new body:york title:automobile | stop  | high title:car/104 body:new/104 body:york/104 title:automobile/104 | loc 1"},
    });
}

// Each query runs once as a boolean and once as a vector query, both optimised, and expects the
// same result, so a refusal does not depend on the mode. One query is accepted: title:x /w y has
// no number after the operator, and the distance becomes 1. It stands here to mark the border
// between a default and an error.
TEST_F(ParseOutputs, RefusedQueries) {
    // Different mistakes can share a code: a value, a left side or a right side that is absent
    // gives -3202, and both the unclosed bracket and the half range year:5~ give -3105. The
    // bracket that closes nothing has its own code, -3201. Some messages name the culprit: a
    // section, a token, or the section with its value, as in "price : abc". The position for the
    // open quote is 9, the length of the whole query, so it points to the end of the text and not
    // to the quote.
    Check({
        {"title:", false, true, 0, {},
         "rc -3202 | "},
        {"title:", true, true, 0, {},
         "rc -3202 | "},
        {"title:(apple", false, true, 0, {},
         "rc -3105 | "},
        {"title:(apple", true, true, 0, {},
         "rc -3105 | "},
        {"nosuch:apple", false, true, 0, {},
         "rc -3301 | section : nosuch"},
        {"nosuch:apple", true, true, 0, {},
         "rc -3301 | section : nosuch"},
        {"hidden:x", false, true, 0, {},
         "rc -3302 | section : hidden"},
        {"hidden:x", true, true, 0, {},
         "rc -3302 | section : hidden"},
        {"title:*", false, true, 0, {},
         "rc -3005 | token : *"},
        {"title:*", true, true, 0, {},
         "rc -3005 | token : *"},
        {"title:apple &", false, true, 0, {},
         "rc -3202 | "},
        {"title:apple &", true, true, 0, {},
         "rc -3202 | "},
        {"title:apple )", false, true, 0, {},
         "rc -3201 | "},
        {"title:apple )", true, true, 0, {},
         "rc -3201 | "},
        {"price<abc", false, true, 0, {},
         "rc -3305 | price : abc"},
        {"price<abc", true, true, 0, {},
         "rc -3305 | price : abc"},
        {"\"unclosed", false, true, 0, {},
         "rc -3002 | position : 9"},
        {"\"unclosed", true, true, 0, {},
         "rc -3002 | position : 9"},
        {"title:x /w y", false, true, 0, {},
         "title:x title:y /W1 | aa | (title:x /W1 title:y) | all title:x title:y | pure title:x title:y | stop  | high title:x/104 title:y/104 | loc 1"},
        {"title:x /w y", true, true, 0, {},
         "title:x title:y /W1 | aa | (title:x /W1 title:y) | all title:x title:y | pure title:x title:y | stop  | high title:x/104 title:y/104 | loc 1"},
        {"& title:a", false, true, 0, {},
         "rc -3202 | "},
        {"& title:a", true, true, 0, {},
         "rc -3202 | "},
        {"year:5~", false, true, 0, {},
         "rc -3105 | "},
        {"year:5~", true, true, 0, {},
         "rc -3105 | "},
        {"", false, true, 0, {},
         "rc -3001 | "},
        {"", true, true, 0, {},
         "rc -3001 | "},
    });
}

}  // namespace
