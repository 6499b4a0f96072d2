// The query-expansion dictionary: its XML and text forms and expansion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/ClientLIB.h"
#include "protocol/Dictionary.h"
#include "share/iconv_str.h"
#include "common/test_files.h"

namespace {

// The encoding goes into the XML declaration only and the bytes are not converted. A caller that
// names another encoding has to convert the whole text itself.
std::string WordsXml(const std::string& body, const std::string& encoding = "UTF-8") {
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n<Dictionary>" + body + "</Dictionary>\n";
}

// Level 2 stands before level 1, and the attribute is spelled once VALUE and once value, so the
// tests using this word also need the entries sorted and both spellings read.
const char* kApple =
    "<Word name=\"apple\"><Level no=\"2\"><Synonym VALUE=\"tree\"/></Level>"
    "<Level no=\"1\"><Synonym value=\"fruit\"/></Level></Word>";

// Works on its own copy of the query, which expand changes in place. The check is an EXPECT
// because an ASSERT cannot be used in a function that returns a value.
std::string Expanded(Dictionary& d, std::string query, const std::vector<int>& levels) {
    EXPECT_EQ(d.expand(query, levels), 0);
    return query;
}

}  // namespace

// No levels means all of them in ascending order. Given levels are followed in the order asked,
// and a repeated one repeats its synonym: {1, 1} gives "fruit" twice. Level 3 has no entry, so
// nothing is added. The query is looked up whole: "red apple" is not split into words, and "app"
// does not match the start of "apple".
TEST(Dictionary, ExpandsTheWholeQueryByLevels) {
    TempDir dir;
    WriteFileBytes(dir.file("d.xml"), WordsXml(kApple));
    Dictionary d;
    ASSERT_EQ(d.load(dir.file("d.xml")), 0);
    const struct {
        std::string query;
        std::vector<int> levels;
        std::string expected;
    } cases[] = {
        {"apple", {}, "apple fruit tree"},      {"apple", {2, 1}, "apple tree fruit"},
        {"apple", {1, 1}, "apple fruit fruit"}, {"apple", {3}, "apple"},
        {"red apple", {}, "red apple"},         {"app", {}, "app"},
    };
    for (const auto& c : cases) EXPECT_EQ(Expanded(d, c.query, c.levels), c.expected) << c.query;
}

TEST(Dictionary, TextFormRoundTripsExactly) {
    TempDir dir;
    WriteFileBytes(dir.file("d.xml"), WordsXml(kApple));
    Dictionary d;
    ASSERT_EQ(d.load(dir.file("d.xml")), 0);
    ASSERT_EQ(d.write(dir.file("d.txt")), 0);
    // The text form is the number of entries, then one line each of word, level and synonym in
    // sorted order, with no newline after the last.
    EXPECT_EQ(ReadFileBytes(dir.file("d.txt")), "2\napple 1 fruit\napple 2 tree");

    // The reader has to take the file both exactly as written and with a final newline, and
    // neither may add an entry or change one.
    for (const std::string& text : {ReadFileBytes(dir.file("d.txt")), ReadFileBytes(dir.file("d.txt")) + "\n"}) {
        WriteFileBytes(dir.file("r.txt"), text);
        Dictionary back;
        ASSERT_EQ(back.read(dir.file("r.txt")), 0);
        // Stops the test here on a wrong size, since the loop below indexes two entries.
        ASSERT_EQ(back.entries().size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(back.entries()[i].word, d.entries()[i].word);
            EXPECT_EQ(back.entries()[i].level, d.entries()[i].level);
            EXPECT_EQ(back.entries()[i].synonym, d.entries()[i].synonym);
        }
    }
}

TEST(Dictionary, TextFormEdgeCases) {
    TempDir dir;
    // Written out of order by hand: reading sorts, so expansion works.
    WriteFileBytes(dir.file("unsorted.txt"), "3\nzebra 1 horse\napple 2 tree\napple 1 fruit");
    Dictionary unsorted;
    ASSERT_EQ(unsorted.read(dir.file("unsorted.txt")), 0);
    EXPECT_EQ(Expanded(unsorted, "apple", {}), "apple fruit tree");

    // The count is a hint: a huge one reserves nothing and the entries read.
    WriteFileBytes(dir.file("huge.txt"), "4000000000\napple 1 fruit");
    // 4000000000 is also more than a signed 32-bit integer can hold.
    Dictionary huge;
    ASSERT_EQ(huge.read(dir.file("huge.txt")), 0);
    EXPECT_EQ(huge.entries().size(), 1u);

    WriteFileBytes(dir.file("nonumber.txt"), "apple 1 fruit\n");
    // Without a count in front, the first line is not taken as an entry: the read succeeds and
    // leaves the dictionary empty.
    Dictionary none;
    EXPECT_EQ(none.read(dir.file("nonumber.txt")), 0);
    EXPECT_TRUE(none.entries().empty());

    // Reading stops at the first entry that is not whole.
    WriteFileBytes(dir.file("cut.txt"), "2\napple 1 fruit\napple x tree");
    // The level "x" is not a number. The entry before it is kept and the result is still 0,
    // although the count promised two.
    Dictionary cut;
    EXPECT_EQ(cut.read(dir.file("cut.txt")), 0);
    EXPECT_EQ(cut.entries().size(), 1u);

    Dictionary missing;
    // A file that cannot be opened is the one case here that gives -1. The dictionary stays empty,
    // which the write check below relies on.
    EXPECT_EQ(missing.read(dir.file("absent.txt")), -1);

    // An empty dictionary leaves an existing file alone.
    WriteFileBytes(dir.file("keep.txt"), "keep");
    EXPECT_EQ(missing.write(dir.file("keep.txt")), 0);
    EXPECT_EQ(ReadFileBytes(dir.file("keep.txt")), "keep");
}

// A second load adds to the entries of the first. Sorted by word and then by level, the four are
// apple -1, apple 1, apple 2 and pear 1, although pear was loaded first and apple comes from two
// separate Word elements.
TEST(Dictionary, LoadingMergesFilesSortedAndKeepsHeadwordsWhole) {
    TempDir dir;
    WriteFileBytes(dir.file("a.xml"),
                   WordsXml("<Word name=\"pear\"><Level no=\"1\"><Synonym VALUE=\"fruit\"/></Level></Word>"));
    WriteFileBytes(dir.file("b.xml"),
                   WordsXml(std::string(kApple) +
                                "<Word name=\"apple\"><Level no=\"-1\"><Synonym VALUE=\"malus\"/></Level></Word>",
                            "utf8"));
    Dictionary d;
    ASSERT_EQ(d.load(dir.file("a.xml")), 0);
    ASSERT_EQ(d.load(dir.file("b.xml")), 0);
    // The encoding is that of the file loaded last, spelled as in its declaration: the first file
    // said "UTF-8".
    EXPECT_EQ(d.encoding(), "utf8");
    ASSERT_EQ(d.entries().size(), 4u);
    EXPECT_EQ(d.entries()[0].synonym, "malus");  // level -1 before 1
    EXPECT_EQ(d.entries()[3].word, "pear");
    // Without given levels the negative one is included and comes first.
    EXPECT_EQ(Expanded(d, "apple", {}), "apple malus fruit tree");

    // Sixty syllables: kept whole, not cut at 100 bytes.
    std::string long_word;
    // Each syllable takes three bytes in UTF-8, so the headword is 180 bytes long.
    for (int i = 0; i < 60; ++i) long_word += "가";
    WriteFileBytes(dir.file("long.xml"),
                   WordsXml("<Word name=\"" + long_word + "\"><Level no=\"1\"><Synonym VALUE=\"x\"/></Level></Word>"));
    Dictionary l;
    ASSERT_EQ(l.load(dir.file("long.xml")), 0);
    ASSERT_EQ(l.entries().size(), 1u);
    EXPECT_EQ(l.entries()[0].word, long_word);

    // The root element is never closed, so the load fails and must leave no entries behind.
    Dictionary bad;
    WriteFileBytes(dir.file("bad.xml"), "<Dictionary>");
    EXPECT_NE(bad.load(dir.file("bad.xml")), 0);
    EXPECT_TRUE(bad.entries().empty());
}

// The whole text is converted, declaration included, so the declared EUC-KR matches the bytes of
// the file. The entries must come out in UTF-8, since they are compared with the literals of this
// source.
TEST(Dictionary, EucKrFileGivesUtf8) {
    TempDir dir;
    std::string euckr;
    ASSERT_EQ(
        UTF8_TO_EUCKR(
            WordsXml("<Word name=\"사과\"><Level no=\"1\"><Synonym VALUE=\"과일\"/></Level></Word>", "EUC-KR"), euckr),
        0);
    WriteFileBytes(dir.file("k.xml"), euckr);
    Dictionary d;
    ASSERT_EQ(d.load(dir.file("k.xml")), 0);
    ASSERT_EQ(d.entries().size(), 1u);
    EXPECT_EQ(d.entries()[0].word, "사과");
    EXPECT_EQ(d.entries()[0].synonym, "과일");
}

TEST(Dictionary, ClientExpandQueryReadsTheTextForm) {
    TempDir dir;
    WriteFileBytes(dir.file("d.txt"), "2\napple 1 fruit\napple 2 tree");
    ClientLIB client;
    std::string query = "apple";
    // The client takes the path of the text form, not of the XML, and changes the query in place.
    // Level 2 alone adds "tree" and leaves "fruit" out.
    EXPECT_EQ(client.ExpandQuery(dir.file("d.txt"), query, {2}), 0);
    EXPECT_EQ(query, "apple tree");
    // Set again because the call above changed it. With an absent file the call gives -1 and the
    // query must stay as it was.
    query = "apple";
    EXPECT_EQ(client.ExpandQuery(dir.file("absent.txt"), query, {}), -1);
    EXPECT_EQ(query, "apple");
}
