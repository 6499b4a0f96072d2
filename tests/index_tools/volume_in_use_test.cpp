// The tools that change a volume, against a volume in use: held in logging
// mode (as the running server holds it) and in concurrent-store mode (as a
// load or another tool does). Each refuses with the one in-use text, ends
// non-zero and changes nothing.
#include <gtest/gtest.h>

#include "common/volume_holder.h"
#include "support/index_volume.h"

using index_tools_test::Exec;
using index_tools_test::IndexVolume;

namespace {

TEST(ChangingTools, RefuseAVolumeInUse) {
    IndexVolume v(3, 2);
    ASSERT_EQ(v.status(), 0);
    std::string out;
    const std::vector<std::string> seq = {"-v", v.dir(), "-d", "db", "-t", "A", "-s", "node"};
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& more) {
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    ASSERT_EQ(Exec("sequence_admin", with(seq, {"-n", "5", "-p"}), out), 0) << out;
    const std::string root = QUARVEL_BUILD_DIR;  // the refusal comes before any dictionary
    struct Run {
        std::string tool;
        std::vector<std::string> args;
    };
    const std::vector<Run> runs = {
        {"sequence_admin", with(seq, {"-n", "9", "-p"})},
        {"sequence_admin", with(seq, {"-r"})},
        {"primary_key_flag_set", {v.dir(), "db", "A", "0"}},
        {"table_index_build", {v.dir(), root, "db", "A"}},
        {"section_index_build", {v.dir(), root, "db", "A", "BODY"}},
        {"table_index_clear", {v.dir(), "db", "A"}},
        {"section_index_clear", {v.dir(), "db", "A", "BODY"}},
    };
    const auto files = v.Files("A");
    const auto keys = v.Keys("A");
    for (bool logging : {true, false}) {
        SCOPED_TRACE(logging ? "held in logging mode" : "held in concurrent-store mode");
        VolumeHolder h(v.dir(), "db", logging);
        ASSERT_TRUE(h.ok());
        for (const Run& r : runs) {
            out.clear();
            EXPECT_EQ(Exec(r.tool, r.args, out), 1) << r.tool << " " << r.args.back();
            EXPECT_EQ(out, "DB being used by other process\n") << r.tool << " " << r.args.back();
        }
        EXPECT_EQ(h.Release(), 0);
        EXPECT_EQ(v.Files("A"), files);
        EXPECT_EQ(v.Keys("A"), keys);
    }
    out.clear();
    ASSERT_EQ(Exec("sequence_admin", with(seq, {"-g"}), out), 0) << out;
    EXPECT_NE(out.find("\t1 : [node] = [5]\n"), std::string::npos) << out;
}

}  // namespace
