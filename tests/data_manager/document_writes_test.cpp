// Online append, update, delete and key lookup with their index upkeep.
#include <gtest/gtest.h>

#include <tuple>

#include "support/dm_test_support.h"
#include "schema/database_schema.h"
#include "../../src/libdata-manager/dm_test_seam.h"

using dm_test::make_doc;
using dm_test::term_stats;
using dm_test::value_of;
using dm_test::Volume;

namespace {

class DocumentWrites : public ::testing::TestWithParam<bool> {};

std::uint32_t df_of(DataManager& dm, const std::string& sec, const std::string& term) {
    std::uint32_t df = 0, ttf = 0;
    EXPECT_TRUE(term_stats(dm, sec, term, df, ttf));
    return df;
}

std::vector<section_t> read(DataManager& dm, q_rec_t did) {
    std::vector<section_t> doc;
    EXPECT_EQ(dm.rm->ReadDocument(nullptr, dm.m_table_handler, dm.m_table_schema, did, doc), 0);
    return doc;
}

TEST_P(DocumentWrites, AppendIndexesEveryTermAndDeleteRemovesIt) {
    Volume v(dm_test::kKeyedBody, GetParam());
    ASSERT_EQ(v.status(), 0);
    DataManager& dm = v.dm();
    q_rec_t did = 0;
    std::string before, after;
    ASSERT_EQ(dm.rm->get_time_string(before), 0);
    ASSERT_EQ(dm.OnlineAppendDocument(make_doc({{"ID", "A1"}, {"BODY", "alpha beta gamma"}}), did), 0) << dm.m_errmsg;
    ASSERT_EQ(dm.rm->get_time_string(after), 0);
    EXPECT_EQ(did, 1u);
    for (const char* t : {"alpha", "beta", "gamma"}) EXPECT_EQ(df_of(dm, "BODY", t), 1u) << t;
    EXPECT_EQ(df_of(dm, "ID", "a1"), 1u);
    auto keys = dm_test::all_keys(dm);
    ASSERT_EQ(keys.count("A1"), 1u);
    EXPECT_EQ(keys["A1"].DID, 1u);
    EXPECT_TRUE(keys["A1"].indexed);
    // Both dates are those of the write (14-digit texts compare as times).
    auto stored = read(dm, did);
    for (const char* date : {"SYS.CDATE", "SYS.UDATE"}) {
        EXPECT_EQ(value_of(stored, date).size(), 14u) << date;
        EXPECT_LE(before, value_of(stored, date)) << date;
        EXPECT_LE(value_of(stored, date), after) << date;
    }
    // Postings of an INDEX_AS_IS section carry no locations, those of a
    // tokenised one do.
    for (const auto& [section, term, locations] : {std::tuple{"ID", "a1", false}, std::tuple{"BODY", "alpha", true}}) {
        Q_IDXHandler h;
        ASSERT_EQ(dm_test_seam::Access::getIndexDB(dm, section, h), 0);
        postsize_t ps;
        ASSERT_EQ(dm.rm->Exact_ResultLength(h, term, ps), 0);
        ASSERT_EQ(ps.linkList.size(), 1u) << section;
        EXPECT_EQ(ps.linkList[0].loc_id != 0, locations) << section;
    }
    unsigned long keyCount = 0;
    ASSERT_EQ(dm.rm->PKCount(dm.m_table_handler, keyCount), 0);
    EXPECT_EQ(keyCount, 1u);
    EXPECT_EQ(dm.rm->PKCount(Q_TABLEHandler(), keyCount), -4120);
    EXPECT_EQ(dm_test::check_consistency(dm), "");

    short tid = 0;
    q_rec_t found = 0;
    ASSERT_EQ(dm.OnlineGetDocumentIdTable("t", make_doc({{"ID", "A1"}}), tid, found), 0);
    EXPECT_EQ(found, 1u);
    EXPECT_EQ(tid, dm.m_table_handler.ID);
    EXPECT_EQ(dm.OnlineGetDocumentIdTable("t", make_doc({{"ID", "B9"}}), tid, found), -5409);
    EXPECT_EQ(dm.m_errmsg, "primary key[B9]");

    ASSERT_EQ(dm.OnlineDeleteDocument(did), 0) << dm.m_errmsg;
    for (const char* t : {"alpha", "beta", "gamma"}) EXPECT_EQ(df_of(dm, "BODY", t), 0u) << t;
    EXPECT_EQ(df_of(dm, "ID", "a1"), 0u);
    EXPECT_TRUE(dm_test::all_keys(dm).empty());
    ASSERT_EQ(dm.rm->PKCount(dm.m_table_handler, keyCount), 0);
    EXPECT_EQ(keyCount, 0u);
    EXPECT_EQ(dm.OnlineDeleteDocument(did), -5201);
    EXPECT_EQ(dm_test::check_consistency(dm), "");
}

TEST_P(DocumentWrites, DuplicateKeyIsRefusedAndStoresNothing) {
    Volume v(dm_test::kKeyedBody, GetParam());
    ASSERT_EQ(v.status(), 0);
    DataManager& dm = v.dm();
    q_rec_t did = 0;
    ASSERT_EQ(dm.OnlineAppendDocument(make_doc({{"ID", "K"}, {"BODY", "one"}}), did), 0);
    EXPECT_EQ(dm.OnlineAppendDocument(make_doc({{"ID", "K"}, {"BODY", "two"}}), did), -5403);
    EXPECT_EQ(dm.m_errmsg, "primary key[K]");
    EXPECT_EQ(df_of(dm, "BODY", "two"), 0u);
    unsigned long count = 0;
    ASSERT_EQ(dm.rm->DocumentCount(dm.m_table_handler, count), 0);
    EXPECT_EQ(count, 1u);
    // The next call starts with an empty detail text.
    ASSERT_EQ(dm.OnlineAppendDocument(make_doc({{"ID", "L"}, {"BODY", "two"}}), did), 0);
    EXPECT_EQ(dm.m_errmsg, "");
}

TEST_P(DocumentWrites, UpdateChangingTheKeyChangesNothing) {
    Volume v(dm_test::kKeyedBody, GetParam());
    ASSERT_EQ(v.status(), 0);
    DataManager& dm = v.dm();
    q_rec_t did = 0;
    ASSERT_EQ(dm.OnlineAppendDocument(make_doc({{"ID", "K"}, {"BODY", "one"}}), did), 0);
    auto before = read(dm, did);
    EXPECT_EQ(dm.OnlineUpdateDocument(did, make_doc({{"ID", "M"}, {"BODY", "two"}})), -5411);
    auto after = read(dm, did);
    for (const section_t& s : before) EXPECT_EQ(value_of(after, s.secName), s.secVal) << s.secName;
    EXPECT_EQ(df_of(dm, "BODY", "one"), 1u);
    EXPECT_EQ(df_of(dm, "BODY", "two"), 0u);
    EXPECT_EQ(dm.OnlineUpdateDocument(77, make_doc({{"BODY", "x"}})), -5201);
    EXPECT_EQ(dm.m_errmsg, "document id - 77");
}

const char* const kFourKeySections =
    "<PrimaryKey sections=\"A,B,N,F\"/>"
    "<BasicSection name=\"A\" data-type=\"QCHAR[16]\" index-type=\"DO_NOT_INDEX\"/>"
    "<BasicSection name=\"B\" data-type=\"QCHAR[16]\" index-type=\"DO_NOT_INDEX\"/>"
    "<BasicSection name=\"N\" data-type=\"QINT\" index-type=\"DO_NOT_INDEX\"/>"
    "<BasicSection name=\"F\" data-type=\"QFLOAT\" index-type=\"DO_NOT_INDEX\"/>"
    "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>";

// Key texts join the sections with "|" and cut numbers, so different values
// can share one text: writes refuse "|" in key values, a colliding insert is
// refused, and a lookup answers only the document that holds the values.
TEST_P(DocumentWrites, KeyTextsThatCollideNeverAnswerAnotherDocument) {
    Volume v(kFourKeySections, GetParam());
    ASSERT_EQ(v.status(), 0);
    DataManager& dm = v.dm();
    auto doc = [](const char* a, const char* b, const char* n, const char* f) {
        return make_doc({{"A", a}, {"B", b}, {"N", n}, {"F", f}, {"BODY", "text"}});
    };
    q_rec_t did = 0, other = 0;
    ASSERT_EQ(dm.OnlineAppendDocument(doc("a", "b", "-2147483647", "1.234567"), did), 0) << dm.m_errmsg;

    EXPECT_EQ(dm.OnlineAppendDocument(doc("x|y", "z", "1", "1"), other), -5401);
    EXPECT_EQ(dm.m_errmsg, "primary key section A holds \"|\"");
    EXPECT_EQ(dm.OnlineAppendDocument(doc("x", "y|z", "1", "1"), other), -5401);
    EXPECT_EQ(dm.BulkInsertDocument(doc("x", "|", "1", "1"), other), -5401);
    EXPECT_EQ(dm.OnlineUpdateDocument(did, make_doc({{"B", "b|"}})), -5401);
    EXPECT_EQ(dm.OnlineAppendDocument(doc("a", "b", "-2147483646", "1.234568"), other), -5403);
    unsigned long count = 0;
    ASSERT_EQ(dm.rm->DocumentCount(dm.m_table_handler, count), 0);
    EXPECT_EQ(count, 1u);

    struct Lookup {
        const char *n, *f;
        int rc;
    } lookups[] = {
        {"-2147483647", "1.234567", 0},
        {"-2147483646", "1.234567", -5409},  // same key text, other number
        {"-2147483647", "1.234568", -5409},
        {"-2147483646", "1.234568", -5409},
    };
    for (const Lookup& l : lookups) {
        short tid = 0;
        q_rec_t found = 0;
        EXPECT_EQ(
            dm.OnlineGetDocumentIdTable("t", make_doc({{"A", "a"}, {"B", "b"}, {"N", l.n}, {"F", l.f}}), tid, found),
            l.rc)
            << l.n << " " << l.f;
        if (l.rc == 0) {
            EXPECT_EQ(found, did);
        }
    }
    EXPECT_EQ(dm_test::check_consistency(dm), "");

    // With one key section the key text is the value itself: "|" is kept.
    Volume one(dm_test::kKeyedBody, GetParam());
    ASSERT_EQ(one.status(), 0);
    ASSERT_EQ(one.dm().OnlineAppendDocument(make_doc({{"ID", "x|y"}, {"BODY", "b"}}), did), 0) << one.dm().m_errmsg;
}

TEST_P(DocumentWrites, UpdateOfBodyChangesBodyAndUpdateDateOnly) {
    Volume v(dm_test::kKeyedBody, GetParam());
    ASSERT_EQ(v.status(), 0);
    DataManager& dm = v.dm();
    q_rec_t did = 0;
    const std::string old_date = "20010203040506";
    ASSERT_EQ(
        dm.OnlineAppendDocument(
            make_doc({{"ID", "K"}, {"BODY", "old words"}, {"SYS.CDATE", old_date}, {"SYS.UDATE", old_date}}), did),
        0)
        << dm.m_errmsg;
    auto before = read(dm, did);
    ASSERT_EQ(value_of(before, "SYS.UDATE"), old_date);
    ASSERT_EQ(dm.OnlineUpdateDocument(did, make_doc({{"BODY", "new words"}})), 0) << dm.m_errmsg;
    auto after = read(dm, did);
    for (const section_t& s : before) {
        if (s.secName == "BODY" || s.secName == "SYS.UDATE")
            EXPECT_NE(value_of(after, s.secName), s.secVal) << s.secName;
        else
            EXPECT_EQ(value_of(after, s.secName), s.secVal) << s.secName;
    }
    EXPECT_EQ(value_of(after, "BODY"), "new words");
    EXPECT_EQ(df_of(dm, "BODY", "old"), 0u);
    EXPECT_EQ(df_of(dm, "BODY", "new"), 1u);
    EXPECT_EQ(df_of(dm, "BODY", "words"), 1u);
    EXPECT_EQ(dm_test::check_consistency(dm), "");
}

TEST_P(DocumentWrites, TableWithoutKeyGetsTenDigitSystemKeys) {
    Volume v(dm_test::kPlainBody, GetParam());
    ASSERT_EQ(v.status(), 0);
    DataManager& dm = v.dm();
    q_rec_t did = 0;
    ASSERT_EQ(dm.OnlineAppendDocument(make_doc({{"BODY", "first"}}), did), 0);
    ASSERT_EQ(dm.OnlineAppendDocument(make_doc({{"BODY", "second"}}), did), 0);
    auto keys = dm_test::all_keys(dm);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys.begin()->first, "0000000001");
    EXPECT_EQ(keys.rbegin()->first, "0000000002");
    short tid = 0;
    EXPECT_EQ(dm.OnlineGetDocumentIdTable("t", make_doc({{"BODY", "first"}}), tid, did), -5407);
    ASSERT_EQ(dm.OnlineDeleteDocument(1), 0);
    EXPECT_EQ(dm_test::all_keys(dm).count("0000000001"), 0u);
    EXPECT_EQ(dm_test::check_consistency(dm), "");
}

TEST_P(DocumentWrites, CheckFailuresStoreNothing) {
    Volume v(dm_test::kKeyedBody, GetParam());
    ASSERT_EQ(v.status(), 0);
    DataManager& dm = v.dm();
    q_rec_t did = 0;
    EXPECT_EQ(dm.OnlineAppendDocument({}, did), -5207);
    EXPECT_EQ(dm.OnlineAppendDocument(make_doc({{"BODY", "no key"}}), did), -5220);
    EXPECT_EQ(dm.m_errmsg, "section name = ...");
    EXPECT_EQ(dm.OnlineAppendDocument(make_doc({{"ID", "K"}, {"NOPE", "x"}}), did), -5208);
    EXPECT_EQ(dm.m_errmsg, "section name = NOPE, section value = x");
    // The check's date rule is the store's: no date the check lets through
    // is refused by the store afterwards (-4322).
    for (const char* date : {"20011301000000", "20230231000000", "19600101000000", "21060207062816"})
        EXPECT_EQ(dm.OnlineAppendDocument(make_doc({{"ID", "K"}, {"SYS.CDATE", date}}), did), -5216) << date;
    EXPECT_TRUE(dm_test::all_keys(dm).empty());
    ASSERT_EQ(dm.OnlineAppendDocument(make_doc({{"ID", "K"}, {"SYS.CDATE", "21060207062815"}}), did), 0) << dm.m_errmsg;
    std::vector<section_t> stored;
    ASSERT_EQ(dm.ReadDocument(did, stored), 0);
    EXPECT_EQ(value_of(stored, "SYS.CDATE"), "21060207062815");
}

// Without transactions an append that fails after storing the document
// takes the document and its key back (here the table is not open for
// index writing, so the first section with terms fails).
TEST(DocumentWritesNoXct, FailedAppendLeavesNothingBehind) {
    Volume v(dm_test::kKeyedBody, false);
    ASSERT_EQ(v.status(), 0);
    DataManager& dm = v.dm();
    ASSERT_EQ(dm.CloseTable(), 0);
    ASSERT_EQ(dm.OpenTable("t", false), 0);
    q_rec_t did = 0;
    EXPECT_EQ(dm.OnlineAppendDocument(make_doc({{"ID", "K"}, {"BODY", "words"}}), did), -5311);
    EXPECT_EQ(dm.m_errmsg, "document id - 1");
    EXPECT_TRUE(dm_test::all_keys(dm).empty());
    unsigned long count = 7;
    ASSERT_EQ(dm.rm->DocumentCount(dm.m_table_handler, count), 0);
    EXPECT_EQ(count, 0u);
    std::vector<section_t> doc;
    EXPECT_NE(dm.rm->ReadDocument(nullptr, dm.m_table_handler, dm.m_table_schema, 1, doc), 0);
}

TEST_P(DocumentWrites, BulkLoadedDocumentsAreIndexedOnFirstUpdateAndDeletedWithoutIndex) {
    Volume v(dm_test::kKeyedBody, GetParam());
    ASSERT_EQ(v.status(), 0);
    DataManager& dm = v.dm();
    q_rec_t a = 0, b = 0;
    ASSERT_EQ(dm.BulkInsertDocument(make_doc({{"ID", "A"}, {"BODY", "bulk text"}}), a), 0) << dm.m_errmsg;
    ASSERT_EQ(dm.BulkInsertDocument(make_doc({{"ID", "B"}, {"BODY", "more text"}}), b), 0);
    EXPECT_EQ(dm.BulkInsertDocument(make_doc({{"ID", "A"}, {"BODY", "again"}}), a), -5403);
    EXPECT_EQ(dm.m_errmsg, "primary key[A]");
    auto keys = dm_test::all_keys(dm);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_FALSE(keys["A"].indexed);
    EXPECT_EQ(df_of(dm, "BODY", "text"), 0u);

    ASSERT_EQ(dm.OnlineUpdateDocument(a, make_doc({{"BODY", "bulk text updated"}})), 0) << dm.m_errmsg;
    EXPECT_TRUE(dm_test::all_keys(dm)["A"].indexed);
    EXPECT_EQ(df_of(dm, "BODY", "updated"), 1u);
    EXPECT_EQ(df_of(dm, "ID", "a"), 1u);
    ASSERT_EQ(dm.OnlineDeleteDocument(b), 0) << dm.m_errmsg;
    EXPECT_EQ(df_of(dm, "BODY", "text"), 1u);
    EXPECT_EQ(dm_test::check_consistency(dm), "");
}

TEST(DocumentWritesNoKey, BulkInsertGetsSystemKeyNotIndexed) {
    Volume v(dm_test::kPlainBody, true);
    ASSERT_EQ(v.status(), 0);
    q_rec_t did = 0;
    ASSERT_EQ(v.dm().BulkInsertDocument(make_doc({{"BODY", "x"}}), did), 0);
    auto keys = dm_test::all_keys(v.dm());
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys.begin()->first, "0000000001");
    EXPECT_FALSE(keys.begin()->second.indexed);
    std::vector<q_rec_t> roots{5};
    bool merged = true;
    EXPECT_EQ(v.dm().BulkMergeGetRoots(roots), 0);
    EXPECT_TRUE(roots.empty());
    EXPECT_EQ(v.dm().BulkMergeTree({1}, 1, merged), 0);
    EXPECT_FALSE(merged);
}

// A loader's run keeps the count's write cursor open between documents:
// the stored count must be exact after every document, across refusals,
// the turns it gives other writers (every 1024 documents) and other writes
// of the count in between, and nothing else of the process may hang on it.
TEST(DocumentWritesBulkLoad, CountIsExactAfterEveryDocumentOfTheRun) {
    Volume v(dm_test::kKeyedBody, false);
    ASSERT_EQ(v.status(), 0);
    DataManager& dm = v.dm();
    auto count = [&] {
        unsigned long n = 0;
        EXPECT_EQ(dm.rm->DocumentCount(dm.m_table_handler, n), 0);
        return n;
    };
    auto insert = [&](int i) {
        q_rec_t did = 0;
        return dm.BulkInsertDocument(make_doc({{"ID", "k" + std::to_string(i)}, {"BODY", "text"}}), did);
    };
    ASSERT_EQ(dm.BeginBulkLoad(), 0);
    unsigned long expected = 0;
    for (int i = 1; i <= 2100; ++i) {
        ASSERT_EQ(insert(i), 0) << i;
        ++expected;
        if (i % 300 == 0 || i == 1 || i == 1024 || i == 1025) {
            ASSERT_EQ(count(), expected) << i;
            // A key stored just before or after a turn is refused again.
            EXPECT_EQ(insert(i), -5403) << i;
            EXPECT_EQ(count(), expected) << i;
        }
        if (i == 500) {
            EXPECT_EQ(insert(7), -5403);
            EXPECT_EQ(count(), expected);
            // Another write of the count between two documents of the run.
            ASSERT_EQ(dm.rm->SetDocumentCount(nullptr, dm.m_table_handler, 10000), 0);
            expected = 10000;
        }
        if (i == 1500) {
            ASSERT_EQ(dm.OnlineDeleteDocument(1), 0) << dm.m_errmsg;
            --expected;
            EXPECT_EQ(count(), expected);
        }
    }
    dm.EndBulkLoad();
    EXPECT_EQ(count(), expected);
    EXPECT_EQ(dm_test::all_keys(dm).size(), 2099u);
    ASSERT_EQ(dm.rm->SetDocumentCount(nullptr, dm.m_table_handler, 2099), 0);
    EXPECT_EQ(dm_test::check_consistency(dm), "");
}

// The run's key cursor: a key looked up and not found is put without a
// second look only while the cursor has stayed open; a key put without its
// own lookup, or after another write of the key store, is put only when
// absent, as a single DB_NOOVERWRITE put would.
TEST(DocumentWritesBulkLoad, KeysArePutAsSinglePutsWould) {
    Volume v(dm_test::kKeyedBody, false);
    ASSERT_EQ(v.status(), 0);
    DataManager& dm = v.dm();
    qsm_m& rm = *dm.rm;
    const Q_TABLEHandler& t = dm.m_table_handler;
    auto exists = [&](const std::string& key) {
        bool found = false;
        EXPECT_EQ(rm.FindPKey(nullptr, t, key, found), 0) << key;
        return found;
    };
    ASSERT_EQ(dm.BeginBulkLoad(), 0);
    EXPECT_FALSE(exists("a"));
    EXPECT_EQ(rm.InsertPKey(nullptr, t, "a", pkentity_t(1, false)), 0);
    EXPECT_EQ(rm.InsertPKey(nullptr, t, "a", pkentity_t(2, false)), -4125);
    // Looked up "b", put "c": "c" gets its own look.
    EXPECT_FALSE(exists("b"));
    EXPECT_EQ(rm.InsertPKey(nullptr, t, "c", pkentity_t(3, false)), 0);
    EXPECT_EQ(rm.InsertPKey(nullptr, t, "c", pkentity_t(4, false)), -4125);
    // Another write of the key store between the look and the put.
    EXPECT_FALSE(exists("d"));
    EXPECT_EQ(rm.SetIndexedPKey(nullptr, t, "a"), 0);
    EXPECT_EQ(rm.InsertPKey(nullptr, t, "d", pkentity_t(5, false)), 0);
    EXPECT_EQ(rm.DeletePKey(nullptr, t, "c"), 0);
    EXPECT_FALSE(exists("c"));
    EXPECT_EQ(rm.InsertPKey(nullptr, t, "c", pkentity_t(6, false)), 0);
    dm.EndBulkLoad();
    const std::pair<std::string, pkentity_t> expected[] = {
        {"a", pkentity_t(1, true)}, {"c", pkentity_t(6, false)}, {"d", pkentity_t(5, false)}};
    for (const auto& [key, e] : expected) {
        pkentity_t got;
        ASSERT_EQ(rm.getPKEntity(nullptr, t, key, got), 0) << key;
        EXPECT_EQ(got.DID, e.DID) << key;
        EXPECT_EQ(got.indexed, e.indexed) << key;
    }
    EXPECT_FALSE(exists("b"));
}

// The run's document records go through cursors that number them on from
// the batch's first append: the document ids and the record numbers of
// the variable store are those that separate appends give, also after
// documents removed at the end and in the middle, an empty section (no
// variable record) and the turns every 1024 documents.
TEST(DocumentWritesBulkLoad, RecordNumbersAreThoseOfSeparateAppends) {
    auto run = [](bool bulk) {
        Volume v(dm_test::kKeyedBody, false);
        EXPECT_EQ(v.status(), 0);
        DataManager& dm = v.dm();
        std::vector<q_rec_t> ids;
        if (bulk) {
            EXPECT_EQ(dm.BeginBulkLoad(), 0);
        }
        for (int i = 1; i <= 1300; ++i) {
            q_rec_t did = 0;
            const std::string body = i % 7 == 0 ? "" : "text " + std::to_string(i);
            EXPECT_EQ(dm.BulkInsertDocument(dm_test::make_doc({{"ID", "k" + std::to_string(i)}, {"BODY", body}}), did),
                      0)
                << i;
            ids.push_back(did);
            if (i == 10 || i == 1100) {
                EXPECT_EQ(dm.OnlineDeleteDocument(did), 0) << i;  // the last one
            }
            if (i == 600) {
                EXPECT_EQ(dm.OnlineDeleteDocument(300), 0);
            }
        }
        if (bulk) dm.EndBulkLoad();
        // The variable store's record numbers and bytes, in order.
        std::vector<std::pair<q_rec_t, std::string>> variable;
        DB* db = dm.m_table_handler.VARIABLE_SEC_DB;
        DBC* c = nullptr;
        EXPECT_EQ(db->cursor(db, nullptr, &c, 0), 0);
        q_rec_t r = 0;
        DBT k{}, d{};
        k.data = &r;
        k.ulen = sizeof r;
        k.flags = DB_DBT_USERMEM;
        while (c->get(c, &k, &d, DB_NEXT) == 0)
            variable.emplace_back(r, std::string(static_cast<const char*>(d.data), d.size));
        c->close(c);
        return std::make_pair(ids, variable);
    };
    const auto separate = run(false);
    const auto bulk = run(true);
    EXPECT_EQ(bulk.first, separate.first);
    ASSERT_EQ(bulk.second.size(), separate.second.size());
    EXPECT_TRUE(bulk.second == separate.second);
}

// After a put the run's key cursor rests on the key it stored, and a
// lookup of a later key is answered by the stored key after it: each case
// is a key stored in the run, then a lookup, against keys stored before the
// run; the answers are those of lookups from the store's root.
TEST(DocumentWritesBulkLoad, LookupsAfterAPutSeeTheStoredNeighbours) {
    Volume v(dm_test::kKeyedBody, false);
    ASSERT_EQ(v.status(), 0);
    DataManager& dm = v.dm();
    qsm_m& rm = *dm.rm;
    const Q_TABLEHandler& t = dm.m_table_handler;
    for (const char* key : {"b", "d", "f", "f1", "h", "i0"})
        ASSERT_EQ(rm.InsertPKey(nullptr, t, key, pkentity_t(1, false)), 0);
    struct Case {
        const char* stored;  // put in the run just before the lookup
        const char* looked;
        bool found;
    };
    const Case cases[] = {
        {"c", "d", true},     // the next stored key is the one looked up
        {"c1", "c2", false},  // between the stored key and the next ("d")
        {"e", "f1", true},    // beyond the next stored key ("f"), stored
        {"e1", "e0", false},  // before the key just stored
        {"e2", "b", true},    // before it, stored
        {"g", "g0", false},   // between it and the next ("h")
        {"h1", "i", false},   // a proper prefix sorts first: "i" < "i0"
        {"h2", "i0", true},   // the next stored key, one byte longer than "i"
        {"j", "k", false},    // after the last stored key
        {"j1", "j1", true},   // the key just stored itself
        {"a", "b", true},     // the first key of the store
    };
    ASSERT_EQ(dm.BeginBulkLoad(), 0);
    std::uint32_t did = 10;
    for (const Case& c : cases) {
        ASSERT_EQ(rm.InsertPKey(nullptr, t, c.stored, pkentity_t(++did, false)), 0) << c.stored;
        pkentity_t e;
        const int rc = rm.getPKEntity(nullptr, t, c.looked, e);
        EXPECT_EQ(rc, c.found ? 0 : DB_NOTFOUND) << c.stored << " then " << c.looked;
        if (c.found && rc == 0) {
            EXPECT_EQ(e.DID, std::string(c.looked) == c.stored ? did : 1u) << c.looked;
        }
    }
    // An absent key found by a step is put at its place.
    ASSERT_EQ(rm.InsertPKey(nullptr, t, "c3", pkentity_t(90, false)), 0);
    bool found = false;
    EXPECT_EQ(rm.FindPKey(nullptr, t, "c4", found), 0);
    EXPECT_FALSE(found);
    ASSERT_EQ(rm.InsertPKey(nullptr, t, "c4", pkentity_t(91, false)), 0);
    EXPECT_EQ(rm.InsertPKey(nullptr, t, "c4", pkentity_t(92, false)), -4125);
    dm.EndBulkLoad();
    std::vector<std::string> keys;
    for (const auto& [key, e] : dm_test::all_keys(dm)) keys.push_back(key);
    const std::vector<std::string> expected = {"a", "b", "c",  "c1", "c3", "c4", "d",  "e", "e1", "e2",
                                               "f", "f1", "g", "h",  "h1", "h2", "i0", "j", "j1"};
    EXPECT_EQ(keys, expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, DocumentWrites, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Logging" : "Concurrent"; });

}  // namespace
