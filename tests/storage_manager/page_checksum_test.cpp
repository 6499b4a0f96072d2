// Page checksums: stores are created with them, so a damaged page is
// answered with an error code, never read back as other values and never a
// crash; stores made without them keep opening.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "support/index_docs.h"
#include "support/qsm_test_volume.h"

namespace {

const int kDocs = 40;

std::string text_of(int i) { return "word" + std::to_string(i) + " common"; }

// Table "T" of kDocs documents with an indexed TEXT and a primary key each,
// the volume closed again. 0 or the failing step's code.
int fill(TestVolume& v) {
    int rc = v.Open(false);
    if (rc == 0) rc = v.MakeTable("T", SchemaBuilder().Add("TEXT", "QSTRING", "INDEX_BY_TOKEN").schema);
    Q_IDXHandler idx;
    if (rc == 0) rc = v.q.OpenIndex(v.tbl, v.sc, "TEXT", bt_compare_t(3), idx);
    for (int i = 0; rc == 0 && i < kDocs; ++i) {
        q_rec_t did = 0;
        rc = v.q.InsertDocument(nullptr, v.tbl, v.sc, {{"TEXT", text_of(i)}}, did);
        if (rc == 0) rc = v.q.InsertPKey(nullptr, v.tbl, "k" + std::to_string(i), pkentity_t(did, false));
        if (rc == 0)
            rc = v.q.AppendIndex(nullptr, idx, indexDoc(did, {{"word" + std::to_string(i), 1}, {"common", 1}}));
    }
    if (idx.IDX_DB != nullptr && v.q.CloseIndex(idx) != 0 && rc == 0) rc = -1;
    int crc = v.Close();
    return rc != 0 ? rc : crc;
}

off_t size_of(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Flips two bytes of every page of the file but its first: one in the
// middle and one near the end, where a page's items lie.
void flip_pages(const std::string& path, std::uint32_t page) {
    std::string bytes = ReadFileBytes(path);
    for (std::size_t base = page; base + page <= bytes.size(); base += page)
        for (std::size_t at : {base + page / 2, base + page - 6}) bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
    WriteFileBytes(path, bytes);
}

// Every read of the damaged volume: 0 with the value stored, or a code.
// The number of reads that answered a code.
int read_everything(TestVolume& v, std::string& wrong) {
    int codes = 0;
    auto code = [&](int rc) { return rc != 0 ? (++codes, true) : false; };
    if (code(v.Open(false))) return codes;
    Q_TABLE_SCHEMA sc;
    Q_TABLEHandler t;
    if (code(v.q.OpenTable(nullptr, "T", sc, t))) return codes;
    for (int i = 0; i < kDocs; ++i) {
        section_t s;
        if (!code(v.q.ReadSection(nullptr, t, sc, static_cast<q_rec_t>(i + 1), "TEXT", s)) && s.secVal != text_of(i))
            wrong += "document " + std::to_string(i + 1) + " reads \"" + s.secVal + "\"\n";
        pkentity_t e;
        if (!code(v.q.getPKEntity(nullptr, t, "k" + std::to_string(i), e)) && e.DID != static_cast<q_rec_t>(i + 1))
            wrong += "key k" + std::to_string(i) + " names " + std::to_string(e.DID) + "\n";
    }
    Q_IDXHandler idx;
    if (!code(v.q.OpenIndex(t, sc, "TEXT", bt_compare_t(3), idx))) {
        postsize_t ps;
        if (!code(v.q.Exact_ResultLength(idx, "common", ps))) {
            std::vector<rankinfo_t> ranks(ps.df);
            if (ps.df != static_cast<std::uint32_t>(kDocs))
                wrong += "\"common\" has df " + std::to_string(ps.df) + "\n";
            else if (!code(v.q.Exact_Result(idx, "common", ps, reinterpret_cast<char*>(ranks.data()))))
                for (int i = 0; i < kDocs; ++i)
                    if (ranks[static_cast<std::size_t>(i)].did != static_cast<q_rec_t>(i + 1))
                        wrong += "posting " + std::to_string(i) + " names " +
                                 std::to_string(ranks[static_cast<std::size_t>(i)].did) + "\n";
        }
        code(v.q.CloseIndex(idx));
    }
    code(v.q.CloseTable(t));
    code(v.Close());
    return codes;
}

}  // namespace

TEST(PageChecksums, NewStoresCarryThemAndOldOnesStillOpen) {
    TestVolume v;
    ASSERT_EQ(v.Open(false), 0);
    // Index files of section OLD made as before, without checksums.
    for (const char* f : {".T.OLD.IDX", ".T.OLD.POST"}) {
        DB* db = nullptr;
        ASSERT_EQ(db_create(&db, nullptr, 0), 0);
        bool idx = std::string(f).ends_with(".IDX");
        ASSERT_EQ(db->open(db, nullptr, (v.data() + "/" + f).c_str(), idx ? "IDX_BTREE" : "POST_TABLE",
                           idx ? DB_BTREE : DB_RECNO, DB_CREATE, 0),
                  0);
        ASSERT_EQ(db->close(db, 0), 0);
    }
    ASSERT_EQ(
        v.MakeTable(
            "T",
            SchemaBuilder().Add("NEW", "QSTRING", "INDEX_BY_TOKEN").Add("OLD", "QSTRING", "INDEX_BY_TOKEN").schema),
        0);
    Q_IDXHandler fresh, old;
    ASSERT_EQ(v.q.OpenIndex(v.tbl, v.sc, "NEW", bt_compare_t(3), fresh), 0);
    ASSERT_EQ(v.q.OpenIndex(v.tbl, v.sc, "OLD", bt_compare_t(3), old), 0);
    auto checked = [](DB* db) {
        u_int32_t flags = 0;
        db->get_flags(db, &flags);
        return (flags & DB_CHKSUM) != 0;
    };
    for (DB* db : {v.q.QDBH.cat_db, v.q.QDBH.tbl_db, v.tbl.STATIC_SEC_DB, v.tbl.VARIABLE_SEC_DB, v.tbl.PK_DB,
                   fresh.IDX_DB, fresh.POST_DB})
        EXPECT_TRUE(checked(db));
    EXPECT_FALSE(checked(old.IDX_DB));
    EXPECT_FALSE(checked(old.POST_DB));
    EXPECT_EQ(v.q.AppendIndex(nullptr, old, indexDoc(1, {{"kept", 1}})), 0);
    postsize_t ps;
    EXPECT_EQ(v.q.Exact_ResultLength(old, "kept", ps), 0);
    EXPECT_EQ(ps.df, 1u);
    EXPECT_EQ(v.q.CloseIndex(fresh), 0);
    EXPECT_EQ(v.q.CloseIndex(old), 0);
}

TEST(PageChecksums, FlippedBytesAreAnsweredWithACode) {
    for (const char* file : {"T.DOC", ".T.PK", ".T.TEXT.IDX", ".T.TEXT.POST", "testdb.CAT"}) {
        SCOPED_TRACE(file);
        TestVolume v;
        ASSERT_EQ(v.created, 0);
        ASSERT_EQ(fill(v), 0);
        std::vector<std::string> names;
        ASSERT_EQ(v.q.read_dir(v.data(), names), 0);
        std::map<std::string, off_t> sizes;
        for (const std::string& n : names) sizes[n] = size_of(v.data() + "/" + n);
        // Berkeley DB's page size for these files: 4096 on this file system
        // unless the file says otherwise (its first page holds it at byte 20).
        std::string head = ReadFileBytes(v.data() + "/" + file).substr(0, 24);
        ASSERT_EQ(head.size(), 24u);
        std::uint32_t page = 0;
        std::memcpy(&page, head.data() + 20, 4);
        ASSERT_GE(page, 512u);
        flip_pages(v.data() + "/" + file, page);

        // The reads run in a child: Berkeley DB does not free an environment
        // that a checksum failure has marked for recovery, and the child
        // ends without the leak check of a normal exit.
        int p[2];
        ASSERT_EQ(::pipe(p), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(p[0]);
            std::string wrong;
            const int codes = read_everything(v, wrong);
            const std::string out = std::to_string(codes) + "\n" + wrong;
            _exit(::write(p[1], out.data(), out.size()) == static_cast<ssize_t>(out.size()) ? 0 : 1);
        }
        ::close(p[1]);
        std::string out;
        char buf[512];
        for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
        ::close(p[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader crashed: " << status;
        const std::size_t nl = out.find('\n');
        ASSERT_NE(nl, std::string::npos);
        EXPECT_GT(std::stoi(out.substr(0, nl)), 0) << "no read answered a code";
        EXPECT_EQ(out.substr(nl + 1), "");  // no read gave other values
        for (const auto& [n, size] : sizes) EXPECT_LE(size_of(v.data() + "/" + n), size) << n;
    }
}
