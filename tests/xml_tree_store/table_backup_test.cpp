// Numbered table backups and the file copier: numbering, byte-identical
// copies in both modes, sizes around the copy block, failed copies that
// leave nothing, names that are never overwritten or not file names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/plain_table.h"

namespace {

mode_t modeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

const std::vector<Basic_Section> kSections{Basic_Section("NOTE", "QSTRING", "DO_NOT_INDEX", "")};

class TableBackup : public ::testing::TestWithParam<bool> {};

}  // namespace

TEST_P(TableBackup, NumberedCopiesOfBothFiles) {
    PlainVolume v(GetParam());
    ASSERT_EQ(v.status(), 0);
    ASSERT_EQ(v.MakeTable("U", kSections), 0);
    ASSERT_EQ(v.MakeTable("T", kSections), 0);
    pkentity_t e(v.Insert({{"NOTE", "some text"}}), false);
    ASSERT_EQ(v.q.InsertPKey(nullptr, v.tbl, "key", e), 0);

    ASSERT_EQ(v.q.TableBackup("T"), 0);
    EXPECT_EQ(ReadFileBytes(v.backup() + "/T.DOC.1"), ReadFileBytes(v.data() + "/T.DOC"));
    EXPECT_EQ(ReadFileBytes(v.backup() + "/T.PK.1"), ReadFileBytes(v.data() + "/.T.PK"));
    EXPECT_FALSE(ReadFileBytes(v.backup() + "/T.PK.1").empty());
    EXPECT_EQ(modeOf(v.backup() + "/T.DOC.1"), modeOf(v.data() + "/T.DOC"));

    // The next call, for any table, counts the two copies.
    ASSERT_EQ(v.q.TableBackup("U"), 0);
    EXPECT_EQ(ReadFileBytes(v.backup() + "/U.DOC.3"), ReadFileBytes(v.data() + "/U.DOC"));
    EXPECT_TRUE(exists(v.backup() + "/U.PK.3"));

    // A number taken by a file of its own is passed over, and that file kept.
    WriteFileBytes(v.backup() + "/T.PK.6", "mine");
    ASSERT_EQ(v.q.TableBackup("T"), 0);  // 5 entries: 6, but T.PK.6 is taken
    EXPECT_EQ(ReadFileBytes(v.backup() + "/T.PK.6"), "mine");
    EXPECT_FALSE(exists(v.backup() + "/T.DOC.6"));
    EXPECT_EQ(ReadFileBytes(v.backup() + "/T.DOC.7"), ReadFileBytes(v.data() + "/T.DOC"));
    EXPECT_TRUE(exists(v.backup() + "/T.PK.7"));

    for (const std::string& bad : std::vector<std::string>{"", ".", "..", "a/b", std::string("T\0x", 3)}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(v.q.TableBackup(bad), -4601);
    }
    // A table without files fails and adds nothing.
    EXPECT_EQ(v.q.TableBackup("NOPE"), -4601);
    EXPECT_FALSE(exists(v.backup() + "/NOPE.DOC.8"));
}

INSTANTIATE_TEST_SUITE_P(BothModes, TableBackup, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Logging" : "ConcurrentStore"; });

TEST(CopyBackup, WholeFilesWithTheirModeAndNothingOnFailure) {
    TempDir d;
    rm_m q;
    for (std::size_t size : {0u, 1u, 8191u, 8192u, 8193u, 3u * 8192u + 5u}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 + 7);
        const std::string src = d.file("src" + std::to_string(size)), dst = d.file("dst" + std::to_string(size));
        WriteFileBytes(src, bytes);
        ASSERT_EQ(::chmod(src.c_str(), 0640), 0);
        ASSERT_EQ(q.copy_backup(src, dst), 0);
        EXPECT_EQ(ReadFileBytes(dst), bytes);
        EXPECT_EQ(modeOf(dst), 0640u);
    }
    // An existing destination is never overwritten.
    WriteFileBytes(d.file("taken"), "old");
    EXPECT_EQ(q.copy_backup(d.file("src8192"), d.file("taken")), -4601);
    EXPECT_EQ(ReadFileBytes(d.file("taken")), "old");
    // Sources that cannot be read leave no file: a missing one, a directory,
    // and a file whose read fails (address 0 of the process's memory).
    for (const std::string& src : std::vector<std::string>{d.file("missing"), d.path(), "/proc/self/mem"}) {
        SCOPED_TRACE(src);
        EXPECT_EQ(q.copy_backup(src, d.file("out")), -4601);
        EXPECT_FALSE(exists(d.file("out")));
    }
}
