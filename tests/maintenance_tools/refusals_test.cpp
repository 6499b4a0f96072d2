// The refusals that every maintenance program shares: a missing or
// incomplete volume, an unknown database or table, and a volume that
// another process has open. Nothing in "data" changes.
#include <limits.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "reru/rm_m.h"
#include "share/quarvel_error.h"
#include "support/maint_volume.h"

namespace {

struct Program {
    const char* name;
    std::vector<std::string> rest;  // the arguments after DBDir and DBName
};

// Each entry's arguments fit the volume that MaintVolume makes: S1, A, B3 and NOTE exist, while
// NEW and X are not taken. That leaves the volume or the database name as the only reason for a
// refusal.
const std::vector<Program> kPrograms = {
    {"make_table", {"S1", "NEW"}},
    {"table_drop", {"A"}},
    {"basic_section_add", {"S1", "X", "QCHAR[4]", "INDEX_AS_IS"}},
    {"virtual_section_add", {"S1", "X", "INDEX_BY_TOKEN", "B2"}},
    {"union_section_add", {"S1", "X", "", "B2 B3"}},
    {"section_remove", {"S1", "NOTE"}},
    {"section_relength", {"S1", "ID", "9"}},
    {"memdb_create", {"S1", "B3"}},
};

std::vector<std::string> Args(const std::string& vol, const std::string& db, const Program& p) {
    std::vector<std::string> a{vol, db};
    a.insert(a.end(), p.rest.begin(), p.rest.end());
    return a;
}

// Falls back to the path as given when realpath fails, for instance because the path does not
// exist.
std::string Real(const std::string& p) {
    char buf[PATH_MAX];
    return ::realpath(p.c_str(), buf) != nullptr ? buf : p;
}

TEST(MaintenanceRefusals, BadVolumeDatabaseOrTable) {
    MaintVolume v;
    ASSERT_EQ(v.status, 0);
    // Compared again at the end of the test, so a program that wrote to "data" before refusing
    // would be caught by name and by content.
    const auto before = v.files();
    const std::string vol = Real(v.vol);
    for (const Program& p : kPrograms) {
        // memdb_create words its refusals differently: only its exit code is checked for a missing
        // directory, its unknown database gives the library's text for -4005, and the layout step
        // is left out for it.
        const bool memdb = std::string(p.name) == "memdb_create";
        std::string out;
        EXPECT_EQ(v.run(p.name, Args(v.dir.file("none"), "db", p), out), 1) << p.name;
        if (!memdb) {
            // The path is blank in this message because the directory does not exist; compare the
            // refusal further down, where an existing directory is printed in resolved form.
            EXPECT_EQ(out, " -- Invalid DBDir\n") << p.name;
        }
        out.clear();
        EXPECT_EQ(v.run(p.name, Args(v.vol, "dbx", p), out), 1) << p.name;
        EXPECT_EQ(out, memdb ? QuarvelError::GetErrorMsg(-4005) + "\n" : "dbx -- Invalid DBName\n") << p.name;
        if (memdb) continue;
        // The layout alone refuses the volume.
        ASSERT_EQ(::rename((v.vol + "/log").c_str(), (v.vol + "/log.x").c_str()), 0);
        out.clear();
        // The added slash shows that the message prints the resolved path, not the argument. The
        // log directory has to be put back before the next program's turn, or its unknown-database
        // case would fail for the wrong reason.
        EXPECT_EQ(v.run(p.name, Args(v.vol + "/", "db", p), out), 1) << p.name;
        EXPECT_EQ(out, vol + " -- Invalid DBDir\n") << p.name;
        ASSERT_EQ(::rename((v.vol + "/log.x").c_str(), (v.vol + "/log").c_str()), 0);
    }
    std::string out;
    EXPECT_EQ(v.run("table_drop", {v.vol, "db", "T"}, out), 1);
    EXPECT_EQ(out, "T -- Invalid TableName\n");
    out.clear();
    // Joined to the data directory as it stands, this name would lead back to table A's own files,
    // so a plain existence check on the path could accept it.
    EXPECT_EQ(v.run("table_drop", {v.vol, "db", "../data/A"}, out), 1);
    EXPECT_EQ(out, "../data/A -- Invalid TableName\n");
    EXPECT_EQ(v.files(), before);
}

TEST(MaintenanceRefusals, VolumeOpenInAnotherProcess) {
    MaintVolume v;
    ASSERT_EQ(v.status, 0);
    // The child writes one byte to "ready" once it has tried to open the database. It then blocks
    // on "done", which carries no data: the parent closing its write end is the signal to finish.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must close its own copy of done[1]. While that copy stayed open, its read would
    // never see the end of the pipe. It leaves through _exit so that neither the test runner's
    // exit work nor the parent's objects, such as v, are run down twice.
    if (child == 0) {
        // The child's own handles, held until the parent closes the pipe.
        ::close(done[1]);
        ::close(ready[0]);
        rm_m rm;
        const char ok = rm.OpenDatabase("db", v.vol, false) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        char c;
        (void)!::read(done[0], &c, 1);
        if (ok == 'y') rm.CloseDatabase(v.vol);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    char ok = 0;
    // Blocks until the child has reported, so no program starts before the volume is held. With
    // the parent's ready[1] closed, a child that dies early gives 0 bytes here instead of a hang.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    // Taken while the child already holds the volume, so anything its opening did to the files is
    // not counted against the programs.
    const auto before = v.files();
    for (const Program& p : kPrograms) {
        std::string out;
        EXPECT_EQ(v.run(p.name, Args(v.vol, "db", p), out), 1) << p.name;
        EXPECT_EQ(out, "DB being used by other process\n") << p.name;
    }
    EXPECT_EQ(v.files(), before);
    ::close(done[1]);
    // Reaping the child also waits for its CloseDatabase, so the volume is no longer in use when v
    // goes out of scope.
    int st = 0;
    ::waitpid(child, &st, 0);
    ::close(ready[0]);
}

}  // namespace
