// The section reader, result pages, documents by ids, section lists and
// primary-key pages over a small volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "share/diagnostics.h"
#include "varivuz/engine_state.h"

#include "support/redo_fixture.h"

using engine_test::RedoTest;

namespace {

// Reads documents back through Redo in several ways: by number with named or all sections, as
// pages of a stored set, and by primary key, along with set meta information and section lists.
// The fixtures fill small tables first; most reader calls then take the table handler and schema
// that FindTable returned. Sets are stored directly with chosen hits, so paging is tested without
// running a query. Expected failures are checked by return code and, in several tests, by what is
// left in the output list.
bool has(const std::vector<section_t>& doc, const std::string& name) {
    return std::any_of(doc.begin(), doc.end(), [&](const section_t& s) { return s.secName == name; });
}

// Documents are numbered from 1 in the order they are added, so k1 to k4 are documents 1 to 4 of
// BOOK. NOTE has no primary key, and its document is known by its number padded to ten digits.
class RedoDocuments : public RedoTest {
protected:
    void SetUp() override {
        // The base set-up must come first, because the add calls below need the volume and its
        // tables.
        RedoTest::SetUp();
        add("BOOK", {{"ID", "k1"}, {"TI", "apple pie"}, {"V", "x"}, {"N", "42"}, {"D", "20240229235959"}});
        add("BOOK", {{"ID", "k2"}, {"TI", "banana"}, {"V", "y"}, {"N", "7"}});
        add("BOOK", {{"ID", "k3"}, {"TI", "cherry"}, {"V", "z"}, {"N", "1"}});
        add("BOOK", {{"ID", "k4"}, {"TI", "date"}, {"V", "w"}, {"N", "0"}});
        add("NOTE", {{"TI", "memo"}, {"V", "n"}});
        ASSERT_EQ(reg->FindTable(tid("BOOK"), book, schema), 0);
    }
    Q_TABLEHandler book;
    Q_TABLE_SCHEMA schema;
};

TEST_F(RedoDocuments, NamedSectionsInRequestOrderWithTheStoredKey) {
    std::vector<section_t> doc;
    std::string pk;
    // NOPE is skipped without an error because other names are found. ID is not asked for, yet its
    // value comes back in pk.
    ASSERT_EQ(redo.CR(book, schema, 1, {"D", "N", "NOPE", "TI"}, doc, pk, false), 0);
    ASSERT_EQ(doc.size(), 3u);
    EXPECT_EQ(doc[0].secName, "D");
    EXPECT_EQ(doc[0].secVal.substr(0, 8), "20240229");
    EXPECT_EQ(doc[1].secName, "N");
    EXPECT_EQ(doc[1].secVal, "42");
    EXPECT_EQ(doc[2].secVal, "apple pie");
    EXPECT_EQ(pk, "k1");

    doc.clear();
    // A request in which no name exists fails with -2206, while an empty request succeeds and adds
    // nothing.
    EXPECT_EQ(redo.CR(book, schema, 1, {"NOPE", "GONE"}, doc, pk, false), -2206);
    EXPECT_EQ(redo.CR(book, schema, 1, {}, doc, pk, false), 0);
    EXPECT_TRUE(doc.empty());
}

// A table without a primary key: the named sections are appended after
// what the document held, and a read that fails or finds no named section
// leaves it as it was.
TEST_F(RedoDocuments, NamedSectionsOfATableWithoutKey) {
    Q_TABLEHandler note;
    Q_TABLE_SCHEMA noteSchema;
    ASSERT_EQ(reg->FindTable(tid("NOTE"), note, noteSchema), 0);
    ASSERT_TRUE(noteSchema.PK.empty());
    std::vector<section_t> doc{section_t("HELD", "before")};
    std::string pk;
    // Captures doc by reference, so each call shows the list as it is at that moment.
    const auto pairs = [&doc] {
        std::vector<std::pair<std::string, std::string>> p;
        for (const section_t& s : doc) p.emplace_back(s.secName, s.secVal);
        return p;
    };
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // The unknown name is skipped and the repeated V is delivered twice, each in its requested
    // place after the held section.
    ASSERT_EQ(redo.CR(note, noteSchema, 1, {"V", "NOPE", "TI", "V"}, doc, pk, false), 0);
    EXPECT_EQ(pairs(), (Pairs{{"HELD", "before"}, {"V", "n"}, {"TI", "memo"}, {"V", "n"}}));
    EXPECT_EQ(pk, "0000000001");

    // Cuts the list back to the held section, so the two failing reads below can be seen to add
    // nothing.
    doc.resize(1);
    EXPECT_EQ(redo.CR(note, noteSchema, 1, {"NOPE", "GONE"}, doc, pk, false), -2206);
    // NOTE has one document, so number 99 cannot be read.
    EXPECT_NE(redo.CR(note, noteSchema, 99, {"TI"}, doc, pk, false), 0);
    EXPECT_EQ(pairs(), (Pairs{{"HELD", "before"}}));
}

TEST_F(RedoDocuments, AllSectionsLeaveSystemSectionsOutUnlessAsked) {
    std::vector<section_t> doc;
    std::string pk;
    // This one marker in place of section names asks for the whole document; the last argument
    // decides whether the SYS. sections come along.
    ASSERT_EQ(redo.CR(book, schema, 2, {QUARVEL_ALL_SECTIONS}, doc, pk, false), 0);
    EXPECT_TRUE(has(doc, "TI"));
    for (const section_t& s : doc) EXPECT_EQ(s.secName.find("SYS."), std::string::npos) << s.secName;
    EXPECT_EQ(pk, "k2");
    std::vector<section_t> all;
    ASSERT_EQ(redo.CR(book, schema, 2, {QUARVEL_ALL_SECTIONS}, all, pk, true), 0);
    EXPECT_TRUE(has(all, "SYS.CDATE"));
    EXPECT_GT(all.size(), doc.size());

    // By ids: the same split, and a padded document id for a table without
    // a primary key.
    std::vector<section_t> note;
    // This overload takes the table number and no section names.
    ASSERT_EQ(redo.CR(tid("NOTE"), 1, note, pk, false), 0);
    EXPECT_FALSE(has(note, "SYS.UDATE"));
    EXPECT_EQ(pk, "0000000001");
}

TEST_F(RedoDocuments, PagesOfASetInSetOrder) {
    const short b = tid("BOOK"), n = tid("NOTE");
    // The hits mix two tables and are sorted neither by weight nor by number, so only a page that
    // follows the set's own order passes.
    const q_rec_t set = store("k", {{b, 3, 0.5f}, {n, 1, 0.25f}, {b, 1, 0.125f}, {b, 4, 1.0f}});
    std::vector<Document_t> docs;
    ASSERT_EQ(redo.DocumentList(set, 0, 10, {"TI"}, false, docs), 0);
    ASSERT_EQ(docs.size(), 4u);
    EXPECT_EQ(docs[0].DID, 3u);
    EXPECT_EQ(docs[0].PK, "k3");
    EXPECT_EQ(docs[0].sections[0].secVal, "cherry");
    EXPECT_EQ(docs[1].TID, n);
    EXPECT_EQ(docs[1].PK, "0000000001");
    EXPECT_EQ(docs[1].sections[0].secVal, "memo");
    // 0.125 is exact in binary, so the stored float can be compared with a double without a
    // tolerance.
    EXPECT_EQ(docs[2].Weight, 0.125);
    EXPECT_EQ(docs[3].PK, "k4");

    docs.clear();
    // Start 3 of four hits leaves one document, and start 9 lies past the end, which is an empty
    // page and not an error.
    ASSERT_EQ(redo.DocumentList(set, 3, 10, {"TI"}, false, docs), 0);
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].DID, 4u);
    docs.clear();
    EXPECT_EQ(redo.DocumentList(set, 9, 10, {"TI"}, false, docs), 0);
    EXPECT_TRUE(docs.empty());
    // At most 2^31 or 2^32 - 1 documents: all there are.
    for (const std::uint32_t count : {2147483648u, 4294967295u}) {
        docs.clear();
        ASSERT_EQ(redo.DocumentList(set, 0, count, {"TI"}, false, docs), 0);
        EXPECT_EQ(docs.size(), 4u) << count;
        docs.clear();
        // A start above 0 matters here: 2 + 4294967295 wraps to 1 in 32 bits, and a page end
        // computed that way would lie before its start.
        ASSERT_EQ(redo.DocumentList(set, 2, count, {"TI"}, false, docs), 0);
        ASSERT_EQ(docs.size(), 2u) << count;
        EXPECT_EQ(docs[0].DID, 1u);
    }

    // The list still holds two documents from the loop. Set number 0 returns 0 and leaves it
    // empty, so this call clears the list, whereas DocumentList appends to it.
    EXPECT_EQ(redo.GetTopDocList(0, {"TI"}, docs, 10), 0);
    EXPECT_TRUE(docs.empty());
    ASSERT_EQ(redo.GetTopDocList(set, {"TI"}, docs, 2), 0);
    EXPECT_EQ(docs.size(), 2u);
}

// Kept at namespace level because the sink is installed as a plain function, which cannot capture
// a local.
std::vector<std::string> gLines;

void keepLine(DiagStream stream, std::string_view text) {
    // The view is copied into a string of its own, so the line stays valid after the sink returns.
    if (stream == DiagStream::Out) gLines.emplace_back(text);
}

// A document that cannot be read leaves no trace in the page but its
// warning line: the documents already in the list and those after it keep
// their own sections. The timing line follows; on a dropped console
// neither line is made.
TEST_F(RedoDocuments, UnreadableDocumentIsSkipped) {
    const short b = tid("BOOK");
    const q_rec_t set = store("k", {{b, 2, 1.0f}, {b, 99, 1.0f}, {b, 3, 1.0f}});
    // One entry is already in the list, to show that the page is appended after it and that the
    // skipped document does not disturb it.
    std::vector<Document_t> docs(1);
    docs[0].DID = 77;
    gLines.clear();
    const DiagnosticsSink before = SetDiagnosticsSink(&keepLine);
    const int rc = redo.DocumentList(set, 0, 10, {"TI"}, false, docs);
    // The second run happens with the sink still installed but the output stream discarded, so any
    // line it made would raise the count checked below.
    SetDiagnosticsDiscarded(DiagStream::Out, true);
    std::vector<Document_t> quiet;
    const int quietRc = redo.DocumentList(set, 0, 10, {"TI"}, false, quiet);
    SetDiagnosticsDiscarded(DiagStream::Out, false);
    // Discarding and sink are both undone before the first ASSERT, so a failure cannot leave them
    // changed for later tests.
    SetDiagnosticsSink(before);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(docs[0].DID, 77u);
    EXPECT_TRUE(docs[0].sections.empty());
    EXPECT_EQ(docs[1].DID, 2u);
    EXPECT_EQ(docs[2].DID, 3u);
    EXPECT_EQ(docs[2].PK, "k3");
    ASSERT_EQ(docs[2].sections.size(), 1u);
    EXPECT_EQ(docs[2].sections[0].secVal, "cherry");

    // Two lines from two runs: the warning and the timing line of the first, none from the second.
    ASSERT_EQ(gLines.size(), 2u);
    EXPECT_EQ(gLines[0].rfind("WARNING:(", 0), 0u) << gLines[0];
    EXPECT_NE(gLines[0].find("): Reading Document\n"), std::string::npos) << gLines[0];
    EXPECT_EQ(gLines[1].rfind("Reading doc Time:", 0), 0u) << gLines[1];
    // The total is the number of documents asked for, 10, and not the two that were read.
    EXPECT_NE(gLines[1].find(" total doc:10\n"), std::string::npos) << gLines[1];

    EXPECT_EQ(quietRc, 0);
    EXPECT_EQ(quiet.size(), 2u);
}

TEST_F(RedoDocuments, MetaInformationOfASet) {
    std::string key;
    // Builds the key that MetaInfo later takes apart: the model 1, the tables, "apple & pie", the
    // 3 and the recent flag all come back from it.
    redo.IRSetKey(1, {"BOOK", "NOTE"}, 0, 0, 0.0, "apple & pie", 3, 1, 0, true, key, 0, " ");
    const q_rec_t set = store(key, {{tid("BOOK"), 1, 1.0f}});
    int model = 0, space = 0, expansion = 0, single = 0;
    bool recent = false;
    std::uint32_t total = 0, estimated = 0;
    std::vector<std::string> tables;
    std::string query, extended;
    std::vector<section_t> stops;
    std::vector<high_section_t> terms;
    ASSERT_EQ(redo.MetaInfo(set, model, tables, query, extended, stops, terms, space, expansion, single, recent, total,
                            estimated),
              0);
    EXPECT_EQ(model, 1);
    EXPECT_EQ(tables, (std::vector<std::string>{"BOOK", "NOTE"}));
    // The user's query does not stand in the key; it is stored beside it with the set, like the
    // stop words.
    EXPECT_EQ(query, "user query");
    EXPECT_EQ(extended, "apple & pie");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].secVal, "the");
    EXPECT_EQ(space, 3);
    EXPECT_TRUE(recent);
    EXPECT_EQ(total, 1u);
    // The estimate is stored apart from the hits: it is 7 although the set holds one.
    EXPECT_EQ(estimated, 7u);
    EXPECT_NE(redo.MetaInfo(set + 1, model, tables, query, space), 0);
}

TEST_F(RedoDocuments, SectionListsAndIndexOptions) {
    std::vector<Basic_Section> bs;
    std::vector<Virtual_Section> vs;
    std::vector<Union_Section> us;
    ASSERT_EQ(redo.SectionList("BOOK", bs, vs, us), 0);
    EXPECT_EQ(vs.size(), 1u);
    EXPECT_EQ(us.size(), 1u);
    // The overload by number rejects 0 with -2103, and the one by name rejects an empty name with
    // -2100.
    EXPECT_EQ(redo.SectionList(short(0), bs, vs, us), -2103);
    EXPECT_EQ(redo.SectionList(std::string(), bs, vs, us), -2100);
    std::vector<std::string> members;
    ASSERT_EQ(redo.GetUnionSection(schema, "U", members), 0);
    // The members of a union come back in the order of its definition.
    EXPECT_EQ(members, (std::vector<std::string>{"TI", "V"}));
    EXPECT_EQ(redo.GetUnionSection(schema, "X", members), -2206);
    std::vector<std::string> keys;
    ASSERT_EQ(redo.PrimarySectionList("BOOK", keys), 0);
    EXPECT_EQ(keys, (std::vector<std::string>{"ID"}));

    std::string type;
    // The flags start as true so that the final check for false proves the calls wrote them.
    bool stem = true, hanja = true, bigram = true;
    ASSERT_EQ(redo.FindTableInfo(tid("BOOK"), "TI", type, stem, hanja, bigram), 0);
    EXPECT_EQ(type, "INDEX_BY_TOKEN");
    ASSERT_EQ(redo.FindTableInfo(tid("BOOK"), "VT", type, stem, hanja, bigram), 0);
    EXPECT_EQ(type, "INDEX_AS_IS");
    ASSERT_EQ(redo.FindTableInfo(tid("BOOK"), "U", type, stem, hanja, bigram), 0);
    EXPECT_EQ(type, "INDEX_BY_MA");
    EXPECT_FALSE(stem || hanja || bigram);
    EXPECT_EQ(redo.FindTableInfo(tid("BOOK"), "X", type, stem, hanja, bigram), -2206);
}

TEST_F(RedoDocuments, PrimaryKeyPages) {
    // With a page size of 3 the expected keys show the types: 0 gives the first page, 1 the last,
    // 2 the keys before the given one, 3 those after it, and 4 that key alone. The given key is
    // left out for 2 and 3.
    struct Case {
        int type;
        const char* key;
        std::vector<std::string> expected;
    } cases[] = {{0, "", {"k1", "k2", "k3"}},
                 {3, "k1", {"k2", "k3", "k4"}},
                 {2, "k4", {"k1", "k2", "k3"}},
                 {1, "", {"k2", "k3", "k4"}},
                 {4, "k2", {"k2"}}};
    for (const Case& c : cases) {
        std::vector<std::string> keys;
        std::vector<pkentity_t> entities;
        short t = 0;
        ASSERT_EQ(redo.PrimaryKey(c.type, "BOOK", c.key, 3, keys, entities, t), 0) << c.type;
        // Sorted before comparing, so the test fixes which keys are on a page but not the order in
        // which a type delivers them.
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, c.expected) << c.type;
        EXPECT_EQ(entities.size(), keys.size());
        EXPECT_EQ(t, tid("BOOK"));
    }
    std::vector<std::string> keys;
    std::vector<pkentity_t> entities;
    short t = 0;
    // An exact lookup of a missing key is a failure, not an empty page.
    EXPECT_NE(redo.PrimaryKey(4, "BOOK", "nope", 3, keys, entities, t), 0);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(redo.PrimaryKey(7, "BOOK", "", 3, keys, entities, t), -2904);
    EXPECT_EQ(redo.PrimaryKey(0, "NONE", "", 3, keys, entities, t), -2102);
}

// V and W of BOOK held in the memory store (support/redo_fixture.h).
TEST_F(RedoDocuments, MemoryResidentValuesFirst) {
    engine_test::BookMemorySections memory;
    memory.load();

    std::vector<section_t> doc;
    std::string pk;
    // The memory values differ from the stored ones, mV1 against x, so the result shows which
    // source was read. The key is still k1.
    ASSERT_EQ(redo.CR(book, schema, 1, {"W", "V"}, doc, pk, false), 0);
    ASSERT_EQ(doc.size(), 2u);
    EXPECT_EQ(doc[0].secVal, "mW1");
    EXPECT_EQ(doc[1].secVal, "mV1");
    EXPECT_EQ(pk, "k1");
    doc.clear();
    ASSERT_EQ(redo.CR(book, schema, 1, {"W", "V", "TI"}, doc, pk, false), 0);
    ASSERT_EQ(doc.size(), 3u);  // TI is not in memory: all from the stored document
    EXPECT_EQ(doc[1].secVal, "x");
    EXPECT_EQ(doc[2].secVal, "apple pie");

    std::string value;
    // The two codes differ: -6006 when the section is held in memory but not for this document,
    // -6005 when the section of that table is not held at all.
    EXPECT_EQ(redo.FindMemorySection(book, "W", 2, value), -6006);
    EXPECT_EQ(redo.FindMemorySection(book, "TI", 1, value), -6005);
    Q_TABLEHandler note;
    Q_TABLE_SCHEMA noteSchema;
    ASSERT_EQ(reg->FindTable(tid("NOTE"), note, noteSchema), 0);
    EXPECT_EQ(redo.FindMemorySection(note, "V", 1, value), -6005);
}

}  // namespace

namespace {

// The key sections K and N have TI between them, and N is numeric, so the key cannot be read as
// one run of neighbouring text sections.
const char* const kKeyedSchemas =
    "<CreateTableSchema name=\"keyed\" use-aux-db=\"no\">"
    "<PrimaryKey sections=\"K,N\"/>"
    "<BasicSection name=\"K\" data-type=\"QSTRING\" index-type=\"INDEX_AS_IS\"/>"
    "<BasicSection name=\"TI\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
    "<BasicSection name=\"N\" data-type=\"QINT\" index-type=\"INDEX_AS_NUMERIC\"/>"
    "</CreateTableSchema>"
    "<CreateTable table-name=\"KEYED\" with-schema=\"keyed\"/>";

class KeyedDocuments : public RedoTest {
protected:
    // Hands its own schema and table to the base fixture.
    KeyedDocuments() : RedoTest(kKeyedSchemas) {}
};

// A request that names key sections gets them where it named them, and
// the same key text as a request that names none.
TEST_F(KeyedDocuments, NamedKeySectionsGiveTheKeyOfTheUnnamedRead) {
    // A space inside a key value and a negative number below test that the key text does not
    // depend on how the sections were asked for.
    add("KEYED", {{"K", "alpha key"}, {"TI", "first"}, {"N", "5"}});
    add("KEYED", {{"K", "beta"}, {"TI", "second"}, {"N", "-3"}});
    Q_TABLEHandler table;
    Q_TABLE_SCHEMA schema;
    ASSERT_EQ(reg->FindTable(tid("KEYED"), table, schema), 0);
    // The cases rely on this key order; one of them asks for N before K to show that the request's
    // order does not change the key.
    ASSERT_EQ(schema.PK, (std::vector<std::string>{"K", "N"}));

    using Pairs = std::vector<std::pair<std::string, std::string>>;
    const struct {
        q_rec_t did;
        std::vector<std::string> asked;
        Pairs sections;
    } cases[] = {
        {1, {"K"}, {{"K", "alpha key"}}},
        {1, {"TI", "K"}, {{"TI", "first"}, {"K", "alpha key"}}},
        {1, {"N", "K"}, {{"N", "5"}, {"K", "alpha key"}}},
        {2, {"K", "NOPE", "K", "TI"}, {{"K", "beta"}, {"K", "beta"}, {"TI", "second"}}},
        {2, {"N"}, {{"N", "-3"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked.front() + " of " + std::to_string(c.did));
        std::vector<section_t> unnamed;
        std::string key;
        // A read that names no key section supplies the reference key, so the test need not spell
        // out how the two parts are joined.
        ASSERT_EQ(redo.CR(table, schema, c.did, {"TI"}, unnamed, key, false), 0);
        // Without this check, two empty keys would compare equal and the test would prove nothing.
        ASSERT_FALSE(key.empty());
        std::vector<section_t> doc;
        std::string pk;
        ASSERT_EQ(redo.CR(table, schema, c.did, c.asked, doc, pk, false), 0);
        Pairs got;
        for (const section_t& s : doc) got.emplace_back(s.secName, s.secVal);
        EXPECT_EQ(got, c.sections);
        EXPECT_EQ(pk, key);
    }
}

}  // namespace
