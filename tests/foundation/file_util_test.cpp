#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "share/file_util.h"
#include "share/user_time.h"
#include "common/test_files.h"

TEST(FileUtil, ExpandPathFileMatchesBelowAndSortsByBytes) {
    TempDir dir;
    FileUtil fu;
    std::vector<std::string> list{"stale"};
    EXPECT_EQ(fu.ExpandPathFile(dir.file("*"), list), 0);  // no file at all
    EXPECT_TRUE(list.empty());

    mkdir(dir.file("ab").c_str(), 0755);
    WriteFileBytes(dir.file("a1.txt"), "1");
    WriteFileBytes(dir.file("Bz.txt"), "2");
    WriteFileBytes(dir.file("ab/inner.txt"), "3");
    WriteFileBytes(dir.file("c.log"), "4");

    EXPECT_EQ(fu.ExpandPathFile(dir.file("a*"), list), 1);
    EXPECT_EQ(list, (std::vector<std::string>{dir.file("a1.txt"), dir.file("ab/inner.txt")}));
    EXPECT_EQ(fu.ExpandPathFile(dir.file("*.txt"), list), 1);
    EXPECT_EQ(list, (std::vector<std::string>{dir.file("Bz.txt"), dir.file("a1.txt"), dir.file("ab/inner.txt")}));
    EXPECT_EQ(fu.ExpandPathFile(dir.file("*.none"), list), 1);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(fu.ExpandPathFile(dir.file("nodir/*"), list), 0);

    std::vector<std::string> dirs;
    fu.GetDirList(dir.path(), dirs);
    EXPECT_EQ(dirs.size(), 2u);

    std::string d, pattern;
    fu.SplitPathAndPattern("x*", d, pattern);
    EXPECT_EQ(d, ".");
    EXPECT_EQ(pattern, "x*");
    fu.SplitPathAndPattern("/x*", d, pattern);
    EXPECT_EQ(d, "");
    EXPECT_EQ(pattern, "x*");
}

// A name without wildcards gives what the walk of its directory gives:
// the file itself when it is there (a link followed), nothing for a
// directory, a dangling link, a file of that name only deeper down or a
// missing name, and 0 only for a directory without any file.
TEST(FileUtil, ExpandPathFileOfAPlainNameIsThatFileAlone) {
    TempDir dir;
    mkdir(dir.file("sub").c_str(), 0755);
    mkdir(dir.file("sub/deep").c_str(), 0755);
    mkdir(dir.file("empty").c_str(), 0755);
    WriteFileBytes(dir.file("docs.txt"), "1");
    WriteFileBytes(dir.file("sub/inner.txt"), "2");
    WriteFileBytes(dir.file("sub/deep/docs.txt"), "3");
    ASSERT_EQ(symlink(dir.file("docs.txt").c_str(), dir.file("link.txt").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("gone.txt").c_str(), dir.file("dangling.txt").c_str()), 0);
    struct Case {
        std::string path;
        int rc;
        std::vector<std::string> found;
    } cases[] = {
        {dir.file("docs.txt"), 1, {dir.file("docs.txt")}},
        {dir.file("sub/inner.txt"), 1, {dir.file("sub/inner.txt")}},
        {dir.file("link.txt"), 1, {dir.file("link.txt")}},
        {dir.file("inner.txt"), 1, {}},
        {dir.file("sub"), 1, {}},
        {dir.file("dangling.txt"), 1, {}},
        {dir.file("missing.txt"), 1, {}},
        {dir.file("empty/missing.txt"), 0, {}},
        {dir.file("nodir/docs.txt"), 0, {}},
    };
    FileUtil fu;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::string> list{"stale"};
        EXPECT_EQ(fu.ExpandPathFile(c.path, list), c.rc);
        EXPECT_EQ(list, c.found);
    }
}

TEST(FileUtil, PatternWithoutSlashSearchesCurrentDirectory) {
    TempDir dir;
    WriteFileBytes(dir.file("_db.load.T1"), "");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    FileUtil fu;
    std::vector<std::string> list;
    const int rc = fu.ExpandPathFile("_db.load.*", list);
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(list, (std::vector<std::string>{"./_db.load.T1"}));
}

TEST(FileUtil, ReadWriteAppendAndGzip) {
    TempDir dir;
    FileUtil fu;
    const std::string bytes("a\0b\xFFz", 5);
    ASSERT_EQ(fu.WriteFile(dir.file("f"), bytes), 0);
    std::string text;
    ASSERT_EQ(fu.ReadFile(dir.file("f"), text), 0);
    EXPECT_EQ(text, bytes);
    ASSERT_EQ(fu.ReadFile2(dir.file("f"), text), 0);
    EXPECT_EQ(text, bytes);

    ASSERT_EQ(fu.AppendFile(dir.file("new"), "x"), 0);
    ASSERT_EQ(fu.AppendFile(dir.file("new"), "y"), 0);
    EXPECT_EQ(ReadFileBytes(dir.file("new")), "xy");
    ASSERT_EQ(fu.WriteFile(dir.file("new"), ""), 0);
    EXPECT_TRUE(fu.IsExist(dir.file("new")));
    EXPECT_EQ(ReadFileBytes(dir.file("new")), "");

    gzFile gz = gzopen(dir.file("z.gz").c_str(), "wb");
    ASSERT_NE(gz, nullptr);
    gzwrite(gz, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(gz);
    ASSERT_EQ(fu.ReadFile(dir.file("z.gz"), text), 0);
    EXPECT_EQ(text, bytes);

    EXPECT_EQ(fu.ReadFile(dir.file("missing"), text), -1);
    EXPECT_EQ(fu.ReadFile2(dir.file("missing"), text), -1);
    EXPECT_EQ(fu.WriteFile(dir.file("no/such/dir"), "x"), -1);
    EXPECT_FALSE(fu.IsExist(dir.file("missing")));

    ASSERT_EQ(fu.CreateFile(dir.file("lock")), 0);
    fu.WriteFile(dir.file("lock"), "keep");
    ASSERT_EQ(fu.CreateFile(dir.file("lock")), 0);
    EXPECT_EQ(ReadFileBytes(dir.file("lock")), "keep");
}

namespace {

// A child process that takes a lock with lockFn and tells the parent; it then
// holds the lock until release() (or, with a marker, for a short while, after
// which it writes the marker file and exits, dropping its locks).
struct LockHolder {
    pid_t pid = -1;
    int toChild = -1;

    template <typename Fn>
    explicit LockHolder(Fn lockFn, const std::string& marker = std::string()) {
        int up[2], down[2];
        if (pipe(up) != 0 || pipe(down) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(up[0]);
            close(down[1]);
            const char ok = lockFn() ? '1' : '0';
            if (write(up[1], &ok, 1) != 1) _exit(2);
            if (!marker.empty()) {
                usleep(200000);
                WriteFileBytes(marker, "released");
                _exit(0);
            }
            char c;
            if (read(down[0], &c, 1) < 0) _exit(2);
            _exit(0);
        }
        close(up[1]);
        close(down[0]);
        toChild = down[1];
        if (!marker.empty()) {  // the child lets go by itself and reads nothing
            close(toChild);
            toChild = -1;
        }
        char c = '0';
        if (read(up[0], &c, 1) != 1 || c != '1') pid = -1;
        close(up[0]);
    }

    void release() {
        if (toChild >= 0) {
            const char c = 'x';
            [[maybe_unused]] ssize_t n = write(toChild, &c, 1);
            close(toChild);
            toChild = -1;
        }
        if (pid > 0) waitpid(pid, nullptr, 0);
        pid = -1;
    }

    ~LockHolder() { release(); }
};

}  // namespace

TEST(FileUtil, LockFileHeldByAnotherProcessIsRefusedAtOnce) {
    TempDir dir;
    FileUtil fu;
    const std::string path = dir.file("_db.lock");
    EXPECT_EQ(fu.GetLockFile(path), -1);  // missing: refused, not created
    EXPECT_FALSE(fu.IsExist(path));
    EXPECT_EQ(fu.GetLockFileUntilSuccess(path), -1);
    ASSERT_EQ(fu.CreateFile(path), 0);

    LockHolder holder([&] { return FileUtil().GetLockFile(path) >= 0; });
    ASSERT_GT(holder.pid, 0);
    EXPECT_EQ(fu.GetLockFile(path), -1);
    // lockf and fcntl locks are one kind: a record lock is refused as well.
    const int probe = open(path.c_str(), O_RDWR);
    EXPECT_EQ(quarvel_write_lock(probe, 0, SEEK_SET, 0), -1);
    close(probe);
    holder.release();

    const int fd = fu.GetLockFile(path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fu.ReleaseLockFile(fd), 0);
}

TEST(FileUtil, WaitingLocksReturnOnlyAfterTheHolderLetsGo) {
    TempDir dir;
    FileUtil fu;
    const std::string path = dir.file("pid");
    ASSERT_EQ(fu.CreateFile(path), 0);

    {
        // Two readers at once; a writer waits for the reader.
        const std::string marker = dir.file("reader.done");
        LockHolder reader([&] { return FileUtil().GetReadLockUntilSuccess(path) >= 0; }, marker);
        ASSERT_GT(reader.pid, 0);
        const int rfd = fu.GetReadLockUntilSuccess(path);
        ASSERT_GE(rfd, 0);
        EXPECT_EQ(fu.UnLock(rfd), 0);
        const int wfd = fu.GetWriteLockUntilSuccess(path);
        ASSERT_GE(wfd, 0);
        EXPECT_TRUE(fu.IsExist(marker));
        EXPECT_EQ(fu.UnLock(wfd), 0);
    }
    {
        const std::string marker = dir.file("lockf.done");
        LockHolder holder([&] { return FileUtil().GetLockFile(path) >= 0; }, marker);
        ASSERT_GT(holder.pid, 0);
        const int fd = fu.GetLockFileUntilSuccess(path);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(fu.IsExist(marker));
        EXPECT_EQ(fu.ReleaseLockFile(fd), 0);
    }
}

// A lock file kept open excludes as the per-lock descriptors do: its locks
// are seen by other processes and gone after the unlock, a waiting lock
// returns only after another holder lets go, and a child made by fork locks
// through a descriptor of its own.
TEST(FileUtil, KeptLockFileLocksAsAFreshDescriptorDoes) {
    TempDir dir;
    FileUtil fu;
    const std::string path = dir.file("pid");
    ASSERT_EQ(fu.CreateFile(path), 0);
    KeptLockFile kept;
    for (const bool exclusive : {false, true, false}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared");
        const int fd = kept.Lock(path, exclusive);
        ASSERT_GE(fd, 0);
        // Another process sees the lock: a writer's probe is refused.
        LockHolder probe([&] {
            const int p = open(path.c_str(), O_RDWR);
            const bool refused = quarvel_write_lock(p, 0, SEEK_SET, 0) != 0;
            close(p);
            return refused;
        });
        EXPECT_GT(probe.pid, 0);
        probe.release();
        EXPECT_EQ(kept.Unlock(fd), 0);
        EXPECT_FALSE(quarvel_locked_by_other(path));
    }
    // The holder's lock is waited for, of every kind that conflicts, also
    // past the short tries that come before the waiting request.
    const struct {
        bool holderWrites, keptExclusive;
    } conflicts[] = {{true, false}, {false, true}, {true, true}};
    for (const auto& c : conflicts) {
        SCOPED_TRACE(std::string(c.holderWrites ? "writer" : "reader") + " holds, kept " +
                     (c.keptExclusive ? "exclusive" : "shared"));
        const std::string marker = dir.file(std::string("holder.done.") + (c.holderWrites ? "w" : "r") +
                                            (c.keptExclusive ? "x" : "s"));
        LockHolder holder(
            [&] {
                FileUtil f;
                return (c.holderWrites ? f.GetWriteLockUntilSuccess(path) : f.GetReadLockUntilSuccess(path)) >= 0;
            },
            marker);
        ASSERT_GT(holder.pid, 0);
        const int fd = kept.Lock(path, c.keptExclusive);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(fu.IsExist(marker));
        EXPECT_EQ(kept.Unlock(fd), 0);
    }
    // A child locks with its own descriptor and its own id.
    const int parentFd = kept.Lock(path, false);
    ASSERT_GE(parentFd, 0);
    ASSERT_EQ(kept.Unlock(parentFd), 0);
    const pid_t parentId = OwnProcessId();
    EXPECT_EQ(parentId, getpid());
    LockHolder child([&] {
        const int c = kept.Lock(path, true);
        return OwnProcessId() == getpid() && OwnProcessId() != parentId && c >= 0;
    });
    EXPECT_GT(child.pid, 0);
    EXPECT_TRUE(quarvel_locked_by_other(path));
    child.release();
    EXPECT_FALSE(quarvel_locked_by_other(path));
    EXPECT_EQ(OwnProcessId(), parentId);
}

TEST(FileUtil, OverlongPathsAreRefused) {
    FileUtil fu;
    const std::string longPath = "/tmp/" + std::string(1100, 'x');
    EXPECT_EQ(fu.CreateFile(longPath), -1);
    EXPECT_EQ(fu.GetLockFile(longPath), -1);
    EXPECT_EQ(fu.GetLockFileUntilSuccess(longPath), -1);
    EXPECT_EQ(fu.GetReadLockUntilSuccess(longPath), -1);
    EXPECT_EQ(fu.GetWriteLockUntilSuccess(longPath), -1);
}

TEST(UserTime, ElapsedMillisecondsAndSeconds) {
    struct timeval a[2] = {{10, 900000}, {12, 100000}};
    EXPECT_EQ(calmiliclock(a), 1200);
    EXPECT_EQ(calsecclock(a), 1);
    struct timeval b[2] = {{10, 0}, {10, 999999}};
    EXPECT_EQ(calsecclock(b), 0);
    EXPECT_EQ(calmiliclock(b), 999);
    struct timeval c[2] = {{5, 500}, {5, 1400}};
    EXPECT_EQ(calmiliclock(c), 0);
}

TEST(FileSafeName, OneComponentOnly) {
    const struct {
        std::string name;
        bool safe;
    } cases[] = {{"BOOKS", true}, {".hidden", true}, {"a..b", true}, {"", false},
                 {".", false},    {"..", false},     {"a/b", false}, {std::string("a\0b", 3), false}};
    for (const auto& c : cases) EXPECT_EQ(IsFileSafeName(c.name), c.safe) << '"' << c.name << '"';
}
