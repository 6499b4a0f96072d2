// The main test of the bundle: a database exported, rebuilt from the
// bundle on its own (make, then the generated scripts, with
// quarvel_dbadmin, the server and its check and stop programs of this
// build) and compared with the source: documents, keys, postings and the
// XML-type table's nodes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "common/dictionary_keys.h"
#include "common/test_programs.h"
#include "qsm/qsm.h"
#include "support/export_volume.h"
#include "support/volume_compare.h"

namespace {

const int kKeySlot = 3;

class RoundTrip : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UseOwnDictionaryKeys(kKeySlot); }
    static void TearDownTestSuite() { RemoveOwnDictionarySegments(kKeySlot); }

    void SetUp() override {
        ASSERT_EQ(v.status, 0);
        ASSERT_EQ(
            v.add("BOOKS", {{{"ID", "k1"},
                             {"TITLE", "Korean " + kBookWord + " title"},
                             {"PRICE", "12"},
                             {"BODY", "first line\nsecond <line> & #hash\n" + kTitleWord + " " + kAndWord + " end"}},
                            {{"ID", "e2"},
                             {"TITLE", "English; title, two"},
                             {"PRICE", "7"},
                             {"BODY", "the body\nwith a \"quote\" and x<y & z"}},
                            {{"ID", "a3"}, {"TITLE", "third"}, {"PRICE", "-3"}, {"BODY", "#not a tag\nplain"}}}),
            0);
        ASSERT_EQ(v.add("MEMOS", {{{"TEXT", "memo one"}}, {{"TEXT", "memo two\n" + kNoneWord}}}), 0);
        // The installation: this build's programs and dictionaries.
        root = v.dir.file("root");
        ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((root + "/bin").c_str(), 0755), 0);
        const std::string build = QUARVEL_BUILD_DIR;
        ASSERT_EQ(::symlink((build + "/lib").c_str(), (root + "/lib").c_str()), 0);
        const std::pair<const char*, std::string> programs[] = {
            {"quarvel_dbadmin", build + "/src/TOOLS/DBAdmin/quarvel_dbadmin"},
            {"quarveld", build + "/src/server/quarveld"},
            {"quarveld_check", build + "/src/tools/quarveld_check/quarveld_check"},
            {"quarveld_stop", build + "/src/tools/quarveld_stop/quarveld_stop"},
        };
        for (const auto& [name, path] : programs)
            ASSERT_EQ(::symlink(path.c_str(), (root + "/bin/" + name).c_str()), 0) << path;
    }

    // Exports in the format, rebuilds the bundle with make all and compares.
    void round_trip(const std::string& format) {
        std::string out;
        ASSERT_EQ(v.run({"-v", v.vol, "-r", "-f", format}, out), 0) << out;
        const std::string bundle = v.base + "/lib";
        const int port = FreeTcpPort();
        WriteFileBytes(bundle + "/environ.dat", "$INSTALL_ROOT=" + bundle + "\n$QUARVEL_ROOT=" + root +
                                                    "\n$IP_ADDRESS=127.0.0.1\n$PORT_NUMBER=" + std::to_string(port));
        std::string err;
        const int rc = RunProgramAt("/usr/bin/make", {"all"}, out, "", bundle, &err);
        const std::string volume = bundle + "/volume";
        wait_detached(volume, port);
        ASSERT_EQ(rc, 0) << out << err;
        EXPECT_NE(out.find("Successful!!!"), std::string::npos) << out;
        EXPECT_EQ(CompareVolumes(v.vol, "lib", volume, "lib"), "") << out;
    }

    // The server stopped by the bundle's stop script leaves the volume; one
    // that a failed step left running is stopped here, by its pid file.
    static void wait_detached(const std::string& volume, int port) {
        if (detached(volume, 300)) return;
        ADD_FAILURE() << "the server still holds " << volume;
        const int pid = std::atoi(ReadFileBytes(volume + "/quarveld" + std::to_string(port) + ".pid").c_str());
        if (pid > 1 && ::kill(pid, SIGUSR1) == 0) detached(volume, 100);
    }
    static bool detached(const std::string& volume, int tenths) {
        qsm_m q;
        for (int i = 0; i < tenths; ++i) {
            env_stat_t st{};
            if (q.read_env_stat_file(volume, st) != 0 || st.num_of_process == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    ExportVolume v{false};  // a QBLOB value does not come back from tagged text
    std::string root;
};

TEST_F(RoundTrip, Plain) { round_trip("plain"); }

TEST_F(RoundTrip, Csv) { round_trip("csv"); }

TEST_F(RoundTrip, Xml) { round_trip("xml"); }

}  // namespace
