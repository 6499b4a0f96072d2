// The posting reader over a volume built through the data manager: exact,
// absent, truncated, relation and range operands, positions, pruning, the
// document frequencies; and the per-table reader threads.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "common/descriptors_taken.h"
#include "qsm/bdb_dbt.h"
#include "share/byte_coding.h"
#include "stores/summary_m.h"
#include "support/postings.h"
#include "varivuz/RedoPostInfo.h"
#include "varivuz/RedoThread.h"

using namespace engine_test;

namespace {

const char* const kSchema =
    "<CreateTableSchema name=\"s\" use-aux-db=\"no\">"
    "<BasicSection name=\"B\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
    "<BasicSection name=\"K\" data-type=\"QSTRING\" index-type=\"INDEX_AS_IS\"/>"
    "<BasicSection name=\"N\" data-type=\"QINT\" index-type=\"INDEX_AS_NUMERIC\"/>"
    "</CreateTableSchema>"
    "<CreateTable table-name=\"t1\" with-schema=\"s\"/>"
    "<CreateTable table-name=\"t2\" with-schema=\"s\"/>";

class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(g.vol.status(), 0);
        const char* bodies[] = {"apple banana", "apple apple cherry", "banana split", "applesauce", "cherry pie"};
        const char* nums[] = {"5", "40", "300", "9", "12"};
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(g.vol.append("t1", {{"B", bodies[i]}, {"K", "key" + std::to_string(i)}, {"N", nums[i]}}), 0);
        ASSERT_EQ(g.vol.append("t2", {{"B", "banana bread"}, {"K", "x"}, {"N", "7"}}), 0);
        g.refresh();
        ASSERT_EQ(g.reg->FindTable("t1", t1, s1), 0);
    }
    void TearDown() override { p.releaseBuffers(); }
    int read(int cType, const std::string& sec, const std::string& key, bool loc, rel_op_t rel = rel_op_t(9),
             const std::string& key2 = "", bool pruning = false) {
        p.releaseBuffers();
        p = REDOPostInfo_t();
        RedoPostInfo reader(pruning);
        return reader.GetPostInfo(t1, s1, cType, sec, key, p, rel, loc, key2);
    }

    EngineGlobals g{kSchema};
    Q_TABLEHandler t1;
    Q_TABLE_SCHEMA s1;
    REDOPostInfo_t p;
};

TEST_F(ReaderTest, ExactTermsWithPositionsAndAbsentTerms) {
    ASSERT_EQ(read(0, "B", "apple", true), 0);
    std::vector<Doc> got = readList(p);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].did, 1u);
    EXPECT_EQ(got[1].did, 2u);
    EXPECT_EQ(got[1].tf, 2u);
    EXPECT_EQ(got[1].words, (std::vector<short>{1, 2}));
    EXPECT_EQ(p.m_totalTF, 3u);
    EXPECT_EQ(p.m_TID, t1.ID);
    EXPECT_EQ(p.m_unpruningTotalDF, 0u);

    ASSERT_EQ(read(0, "B", "durian", false), 0);
    EXPECT_EQ(p.m_totalDF, 0u);
    EXPECT_EQ(p.m_TID, t1.ID);
    ASSERT_EQ(read(0, QUARVEL_NULL_SECTION, "apple", false), 0);
    EXPECT_EQ(p.m_totalDF, 0u);
    EXPECT_EQ(p.m_TID, t1.ID);
    EXPECT_NE(read(0, "NOSUCH", "apple", false), 0);
}

// A header that counts more postings than its links hold (a damaged store):
// the records and positions past what the links gave read as zeros, never
// as bytes left from earlier use of the memory.
TEST_F(ReaderTest, ListShorterThanItsHeaderReadsZerosPastItsLinks) {
    Q_IDXHandler idx;
    ASSERT_EQ(rm->OpenIndex(t1, s1, "B", bt_compare_t(3), idx), 0);
    std::string term = "cherry";
    DBT key = bdb::dbt(term);
    char head[256];
    DBT data = bdb::dbt_user(head, sizeof head);
    ASSERT_EQ(idx.IDX_DB->get(idx.IDX_DB, nullptr, &key, &data, 0), 0);
    ASSERT_EQ(coding::get_u32(head), 2u);
    coding::put_u32(head, 4);      // df
    coding::put_u32(head + 4, 4);  // ttf
    DBT changed = bdb::dbt(head, data.size);
    ASSERT_EQ(idx.IDX_DB->put(idx.IDX_DB, nullptr, &key, &changed, 0), 0);
    ASSERT_EQ(rm->CloseIndex(idx), 0);

    // Fill the heap with non-zero bytes of the sizes the read asks for.
    for (int i = 0; i < 64; ++i) {
        std::unique_ptr<char[]> junk(new char[4 * RedoPostRecord::RankRecordSize + 1]);
        std::memset(junk.get(), 0x5A, 4 * RedoPostRecord::RankRecordSize + 1);
        std::unique_ptr<char[]> junkLoc(new char[4 * RedoPostRecord::LocationRecordSize + 1]);
        std::memset(junkLoc.get(), 0x5A, 4 * RedoPostRecord::LocationRecordSize + 1);
    }
    ASSERT_EQ(read(0, "B", "cherry", true), 0);
    ASSERT_EQ(p.m_totalDF, 4u);
    ASSERT_EQ(p.m_totalTF, 4u);
    unsigned did = 0;
    std::memcpy(&did, p.m_postInfo + RedoPostRecord::RankRecordSize, sizeof did);
    EXPECT_EQ(did, 5u);  // the two stored postings come first
    for (unsigned b = 2 * RedoPostRecord::RankRecordSize; b <= 4 * RedoPostRecord::RankRecordSize; ++b)
        EXPECT_EQ(p.m_postInfo[b], 0) << "rank byte " << b;
    for (unsigned b = 2 * RedoPostRecord::LocationRecordSize; b <= 4 * RedoPostRecord::LocationRecordSize; ++b)
        EXPECT_EQ(p.m_locInfo[b], 0) << "location byte " << b;
}

TEST_F(ReaderTest, PruningCutsListsAndPositionsStayAligned) {
    g.reg->SetTablePruningSize(1);
    ASSERT_EQ(read(0, "B", "apple", true, rel_op_t(9), "", true), 0);
    EXPECT_EQ(p.m_totalDF, 1u);
    EXPECT_EQ(p.m_unpruningTotalDF, 2u);
    EXPECT_EQ(p.m_totalTF, 1u);  // the first record's frequency, not the stored total
    ASSERT_EQ(read(0, "B", "apple", true, rel_op_t(9), "", false), 0);
    EXPECT_EQ(p.m_totalDF, 2u);
    EXPECT_EQ(p.m_unpruningTotalDF, 0u);
}

TEST_F(ReaderTest, TruncationRelationAndRange) {
    ASSERT_EQ(read(1, "B", "app", true), 0);
    std::vector<Doc> got = readList(p);
    ASSERT_EQ(got.size(), 3u);  // apple in 1 and 2, applesauce in 4
    EXPECT_EQ(got[2].did, 4u);
    EXPECT_EQ(got[1].words, (std::vector<short>{1, 2}));

    // numeric order: 40 and 300 are above 12 as numbers
    ASSERT_EQ(read(2, "N", "12", false, rel_op_t(1)), 0);
    EXPECT_EQ(dids(p), (std::vector<unsigned>{2, 3}));
    ASSERT_EQ(read(2, "N", "9", false, rel_op_t(5), "40"), 0);
    EXPECT_EQ(dids(p), (std::vector<unsigned>{2, 4, 5}));
    ASSERT_EQ(read(2, "N", "1000", false, rel_op_t(2)), 0);
    EXPECT_EQ(p.m_totalDF, 0u);
    EXPECT_EQ(p.m_TID, t1.ID);
    // a text section compares bytes: "key3" and "key4" follow "key2"
    ASSERT_EQ(read(2, "K", "key2", false, rel_op_t(1)), 0);
    EXPECT_EQ(dids(p), (std::vector<unsigned>{4, 5}));
}

// In pruning mode without positions an exact term comes from the summary
// store when it is in use; with positions, or for a term it lacks, from
// the index.
TEST_F(ReaderTest, SummaryStorePath) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("summaryDB").c_str(), 0755), 0);
    summary_m store("db.summaryDB", dir.file("summaryDB") + "/");
    ASSERT_EQ(store.InitSummaryDB(), 0);
    summary_section_t h;
    ASSERT_EQ(store.OpenSummaryIndex("t1", "B", "QSTRING", SUMMARY_WRITE_MODE, h), 0);
    std::string entries;
    for (unsigned id : {2u, 4u, 5u}) {
        const double w = id * 0.25;
        entries.append(reinterpret_cast<const char*>(&id), 4);
        entries.append(reinterpret_cast<const char*>(&w), 8);
    }
    ASSERT_EQ(store.summaryInsert(h, "apple", 3, 7, 36, entries.data()), 0);
    ASSERT_EQ(store.CloseSummaryIndex(h), 0);
    sum_m = &store;
    g.reg->SetUsingSummaryDB(true);
    g.reg->SetTablePruningSize(2);

    ASSERT_EQ(read(0, "B", "apple", false, rel_op_t(9), "", true), 0);
    EXPECT_EQ(p.m_postingType, 2);
    EXPECT_EQ(p.m_totalDF, 2u);  // no more than the limit
    EXPECT_EQ(p.m_unpruningTotalDF, 7u);
    EXPECT_EQ(p.m_totalTF, 0u);
    EXPECT_EQ(p.m_locInfo, nullptr);
    unsigned pos = 12, did = 0;
    double w = 0;
    RedoPostRecord::ReadPostRecord(p.m_postInfo, pos, did, w);
    EXPECT_EQ(did, 4u);
    EXPECT_DOUBLE_EQ(w, 1.0);

    ASSERT_EQ(read(0, "B", "apple", true, rel_op_t(9), "", true), 0);
    EXPECT_EQ(p.m_postingType, 0);
    EXPECT_NE(p.m_locInfo, nullptr);
    ASSERT_EQ(read(0, "B", "banana", false, rel_op_t(9), "", true), 0);
    EXPECT_EQ(p.m_postingType, 0);
    EXPECT_EQ(p.m_totalDF, 2u);
    sum_m = nullptr;
    store.CloseSummaryDB();
}

TEST_F(ReaderTest, DocumentFrequencies) {
    RedoPostInfo reader;
    unsigned df = 99;
    ASSERT_EQ(reader.GetTermDF({"t1", "t2"}, 0, "B", "banana", df), 0);
    EXPECT_EQ(df, 3u);
    ASSERT_EQ(reader.GetTermDF({}, 0, "B", "banana", df), 0);
    EXPECT_EQ(df, 0u);
    EXPECT_EQ(reader.GetTermDF({"t1", "nope"}, 0, "B", "banana", df), -2102);
    EXPECT_EQ(df, 2u);
}

// The indexes the registry keeps give their descriptors back when an open
// finds none; with none kept and none free, the read fails with the storage
// manager's code.
TEST_F(ReaderTest, AReaderShortOfDescriptorsClosesTheKeptIndexesAndReadsOn) {
    ASSERT_EQ(read(0, "B", "apple", false), 0);
    ASSERT_EQ(read(0, "K", "key1", false), 0);
    {
        DescriptorsTaken taken(0);
        ASSERT_EQ(read(0, "N", "40", false), 0);
        EXPECT_EQ(p.m_totalDF, 1u);
        ASSERT_EQ(read(0, "B", "apple", false), 0);
        EXPECT_EQ(p.m_totalDF, 2u);
        ASSERT_EQ(read(0, "K", "key1", false), 0);
        EXPECT_EQ(p.m_totalDF, 1u);
    }
    g.refresh();
    ASSERT_EQ(g.reg->FindTable("t1", t1, s1), 0);
    DescriptorsTaken taken(0);
    EXPECT_EQ(read(0, "B", "apple", false), -4203);
    unsigned df = 9;
    EXPECT_EQ(RedoPostInfo().GetTermDF(t1, s1, 0, "B", "apple", df), -4203);
}

TEST_F(ReaderTest, ThreadsReadEveryTableInOrder) {
    RedoThread th;
    REDOPostInfoList_t list;
    bool loc = true;
    ASSERT_EQ(th.Run({}, "B", "banana", 0, false, list, loc, true, rel_op_t(9), ""), 0);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(loc);

    ASSERT_EQ(th.Run({"t2", "t1"}, "B", "banana", 0, false, list, loc, false, rel_op_t(9), ""), 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FALSE(loc);
    EXPECT_EQ(list[0].m_TID, g.reg->tidTableInfo.rbegin()->first);
    EXPECT_EQ(list[0].m_totalDF, 1u);
    EXPECT_EQ(list[1].m_totalDF, 2u);
    EXPECT_EQ(list[1].m_locInfo, nullptr);
    release(list);

    ASSERT_EQ(th.Run({"t1"}, "B", "banana", 0, false, list, loc, true, rel_op_t(9), ""), 0);
    EXPECT_TRUE(loc);
    EXPECT_NE(list[0].m_locInfo, nullptr);
    release(list);
    ASSERT_EQ(th.Run({"t1"}, "K", "key1", 0, false, list, loc, true, rel_op_t(9), ""), 0);
    EXPECT_FALSE(loc);
    release(list);

    testing::internal::CaptureStdout();
    EXPECT_EQ(th.Run({"t1", "zz", "t2"}, "B", "banana", 0, false, list, loc, false, rel_op_t(9), ""), -2102);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Table name:zz not found!"), std::string::npos);
    EXPECT_TRUE(list.empty());

    // a failing read in one table: every record appended, its code returned
    EXPECT_NE(th.Run({"t1", "t2"}, "NOSUCH", "banana", 0, false, list, loc, false, rel_op_t(9), ""), 0);
    EXPECT_EQ(list.size(), 2u);
    release(list);

    Q_TABLE_SCHEMA schema;
    ASSERT_EQ(g.reg->FindTable("t1", t1, schema), 0);
    EXPECT_EQ(RedoThread::IsLocationSection(schema, "B"), 1);
    EXPECT_EQ(RedoThread::IsLocationSection(schema, "N"), 0);
    EXPECT_EQ(RedoThread::IsLocationSection(schema, "unknown"), 1);
}

}  // namespace

// A kept index is checked against the files its path names at its first
// use in each request a server marks, and at every use where none is
// marked: the files removed after that first use are still read through
// the kept handle until the next request, which finds the section gone.
TEST_F(ReaderTest, AKeptIndexIsCheckedAgainstItsFilesOnceARequest) {
    const std::string base = std::string(g.vol.rm().QDBH.DBDir) + "/data/.t1.B";
    auto use = [&](bool& absent) {
        Q_IDXHandler idx;
        bool kept = false;
        absent = false;
        return g.reg->KeptIndex(t1, s1, "B", 0, idx, absent, kept);
    };
    auto removeFiles = [&] {
        ASSERT_EQ(unlink((base + ".IDX").c_str()), 0);
        ASSERT_EQ(unlink((base + ".POST").c_str()), 0);
    };
    bool absent = true;
    ASSERT_EQ(use(absent), 0);
    ASSERT_FALSE(absent);

    // Marked requests: the second use in the request does not look again.
    g.reg->BeginRequest();
    ASSERT_EQ(use(absent), 0);
    ASSERT_FALSE(absent);
    ASSERT_EQ(read(0, "B", "apple", false), 0);
    EXPECT_EQ(p.m_totalDF, 2u);
    removeFiles();
    ASSERT_EQ(use(absent), 0);
    EXPECT_FALSE(absent) << "checked already in this request";
    ASSERT_EQ(read(0, "B", "apple", false), 0);
    EXPECT_EQ(p.m_totalDF, 2u);
    g.reg->BeginRequest();
    ASSERT_EQ(use(absent), 0);
    EXPECT_TRUE(absent) << "the next request finds the files gone";
}

// Without marked requests (tools, the engine alone) every use looks.
TEST(KeptIndexChecks, WithoutMarkedRequestsEveryUseLooksAtTheFiles) {
    EngineGlobals g{kSchema};
    ASSERT_EQ(g.vol.status(), 0);
    ASSERT_EQ(g.vol.append("t1", {{"B", "apple"}, {"K", "k"}, {"N", "1"}}), 0);
    g.refresh();
    Q_TABLEHandler t1;
    Q_TABLE_SCHEMA s1;
    ASSERT_EQ(g.reg->FindTable("t1", t1, s1), 0);
    Q_IDXHandler idx;
    bool absent = true, kept = false;
    ASSERT_EQ(g.reg->KeptIndex(t1, s1, "B", 0, idx, absent, kept), 0);
    ASSERT_FALSE(absent);
    const std::string base = std::string(g.vol.rm().QDBH.DBDir) + "/data/.t1.B";
    ASSERT_EQ(unlink((base + ".IDX").c_str()), 0);
    ASSERT_EQ(unlink((base + ".POST").c_str()), 0);
    ASSERT_EQ(g.reg->KeptIndex(t1, s1, "B", 0, idx, absent, kept), 0);
    EXPECT_TRUE(absent);
}
