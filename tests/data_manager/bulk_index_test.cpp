// The bulk index builder: postings equal to online indexing of the same
// documents, through spills and merges; the status file shared by
// cooperating processes; dead processes detected; the spill records and
// the memory budget rule.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <fstream>

#include "common/test_files.h"
#include "common/test_programs.h"
#include "dm/bulk_index.h"
#include "dm/bulk_spill.h"
#include "share/file_util.h"
#include "support/bulk_fixture.h"
#include "support/dm_test_support.h"
#include "../../src/libdata-manager/dm_test_seam.h"

using bulk_test::BulkVolume;
using dm_test::make_doc;

namespace {

// Every kind of section the builder maps: token, morphological analysis,
// numeric, count (mapped as the online path maps it), and a virtual section
// joining two sources with a delimiter set.
const char* const kMixed =
    "<PrimaryKey sections=\"ID\"/>"
    "<BasicSection name=\"ID\" data-type=\"QCHAR[16]\" index-type=\"INDEX_AS_IS\"/>"
    "<BasicSection name=\"TITLE\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\" remove-stopword=\"yes\"/>"
    "<BasicSection name=\"KOR\" data-type=\"QSTRING\" index-type=\"INDEX_BY_MA\"/>"
    "<BasicSection name=\"NUM\" data-type=\"QINT\" index-type=\"INDEX_AS_NUMERIC\"/>"
    "<BasicSection name=\"CNT\" data-type=\"QINT\" index-type=\"INDEX_AS_COUNT\"/>"
    "<BasicSection name=\"RAW\" data-type=\"QSTRING\"/>"
    "<VirtualSection name=\"V\" source-section=\"TITLE,RAW\" index-type=\"INDEX_BY_TOKEN\" delimit-chars=\",;\"/>";

const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "kim", "lee", "park", "the", "river", "stone"};
const char* const kKorean[] = {"학교에서 공부했다", "정보검색시스템을 만든다", "학생이 학교에 간다", "형태소분석 학교"};

std::vector<std::vector<section_t>> MixedDocs(int n) {
    std::vector<std::vector<section_t>> docs;
    for (int i = 0; i < n; ++i) {
        std::string title;
        for (int w = 0; w < 3 + i % 5; ++w) title += std::string(w ? " " : "") + kWords[(i * 7 + w * 3) % 10];
        docs.push_back(make_doc({{"ID", "k" + std::to_string(1000 + i)},
                                 {"TITLE", title},
                                 {"KOR", kKorean[i % 4]},
                                 {"NUM", std::to_string(i % 6)},
                                 {"CNT", std::to_string(i % 3)},
                                 {"RAW", i % 4 == 0 ? "" : "raw;" + std::string(kWords[i % 10])}}));
    }
    return docs;
}

class BulkIndex : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bulk_test::UseOwnKeyBase(); }
    static void TearDownTestSuite() { bulk_test::RemoveSegments(); }
};

bool Exists(const std::string& p) { return ::access(p.c_str(), F_OK) == 0; }

// No spill file is left in the volume's cache directory.
bool NoSpillFiles(const BulkVolume& v) {
    std::vector<std::string> cache;
    FileUtil().ListDirectory(v.dir() + "/idx_cache", cache);
    return cache.empty();
}

// Every key of the table has the indexed mark, or none has.
void ExpectKeysMarked(const BulkVolume& v, bool indexed) {
    auto dm = v.Open();
    ASSERT_TRUE(dm);
    for (const auto& [key, e] : dm_test::all_keys(*dm)) EXPECT_EQ(e.indexed, indexed) << key;
}

TEST_F(BulkIndex, PostingsEqualOnlineIndexingThroughSpills) {
    const auto docs = MixedDocs(60);
    BulkVolume online(kMixed, true), bulk(kMixed, true);
    ASSERT_EQ(online.status(), 0);
    ASSERT_EQ(bulk.status(), 0);
    ASSERT_EQ(online.Store(docs, true), 0);
    ASSERT_EQ(bulk.Store(docs, false), 0);
    // A budget of 2,000 bytes spills every few documents.
    testing::internal::CaptureStdout();
    const int rc = bulk.BulkIndex(2);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(rc, 0) << out;
    const bulk_test::IndexDump want = online.Dump(), got = bulk.Dump();
    ASSERT_EQ(want.size(), 6u);  // ID, TITLE, KOR, NUM, CNT, V
    EXPECT_FALSE(want.at("KOR").empty());
    EXPECT_FALSE(want.at("CNT").empty());
    EXPECT_EQ(bulk_test::Describe(want, got), "");
    EXPECT_NE(out.find("%(F)"), std::string::npos) << "no spill happened";
    EXPECT_NE(out.find("updating new index marks on primary-keys"), std::string::npos);

    // The job is over: keys marked, status file and spill files gone.
    EXPECT_FALSE(Exists(bulk.dir() + "/t.IDX.info"));
    EXPECT_TRUE(NoSpillFiles(bulk));
    ExpectKeysMarked(bulk, true);
    // A second run finds nothing to index and changes nothing.
    testing::internal::CaptureStdout();
    EXPECT_EQ(bulk.BulkIndex(2), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(" no document to index"), std::string::npos);
    EXPECT_EQ(bulk_test::Describe(want, bulk.Dump()), "");
}

// A pass whose extraction runs ahead in a thread of its own stores, and
// prints, what the pass extracting every document itself does: over more
// documents than a batch holds, of changing shape (empty values, a value
// longer than a batch's bytes, virtual values with an empty source), with
// spills in the middle.
TEST_F(BulkIndex, ExtractionAheadStoresWhatThePassAloneStores) {
    auto docs = MixedDocs(700);
    for (int i : {0, 3, 63, 64, 65, 511}) docs[i][1] = section_t("TITLE", "");
    std::string longer;
    for (int w = 0; w < 20000; ++w) longer += std::string(w ? " " : "") + kWords[(w * 3) % 10] + std::to_string(w % 500);
    docs[300][1] = section_t("TITLE", longer);
    docs[301][5] = section_t("RAW", longer);
    std::string out[2];
    bulk_test::IndexDump dump[2];
    for (const bool forbid : {true, false}) {
        BulkVolume v(kMixed, true);
        ASSERT_EQ(v.Store(docs, false), 0);
        dm_test_seam::term_feed_inline = forbid;
        testing::internal::CaptureStdout();
        const int rc = v.BulkIndex(20);
        out[forbid] = testing::internal::GetCapturedStdout();
        dm_test_seam::term_feed_inline = false;
        ASSERT_EQ(rc, 0) << out[forbid];
        dump[forbid] = v.Dump();
    }
    EXPECT_NE(out[1].find("%(F)"), std::string::npos) << "no spill happened";
    EXPECT_EQ(out[0], out[1]);
    EXPECT_FALSE(dump[1].at("TITLE").empty());
    EXPECT_EQ(bulk_test::Describe(dump[1], dump[0]), "");
}

// Terms that share their first eight bytes, or differ only past them or in
// bytes above 0x7F, are grouped per document as online indexing groups them.
TEST_F(BulkIndex, TermsSharingLongStartsGroupAsOnline) {
    const char* const titles[] = {
        "information informational information informatics informational",
        "retrieval retrieving retrieval retrieved informatics",
        "caf\xc3\xa9s caf\xc3\xa9 cafe caf\xc3\xa9s abcdefgh abcdefg abcdefgh abcdefghi",
    };
    std::vector<std::vector<section_t>> docs;
    for (int i = 0; i < 3; ++i)
        docs.push_back(make_doc({{"ID", "p" + std::to_string(i)}, {"TITLE", titles[i]}, {"KOR", ""},
                                 {"NUM", "1"}, {"CNT", "1"}, {"RAW", ""}}));
    BulkVolume online(kMixed, true), bulk(kMixed, true);
    ASSERT_EQ(online.Store(docs, true), 0);
    ASSERT_EQ(bulk.Store(docs, false), 0);
    testing::internal::CaptureStdout();
    const int rc = bulk.BulkIndex(1000000);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(rc, 0) << out;
    const bulk_test::IndexDump want = online.Dump();
    EXPECT_FALSE(want.at("TITLE").empty());
    EXPECT_EQ(bulk_test::Describe(want, bulk.Dump()), "");
}

// The prefix a term is grouped and ordered by: its first eight bytes read
// as one number, the first byte the most significant, zeros past a shorter
// term, bytes above 0x7F unsigned.
TEST(BulkTermMap, PrefixIsTheFirstEightBytesFirstByteHighest) {
    const std::pair<std::string, std::uint64_t> cases[] = {
        {"", 0},
        {"a", 0x6100000000000000ull},
        {"ab", 0x6162000000000000ull},
        {"abcdefg", 0x6162636465666700ull},
        {"abcdefgh", 0x6162636465666768ull},
        {"abcdefghij", 0x6162636465666768ull},
        {"\xFF", 0xFF00000000000000ull},
        {"caf\xC3\xA9", 0x636166C3A9000000ull},
        {std::string("a\0b", 3), 0x6100620000000000ull},
    };
    for (const auto& [term, prefix] : cases) EXPECT_EQ(index_map::prefix_of(term), prefix) << term;
}

// The map hands its terms out in ascending unsigned byte order, a proper
// prefix first, whatever order they were recorded in: terms that share
// their first eight bytes and differ after them, terms that are prefixes
// of others, bytes above 0x7F in every place of the prefix, and enough
// generated terms that every byte of the prefix differs
// somewhere.
TEST(BulkTermMap, SortedTermsAreInUnsignedByteOrder) {
    std::vector<std::string> terms = {
        "a",          "ab",          "abcdefgh",     "abcdefgh\x01", "abcdefghz",  "abcdefghij",
        "abcdefgha",  "abcdefgi",  "abcdefg",     "\xFF",         "\xFF\xFF",     "\x7F",       "\x80",
        "a\x80",      "a\x7F",     "zzzzzzzz",    "zzzzzzzzz",    "zzzzzzzy",     "\xC3\xA9t\xC3\xA9", "\xED\x95\x9C",
        "aaaaaaa\xFF", "aaaaaaa\x01", "aaaaaaaa\xFF", "aaaaaaaa\x01", "b"};
    std::uint32_t x = 12345;
    for (int i = 0; i < 3000; ++i) {
        std::string t;
        const int len = 1 + i % 12;
        for (int k = 0; k < len; ++k) {
            x = x * 1103515245u + 12345u;
            t += static_cast<char>(1 + (x >> 16) % 255);
        }
        terms.push_back(t);
    }
    index_map map;
    for (const std::string& t : terms) {
        const std::uint64_t prefix = index_map::prefix_of(t);
        map.add_posting(t, prefix, index_map::hash_of(t, prefix), 1);
    }
    std::vector<std::string> want = terms;
    std::sort(want.begin(), want.end(), [](const std::string& a, const std::string& b) {
        return std::string_view(a) < std::string_view(b);
    });
    want.erase(std::unique(want.begin(), want.end()), want.end());
    std::vector<std::string> got;
    for (const index_map::Entry* e : map.sorted()) got.emplace_back(e->term);
    EXPECT_EQ(got, want);
}

// Postings of other documents in a section are the normal case: the first
// documents indexed by an earlier run, or stored online (indexed as they
// came), then more documents stored in bulk give, after the run, the
// postings of online indexing of them all.
TEST_F(BulkIndex, LaterDocumentsAreAppendedBehindIndexedOnes) {
    const auto docs = MixedDocs(30);
    const std::vector<std::vector<section_t>> first(docs.begin(), docs.begin() + 18),
        rest(docs.begin() + 18, docs.end());
    BulkVolume online(kMixed, true);
    ASSERT_EQ(online.Store(docs, true), 0);
    for (const bool firstOnline : {false, true}) {
        SCOPED_TRACE(firstOnline ? "first ones stored online" : "first ones indexed by an earlier run");
        BulkVolume bulk(kMixed, true);
        ASSERT_EQ(bulk.Store(first, firstOnline), 0);
        testing::internal::CaptureStdout();
        if (!firstOnline) {
            ASSERT_EQ(bulk.BulkIndex(1000000), 0);
        }
        ASSERT_EQ(bulk.Store(rest, false), 0);
        const int rc = bulk.BulkIndex(firstOnline ? 2 : 1000000);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(rc, 0) << out;
        EXPECT_EQ(bulk_test::Describe(online.Dump(), bulk.Dump()), "");
    }
}

// A run never stores a document's postings twice in a section. When a
// section already holds postings of documents of the run, it stops before
// writing that section with -4206 and names it with the two ways out: the
// stores stay as they were, the status file as the run found it (none, or
// one keeping the sections the run finished before), no spill file stays.
// The postings got there as a whole section (a full build whose marks were
// cleared by hand: the first document's terms show it) or as only the
// smallest term of the pass, of a later document (a store cut short: the
// probe before the write shows it); with and without spills.
TEST_F(BulkIndex, ARunStopsBeforeStoringADocumentsPostingsTwice) {
    const auto all = MixedDocs(25);
    // The first document's title is "lee river beta": the pass's smallest
    // title term, "alpha", is first met in the sixth.
    const std::vector<std::vector<section_t>> docs(all.begin() + 5, all.end());
    const struct {
        const char* name;
        bool whole;
        std::int64_t budget;
    } cases[] = {
        {"whole sections, marks cleared", true, 1000000},
        {"whole sections, marks cleared, spilling", true, 2},
        {"the pass's first term alone", false, 1000000},
        {"the pass's first term alone, spilling", false, 2},
    };
    const std::string head = "<?xml version=\"1.0\" encoding=\"euc-kr\" ?>\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BulkVolume vol(kMixed, true);
        ASSERT_EQ(vol.status(), 0);
        ASSERT_EQ(vol.Store(docs, false), 0);
        testing::internal::CaptureStdout();
        {
            auto dm = vol.Open();
            ASSERT_TRUE(dm);
            if (c.whole) {
                dm->SetMaxBulkMemory(c.budget);
                ASSERT_EQ(dm->BulkIndexTable("t"), 0);
                for (const auto& [key, e] : dm_test::all_keys(*dm))
                    ASSERT_EQ(dm->rm->UnsetIndexedPKey(nullptr, dm->m_table_handler, key), 0);
            } else {
                Q_IDXHandler idx;
                ASSERT_EQ(dm->rm->OpenIndex(dm->m_table_handler, dm->m_table_schema, "TITLE", bt_compare_t(3), idx), 0);
                const rankinfo_t r(dm_test::all_keys(*dm).at("k1010").DID, 1, 3);
                const locinfo_t l{1, 1};
                ASSERT_EQ(dm->rm->BuildIndex(nullptr, idx, "alpha", 1, 1, reinterpret_cast<const char*>(&r),
                                             reinterpret_cast<const char*>(&l), true),
                          0);
                ASSERT_EQ(dm->rm->CloseIndex(idx), 0);
            }
        }
        testing::internal::GetCapturedStdout();
        const bulk_test::IndexDump before = vol.Dump();
        testing::internal::CaptureStdout();
        EXPECT_EQ(vol.BulkIndex(c.budget), -4206);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string sec = c.whole ? "ID" : "TITLE";
        EXPECT_NE(out.find("[ERROR] the '" + sec + "' section of table 't' already holds postings of documents this "
                           "run would index"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("\"finish\" in " + vol.dir() + "/t.IDX.info"), std::string::npos) << out;
        EXPECT_NE(out.find("table_reset " + vol.dir() + " db t -i"), std::string::npos) << out;
        const bulk_test::IndexDump after = vol.Dump();
        if (c.whole) {
            EXPECT_EQ(bulk_test::Describe(before, after), "");
            EXPECT_FALSE(Exists(vol.dir() + "/t.IDX.info"));
        } else {
            // ID was indexed and finished before TITLE was refused.
            EXPECT_EQ(after.at("TITLE"), before.at("TITLE"));
            EXPECT_EQ(ReadFileBytes(vol.dir() + "/t.IDX.info"),
                      head + "<Attach count=\"0\"/>\n<IndexStatus>\n\t<secname=\"ID\" status=\"finish\"/>\n" +
                          "\t<secname=\"TITLE\" status=\"ready\"/>\n\t<secname=\"KOR\" status=\"ready\"/>\n" +
                          "\t<secname=\"NUM\" status=\"ready\"/>\n\t<secname=\"CNT\" status=\"ready\"/>\n" +
                          "\t<secname=\"V\" status=\"ready\"/>\n</IndexStatus>");
        }
        EXPECT_FALSE(Exists(vol.dir() + "/t.IDX.attach"));
        EXPECT_TRUE(NoSpillFiles(vol));
        ExpectKeysMarked(vol, false);
    }
}

// The files of a volume indexed in bulk, once through spills and a merge and
// once more appending to the stored terms, are sound Berkeley DB files.
TEST_F(BulkIndex, BulkIndexedFilesPassBerkeleyDbVerification) {
    if (!ProgramOnPath("db5.3_verify")) GTEST_SKIP() << "db5.3-util not installed";
    const auto docs = MixedDocs(80);
    BulkVolume bulk(kMixed, true);
    ASSERT_EQ(bulk.Store({docs.begin(), docs.begin() + 50}, false), 0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(bulk.BulkIndex(2), 0);
    ASSERT_EQ(bulk.Store({docs.begin() + 50, docs.end()}, false), 0);
    ASSERT_EQ(bulk.BulkIndex(1000000), 0);
    testing::internal::GetCapturedStdout();
    std::vector<std::string> files;
    FileUtil().ListDirectory(bulk.dir() + "/data", files);
    int stores = 0;
    for (const std::string& f : files) {
        const std::string path = bulk.dir() + "/data/" + f;
        std::string out;
        EXPECT_EQ(RunProgram({"db5.3_verify", "-q", path}, out), 0) << f << ": " << out;
        if (f.size() > 5 && (f.compare(f.size() - 4, 4, ".IDX") == 0 || f.compare(f.size() - 5, 5, ".POST") == 0))
            ++stores;
    }
    EXPECT_EQ(stores, 12) << "six sections, two files each";
}

// Three processes on one table give the index one process gives.
TEST_F(BulkIndex, ThreeProcessesShareOneTable) {
    const char* const schema =
        "<BasicSection name=\"A\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
        "<BasicSection name=\"B\" data-type=\"QSTRING\" index-type=\"INDEX_BY_CHAR\"/>"
        "<BasicSection name=\"AB\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
        "<BasicSection name=\"N\" data-type=\"QINT\" index-type=\"INDEX_AS_NUMERIC\"/>"
        "<VirtualSection name=\"V\" source-section=\"A,AB\" index-type=\"INDEX_BY_TOKEN\"/>";
    std::vector<std::vector<section_t>> docs;
    for (int i = 0; i < 200; ++i)
        docs.push_back(make_doc({{"A", std::string(kWords[i % 10]) + " " + kWords[(i / 10) % 10]},
                                 {"B", kWords[(i * 3) % 10]},
                                 {"AB", std::string(kWords[(i * 7) % 10]) + " x" + std::to_string(i % 13)},
                                 {"N", std::to_string(i % 17)}}));
    BulkVolume one(schema, false), three(schema, false);
    ASSERT_EQ(one.Store(docs, false), 0);
    ASSERT_EQ(three.Store(docs, false), 0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(one.BulkIndex(3), 0);
    testing::internal::GetCapturedStdout();

    std::vector<pid_t> kids;
    for (int k = 0; k < 3; ++k) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            _exit(three.BulkIndex(3) == 0 ? 0 : 1);
        }
        kids.push_back(pid);
    }
    for (pid_t pid : kids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(bulk_test::Describe(one.Dump(), three.Dump()), "");
    EXPECT_FALSE(Exists(three.dir() + "/t.IDX.info"));
    auto dm = three.Open();
    ASSERT_TRUE(dm);
    for (const auto& [key, e] : dm_test::all_keys(*dm)) EXPECT_TRUE(e.indexed) << key;
}

// The status file as the first attach writes it and as claims change it; a
// fourth process is refused; a process that dies while attached is found
// by the next one, which leaves the job to bulk_index_resume.
TEST_F(BulkIndex, StatusFileAttachClaimAndDeadProcess) {
    const char* const schema =
        "<BasicSection name=\"TITLE\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
        "<BasicSection name=\"TITLE2\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
        "<BasicSection name=\"RAW\" data-type=\"QSTRING\"/>"
        "<VirtualSection name=\"V\" source-section=\"TITLE\" index-type=\"INDEX_BY_TOKEN\"/>";
    BulkVolume vol(schema, false);
    ASSERT_EQ(vol.status(), 0);
    ASSERT_EQ(vol.Store({make_doc({{"TITLE", "a"}, {"TITLE2", "b"}, {"RAW", "c"}})}, false), 0);
    const std::string path = vol.dir() + "/t.IDX.info";
    const std::string head = "<?xml version=\"1.0\" encoding=\"euc-kr\" ?>\n";
    auto lines = [&](int count, const char* t, const char* t2, const char* v) {
        return head + "<Attach count=\"" + std::to_string(count) + "\"/>\n<IndexStatus>\n" +
               "\t<secname=\"TITLE\" status=\"" + t + "\"/>\n\t<secname=\"TITLE2\" status=\"" + t2 + "\"/>\n" +
               "\t<secname=\"V\" status=\"" + v + "\"/>\n</IndexStatus>";
    };

    // Children attach and wait until the parent closes their pipe; they
    // never open the volume, so killing them leaves it sound.
    const Q_TABLE_SCHEMA table_schema = vol.Open()->m_table_schema;
    int release[2];
    ASSERT_EQ(pipe(release), 0);
    auto attach_child = [&](bool claim) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(release[1]);
            DataManager dm(vol.dir(), false);
            dm.m_table_schema = table_schema;
            std::freopen("/dev/null", "w", stdout);
            int rc = dm_test_seam::Access::createIdxStatusInfo(dm, "t");
            if (rc == 0 && claim) rc = dm_test_seam::Access::CheckReadyStatus_and_Set(dm, "t", "TITLE2");
            const char c = static_cast<char>(rc);
            (void)!write(ready[1], &c, 1);
            char x;
            (void)!read(release[0], &x, 1);
            _exit(0);
        }
        close(ready[1]);
        char c = 99;
        EXPECT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        EXPECT_EQ(c, 0);
        return pid;
    };
    std::vector<pid_t> kids{attach_child(false)};
    EXPECT_EQ(ReadFileBytes(path), lines(1, "ready", "ready", "ready"));
    kids.push_back(attach_child(true));
    EXPECT_EQ(ReadFileBytes(path), lines(2, "ready", "active", "ready"));
    kids.push_back(attach_child(false));
    const std::string full = lines(3, "ready", "active", "ready");
    EXPECT_EQ(ReadFileBytes(path), full);

    auto dm = vol.Open();
    ASSERT_TRUE(dm);
    EXPECT_EQ(dm_test_seam::Access::createIdxStatusInfo(*dm, "t"), 3);  // a fourth process
    EXPECT_EQ(ReadFileBytes(path), full);
    testing::internal::CaptureStdout();
    EXPECT_EQ(dm->BulkIndexTable("t"), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[ERROR] Too many quarvel_dbadmin..."), std::string::npos);

    // The children end while attached (as a killed process would).
    for (pid_t pid : kids) kill(pid, SIGKILL);
    for (pid_t pid : kids) waitpid(pid, nullptr, 0);
    close(release[0]);
    close(release[1]);
    testing::internal::CaptureStdout();
    EXPECT_EQ(dm->BulkIndexTable("t"), -5313);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("bulk_index_resume"), std::string::npos) << out;
    EXPECT_EQ(ReadFileBytes(path), full);  // kept for the resume tool
    for (const auto& [key, e] : dm_test::all_keys(*dm)) EXPECT_FALSE(e.indexed) << key;
}

// A claimed section's name is matched whole, and a missing line is an error.
TEST_F(BulkIndex, ClaimsMatchWholeNames) {
    BulkVolume vol(
        "<BasicSection name=\"TITLE\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
        "<BasicSection name=\"TITLE2\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>",
        false);
    auto dm = vol.Open();
    ASSERT_TRUE(dm);
    ASSERT_EQ(dm_test_seam::Access::createIdxStatusInfo(*dm, "t"), 0);
    EXPECT_EQ(dm_test_seam::Access::CheckReadyStatus_and_Set(*dm, "t", "TITLE2"), 0);
    EXPECT_EQ(dm_test_seam::Access::CheckReadyStatus_and_Set(*dm, "t", "TITLE2"), 1);
    EXPECT_EQ(dm_test_seam::Access::SetFinshStatus(*dm, "t", "TITLE"), -1);  // still ready
    EXPECT_EQ(dm_test_seam::Access::CheckReadyStatus_and_Set(*dm, "t", "TITLE"), 0);
    EXPECT_EQ(dm_test_seam::Access::SetFinshStatus(*dm, "t", "TITLE"), 0);
    EXPECT_EQ(dm_test_seam::Access::CheckReadyStatus_and_Set(*dm, "t", "TITLE"), 2);
    EXPECT_EQ(dm_test_seam::Access::CheckReadyStatus_and_Set(*dm, "t", "TITL"), -1);
    EXPECT_EQ(dm_test_seam::Access::destroyIdxStatusInfo(*dm, "t", nullptr), 0);
    EXPECT_FALSE(Exists(vol.dir() + "/t.IDX.info"));
}

TEST(BulkSpill, RecordBytes) {
    const std::vector<rankinfo_t> ranks{rankinfo_t(7, 1, 3)};
    const std::vector<locinfo_t> locs{locinfo_t(1, 2)};
    const std::string head(
        "\x02\x00\x00\x00"
        "ab"
        "\x01\x00\x00\x00"
        "\x01\x00\x00\x00"
        "\x0C\x00\x00\x00"
        "\x07\x00\x00\x00"
        "\x01\x00\x00\x00"
        "\x03\x00\x00\x00",
        30);
    EXPECT_EQ(spill_record("ab", ranks, locs, 1, true), head + std::string("\x01\x00\x00\x00"
                                                                           "\x04\x00\x00\x00"
                                                                           "\x01\x00\x02\x00",
                                                                           12));
    EXPECT_EQ(spill_record("ab", ranks, locs, 1, false), head + std::string(4, '\0'));
    // The pass number follows a separator and the process id.
    EXPECT_EQ(spill_file_name("/v/idx_cache/", "DOCS", "TITLE", 42, 2), "/v/idx_cache/DOCS.TITLE.42_2.gz");
}

// A spill file that was cut short or damaged gives a code, never postings.
TEST(BulkSpill, DamagedFilesAreRefused) {
    TempDir tmp;
    const std::vector<rankinfo_t> r1{rankinfo_t(1, 2, 5), rankinfo_t(4, 1, 5)};
    const std::vector<locinfo_t> l1{locinfo_t(1, 1), locinfo_t(1, 3), locinfo_t(2, 1)};
    const std::string good =
        spill_record("ab", r1, l1, 3, true) + spill_record("cd", {rankinfo_t(4, 1, 5)}, {locinfo_t(3, 3)}, 1, true);
    auto write_gz = [&](const std::string& name, const std::string& bytes) {
        const std::string path = tmp.file(name);
        gzFile gz = gzopen(path.c_str(), "wb6");
        gzwrite(gz, bytes.data(), static_cast<unsigned>(bytes.size()));
        gzclose(gz);
        return path;
    };
    {
        SpillCursor c;
        ASSERT_EQ(c.open(write_gz("good.gz", good), true, 100), 0);
        ASSERT_EQ(c.read(), 0);
        EXPECT_EQ(c.term, "ab");
        EXPECT_EQ(c.ranks, r1);
        EXPECT_EQ(c.locs, l1);
        c.consume();
        ASSERT_EQ(c.read(), 0);
        EXPECT_EQ(c.term, "cd");
        c.consume();
        ASSERT_EQ(c.read(), 0);
        EXPECT_TRUE(c.exhausted());
    }
    std::string bad_len = good;
    bad_len[0] = 0;  // a term of length 0
    std::string bad_sum = good;
    bad_sum[10] = 9;  // ttf no longer the tf sum
    struct Case {
        const char* what;
        std::string bytes;
        bool withLoc;
    } cases[] = {
        {"cut inside a record", good.substr(0, good.size() - 3), true},
        {"term length 0", bad_len, true},
        {"ttf not the sum of tf", bad_sum, true},
        {"location flag unlike the pass", good, false},
        {"terms out of order", spill_record("cd", {rankinfo_t(1, 1, 1)}, {locinfo_t(1, 1)}, 1, true) + good, true},
    };
    for (const Case& c : cases) {
        SpillCursor cur;
        ASSERT_EQ(cur.open(write_gz("bad.gz", c.bytes), c.withLoc, 100), 0) << c.what;
        int rc = 0;
        for (int i = 0; i < 4 && rc == 0 && !cur.exhausted(); ++i) {
            rc = cur.read();
            cur.consume();
        }
        EXPECT_EQ(rc, -5312) << c.what;
    }
    // A gzip stream cut short.
    const std::string whole = ReadFileBytes(write_gz("cut.gz", good));
    WriteFileBytes(tmp.file("cut.gz"), whole.substr(0, whole.size() - 6));
    SpillCursor cur;
    ASSERT_EQ(cur.open(tmp.file("cut.gz"), true, 100), 0);
    int rc = 0;
    for (int i = 0; i < 4 && rc == 0 && !cur.exhausted(); ++i) {
        rc = cur.read();
        cur.consume();
    }
    EXPECT_EQ(rc, -5312);
}

// The budget rule at and above the initial arrays (the growth steps and
// their estimates), and below them.
TEST(BulkBudget, GrowthThenSpill) {
    BulkPostings p;  // sizes only: nothing is reserved
    p.rank_size = p.org_rank_size = kBulkRankSlots;
    p.loc_size = p.org_loc_size = kBulkLocSlots;
    auto near_full = [&] {
        p.rank_index = p.rank_size - 500;
        p.loc_index = p.loc_size - 500;
    };
    near_full();
    // 1,000,000 never grows, with or without locations.
    BulkCapacity c = bulk_capacity(1000000, 1000, 1000, true, p);
    EXPECT_TRUE(c.full);
    EXPECT_FALSE(c.growRank || c.growLoc);
    // 1,848,000 without locations: grows twice (1,088,000, 1,472,000), then
    // spills (1,856,000).
    for (int step = 0; step < 2; ++step) {
        c = bulk_capacity(1848000, 1000, 1000, false, p);
        EXPECT_TRUE(c.growRank) << step;
        EXPECT_FALSE(c.full) << step;
        p.rank_size += p.org_rank_size;
        near_full();
    }
    c = bulk_capacity(1848000, 1000, 1000, false, p);
    EXPECT_TRUE(c.full);
    EXPECT_FALSE(c.growRank);
    // Room left: nothing to decide.
    p.rank_index = 0;
    p.loc_index = 0;
    c = bulk_capacity(1848000, 1000, 1000, true, p);
    EXPECT_FALSE(c.full || c.growRank || c.growLoc);

    // Below the initial arrays the slots in use meet the budget: 2,000 bytes
    // hold one document of 100 occurrences, not a second; empty arrays
    // always take a document.
    BulkPostings q;
    q.rank_size = q.org_rank_size = kBulkRankSlots;
    q.loc_size = q.org_loc_size = kBulkLocSlots;
    EXPECT_FALSE(bulk_capacity(2, 100, 100, true, q).full);
    q.rank_index = 100;
    q.loc_index = 100;
    EXPECT_TRUE(bulk_capacity(2, 100, 100, true, q).full);
    EXPECT_FALSE(bulk_capacity(100, 100, 100, true, q).full);
}

}  // namespace

namespace {

// Clearing and re-indexing chosen sections over the stored documents.
TEST_F(BulkIndex, ClearAndReindexSections) {
    const auto docs = MixedDocs(25);
    BulkVolume online(kMixed, true);
    ASSERT_EQ(online.Store(docs, true), 0);
    const bulk_test::IndexDump want = online.Dump();

    testing::internal::CaptureStdout();
    {
        DataManager dm(online.dir(), bulk_test::kRoot, false, true);
        // A store that is not there (RAW has none) counts as cleared, and
        // so does one cleared twice.
        EXPECT_EQ(dm.ClearIndexSection("db", "t", {"V", "TITLE", "KOR", "RAW"}), 0);
        EXPECT_EQ(dm.ClearIndexSection("db", "t", {"TITLE"}), 0);
        EXPECT_EQ(dm.ClearIndexSection("db", "t", {"NOPE"}), 1);
        EXPECT_EQ(dm.ClearIndexSection("nodb", "t", {"TITLE"}), 1);
    }
    EXPECT_FALSE(Exists(online.dir() + "/data/.t.TITLE.IDX"));
    EXPECT_FALSE(Exists(online.dir() + "/data/.t.V.POST"));
    EXPECT_TRUE(Exists(online.dir() + "/data/.t.NUM.IDX"));
    {
        auto dm = online.Open();
        ASSERT_TRUE(dm);
        dm->SetMaxBulkMemory(2);
        // Virtual first in the names, still indexed after the basic ones.
        EXPECT_EQ(dm->PartIndexTable("t", {"V", "TITLE", "KOR", "TITLE", "NOPE"}), 0);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(bulk_test::Describe(want, online.Dump()), "");
    const std::size_t title = out.find("indexing basic section ... TITLE"), kor = out.find("basic section ... KOR"),
                      v = out.find("indexing virtual section ... V");
    ASSERT_NE(v, std::string::npos) << out;
    EXPECT_LT(title, kor);
    EXPECT_LT(kor, v);
    EXPECT_EQ(out.find("indexing basic section ... TITLE", title + 1), std::string::npos);  // once
    EXPECT_FALSE(Exists(online.dir() + "/idx_cache"));
    // The keys keep their marks.
    auto dm = online.Open();
    for (const auto& [key, e] : dm_test::all_keys(*dm)) EXPECT_TRUE(e.indexed) << key;
}

// Only documents whose keys are marked may be asked for: the others wait
// for the next bulk index, which would post them a second time.
TEST_F(BulkIndex, ReindexMarkedDocumentsOnly) {
    const auto docs = MixedDocs(12);
    BulkVolume vol(kMixed, true);
    ASSERT_EQ(vol.Store(std::vector<std::vector<section_t>>(docs.begin(), docs.begin() + 8), false), 0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(vol.BulkIndex(1000000), 0);
    ASSERT_EQ(vol.Store(std::vector<std::vector<section_t>>(docs.begin() + 8, docs.end()), false), 0);
    const bulk_test::IndexDump before = vol.Dump();
    {
        DataManager dm(vol.dir(), bulk_test::kRoot, false, true);
        ASSERT_EQ(dm.ClearIndexSection("db", "t", {"TITLE"}), 0);
    }
    {
        auto dm = vol.Open();
        dm->SetMaxBulkMemory(1000000);
        ASSERT_EQ(dm->PartIndexTable("t", {"TITLE"}, true), 0);
    }
    EXPECT_EQ(bulk_test::Describe(before, vol.Dump()), "");
    // The next bulk index adds the four new documents once.
    ASSERT_EQ(vol.BulkIndex(1000000), 0);
    testing::internal::GetCapturedStdout();
    BulkVolume online(kMixed, true);
    ASSERT_EQ(online.Store(docs, true), 0);
    EXPECT_EQ(bulk_test::Describe(online.Dump(), vol.Dump()), "");
}

TEST_F(BulkIndex, EmptyTableAndNoSections) {
    BulkVolume vol(kMixed, true);
    auto dm = vol.Open();
    ASSERT_TRUE(dm);
    testing::internal::CaptureStdout();
    EXPECT_EQ(dm->PartIndexTable("t", {"TITLE"}), 0);
    EXPECT_EQ(dm->BulkIndexTable("t"), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, " no document to index\nindexing table: t\n no document to index\n");
    EXPECT_FALSE(Exists(vol.dir() + "/t.IDX.info"));
    ASSERT_EQ(dm->BulkInsertDocument(MixedDocs(1)[0], *std::make_unique<q_rec_t>()), 0);
    dm->m_log_msg.clear();
    EXPECT_EQ(dm->PartIndexTable("t", {"NOPE", "RAW"}), 0);  // nothing to index
    EXPECT_EQ(dm->m_log_msg, "\n");
}

}  // namespace
