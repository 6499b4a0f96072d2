// primary_key_flag_set and sequence_admin on the two-table fixture.
#include <db.h>
#include <gtest/gtest.h>

#include "qsm/qsm.h"
#include "support/index_volume.h"

using index_tools_test::Exec;
using index_tools_test::IndexVolume;
using index_tools_test::Tool;

namespace {

// Builds the text a counting tool leaves on standard output: eight spaces, then for each number
// eight backspaces and the number right-aligned in eight columns, so that a terminal redraws it in
// place. Counter(0) is the eight spaces alone; Counter(2) adds eight backspaces, seven spaces and
// "1", then eight backspaces, seven spaces and "2". The padding is an unsigned subtraction, so n
// must stay within eight digits.
std::string Counter(int n) {
    std::string out = "        ";
    for (int i = 1; i <= n; ++i) {
        const std::string t = std::to_string(i);
        out += std::string(8, '\b') + std::string(8 - t.size(), ' ') + t;
    }
    return out;
}

// The four flags run one after another on the same volume, so each run starts from the marks the
// one before it left. The "1" therefore has to set marks that "2" cleared, and "0" has to clear
// them again.
TEST(PrimaryKeyFlagSet, SetsOnOneAndClearsOnAnythingElse) {
    IndexVolume v(3, 0);
    ASSERT_EQ(v.status(), 0);
    const std::string ok = "primary key indexing flag set - ok\n";
    for (const char* flag : {"2", "1", "0", "yes"}) {
        std::string out;
        ASSERT_EQ(Exec("primary_key_flag_set", {v.dir(), "db", "A", flag}, out), 0) << out;
        EXPECT_EQ(out, Counter(3) + ok) << flag;
        // The marks are read back from the key store itself, so the tool's own success line is not
        // the only evidence. The size check comes first because an empty map would let the loop
        // below pass without checking a key.
        const auto keys = v.Keys("A");
        ASSERT_EQ(keys.size(), 3u);
        for (const auto& [key, indexed] : keys) EXPECT_EQ(indexed, std::string(flag) == "1") << flag << key;
    }
    // Table B holds no documents, so the counter never advances: the expected text is Counter(0)
    // followed by the success line, and the table's files must stay byte for byte the same.
    const auto b = v.Files("B");
    std::string out;
    ASSERT_EQ(Exec("primary_key_flag_set", {v.dir(), "db", "B", "1"}, out), 0);
    EXPECT_EQ(out, "        " + ok);
    EXPECT_EQ(v.Files("B"), b);
}

TEST(PrimaryKeyFlagSet, Refusals) {
    IndexVolume v(1, 0);
    ASSERT_EQ(v.status(), 0);
    std::string out;
    EXPECT_EQ(Exec("primary_key_flag_set", {v.dir(), "db", "A"}, out), 1);
    // The usage text starts with the program path exactly as Exec launches it, which is why the
    // expectation is built with Tool() instead of a bare program name.
    EXPECT_EQ(out, "Usage:" + Tool("primary_key_flag_set") +
                       " DBDir DBName TBLName Index_flag \n"
                       "  -DBDir  : Directory of quarvel db (absolute path) (=env)\n  -DBName : Database Name \n"
                       "  -TBLName : Table Name \n  -Index_flag : Index flag (0|1) \n");
    out.clear();
    EXPECT_EQ(Exec("primary_key_flag_set", {v.file("missing"), "db", "A", "1"}, out), 1);
    EXPECT_EQ(out, " -- Invalid DBDir\n");
    out.clear();
    // The fixture makes tables A and B only, so "C" passes the directory check and fails later,
    // when the table is opened. The expected text comes from the library's message table and
    // follows it if the wording changes.
    EXPECT_EQ(Exec("primary_key_flag_set", {v.dir(), "db", "C", "1"}, out), 1);
    EXPECT_EQ(out, qsm_m::err_msg(-4040) + "\n");  // the table open's own code
}

const std::string kEquals(46, '=');
const std::string kDashes(46, '-');

// Puts the volume and database options in front of the caller's own: Seq(v, {"-g"}) yields -v, the
// volume directory, -d, db, -g. The vector is taken by value, so the insertion never touches the
// caller's list. Cases that leave out -v or -d have to spell out their arguments instead.
std::vector<std::string> Seq(const IndexVolume& v, std::vector<std::string> args) {
    args.insert(args.begin(), {"-v", v.dir(), "-d", "db"});
    return args;
}

// The steps share one volume and depend on their order: node is created, changed, joined by doc
// and listed, then doc is removed and node is listed alone. Moving a step changes the values and
// counts that later steps expect.
TEST(SequenceAdmin, ListsSetsAndRemoves) {
    IndexVolume v(1, 1);
    ASSERT_EQ(v.status(), 0);
    // The heading belongs to the listing output. Storing or removing a sequence prints the job
    // line without it.
    const std::string head =
        kEquals + "\nQUARVEL Sequence Manager ver 1.0\n" + kEquals + "\n database name : [db]\n" + kDashes + "\n";
    std::string out;
    // Every table in ascending id: B (1) before A (3).
    ASSERT_EQ(Exec("sequence_admin", Seq(v, {}), out), 0) << out;
    EXPECT_EQ(out, head + "  - table name : B (no sequence)\n" + kDashes + "\n  - table name : A (no sequence)\n" +
                       kDashes + "\n");

    const std::string done = "the job was finished sucessfully\n";
    out.clear();
    // A value of 0 is raised to 1 with a warning, and since node does not exist yet the answer is
    // the "created" form. The -p option stands last here and first in the next run, so its
    // position must not matter.
    ASSERT_EQ(Exec("sequence_admin", Seq(v, {"-t", "A", "-s", "node", "-n", "0", "-p"}), out), 0) << out;
    EXPECT_EQ(out, "WARNING !! the value of sequence will be set '1' because it should be greather than zero\n" + done +
                       "seqence[node:1] (in table[A]) was created.\n\n");
    out.clear();
    // The value is kept as an unsigned 32-bit number, so -5 shows as 4294967296 - 5 = 4294967291.
    // The old value in the message is the 1 stored by the run before.
    ASSERT_EQ(Exec("sequence_admin", Seq(v, {"-p", "-t", "A", "-s", "node", "-n", "-5"}), out), 0) << out;
    // These messages are compared letter for letter, spelling included, so a change of wording in
    // the tool has to be made here as well.
    EXPECT_EQ(out, done + "seqence[node] (in table[A]) was chaned. [1] ==> [4294967291]\n\n");
    out.clear();
    ASSERT_EQ(Exec("sequence_admin", Seq(v, {"-p", "-t", "A", "-s", "doc", "-n", "7"}), out), 0) << out;
    out.clear();
    // Without -p, -g or -r the tool lists, and the -n value only earns a warning: the listing
    // still shows 7 and 4294967291, not 3. doc comes before node although node was created first.
    ASSERT_EQ(Exec("sequence_admin", Seq(v, {"-t", "A", "-n", "3"}), out), 0) << out;
    EXPECT_EQ(out, "WARNING : sequence value was defined but it will be not used in this operation(GET_SEQ)\n" + head +
                       "  - table name : A (2 sequence(s))\n\t1 : [doc] = [7]\n\t2 : [node] = [4294967291]\n" +
                       kDashes + "\n");

    out.clear();
    ASSERT_EQ(Exec("sequence_admin", Seq(v, {"-r", "-t", "A", "-s", "doc"}), out), 0) << out;
    EXPECT_EQ(out, done + "seqence[doc] (in table[A]) was removed.\n\n");
    // Gone: the not-found line, and a failure.
    out.clear();
    EXPECT_EQ(Exec("sequence_admin", Seq(v, {"-r", "-t", "A", "-s", "doc"}), out), 1);
    EXPECT_EQ(out, "sequenc[doc] was not found in table[A]\n");
    out.clear();
    EXPECT_EQ(Exec("sequence_admin", Seq(v, {"-r", "-s", "doc"}), out), 1);
    EXPECT_EQ(out, "Too many table names\n\n");
    out.clear();
    // An explicit -g gives the same listing as no operation at all. The numbering is by position,
    // so node moves from 2 to 1 once doc is gone.
    ASSERT_EQ(Exec("sequence_admin", Seq(v, {"-g", "-t", "A"}), out), 0) << out;
    EXPECT_EQ(out, head + "  - table name : A (1 sequence(s))\n\t1 : [node] = [4294967291]\n" + kDashes + "\n");
}

TEST(SequenceAdmin, ChecksAndFailures) {
    IndexVolume v(0, 0);
    ASSERT_EQ(v.status(), 0);
    const std::string usage = "Usage:" + Tool("sequence_admin") +
                              " -v db_dir -d db_name [-t table_name [-t table_name]..] [-s seq. name] [-n seq. val]"
                              " [-p] [-g] [-r]\n"
                              "  -v,   Directory of quarvel db (=volume dir)\n  -d,   Database name \n"
                              "  -t*,   table name\n  -s*,   Sequence name\n  -n*,   Sequence value\n"
                              "  -p*,   put sequence value\n  -g*,   get sequence value\n  -r*,   remove sequence\n"
                              "\n\n\t* = it is optional.\n";
    // Each case holds the complete expected output. A bare "-v" lacks its value and gets the usage
    // text alone; the others name the missing or surplus argument first and then print the usage.
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"-v"}, usage},
        {Seq(v, {"-p", "-t", "A", "-t", "B", "-s", "x", "-n", "2"}),
         "ERROR : too many table names were defined..\n\n" + usage},
        {Seq(v, {"-p", "-s", "x", "-n", "2"}), "ERROR : table name was not defined..\n\n" + usage},
        {Seq(v, {"-p", "-t", "A", "-n", "2"}), "ERROR : sequence name was not defined..\n\n" + usage},
        {Seq(v, {"-p", "-t", "A", "-s", "x"}), "ERROR : sequence value was not defined..\n\n" + usage},
        {{"-d", "db", "-g"}, "ERROR : database directory was not defined..\n\n" + usage},
        {{"-v", v.dir(), "-g"}, "ERROR : database name was not defined..\n\n" + usage},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(Exec("sequence_admin", c.args, out), 1) << c.out;
        EXPECT_EQ(out, c.out);
    }
    std::string out;
    // These last two command lines are complete, so they pass the argument checks and fail on
    // opening the database or the table. That is why no usage text follows the error.
    EXPECT_EQ(Exec("sequence_admin", {"-v", v.dir(), "-d", "nodb"}, out), 1);
    EXPECT_EQ(out, "QSM_DB: Invalid DB Name\n");
    out.clear();
    EXPECT_EQ(Exec("sequence_admin", Seq(v, {"-p", "-t", "C", "-s", "x", "-n", "2"}), out), 1);
    EXPECT_EQ(out, qsm_m::err_msg(-4040) + "\n");  // the table open's own code
}

}  // namespace
