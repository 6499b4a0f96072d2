// The analyser's console texts reach the installed diagnostics sink, whole
// and on the stream they were written for, and nothing of them stdout.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "idx/IDX_user.h"
#include "ma_fixture.h"
#include "ma_util.h"
#include "share/diagnostics.h"

using ma_test::DicRoot;

namespace {

// Captures what the analyser reports by installing Collect as the diagnostics sink, which sorts
// the texts by stream into gOut and gErr. The fixture empties both before each test and puts the
// previous sink back afterwards; the tests then provoke messages and compare the collected text
// whole.
std::mutex gMutex;
std::string gOut, gErr;

void Collect(DiagStream stream, std::string_view text) {
    // The lock covers the appends only; the tests read both strings after the calls have returned.
    std::lock_guard<std::mutex> lock(gMutex);
    (stream == DiagStream::Err ? gErr : gOut).append(text);
}

class MaDiagnostics : public testing::Test {
protected:
    void SetUp() override {
        gOut.clear();
        gErr.clear();
        // The sink is process-wide, so the old one is kept for TearDown; otherwise later tests
        // would still write to Collect.
        previous_ = SetDiagnosticsSink(&Collect);
    }
    void TearDown() override { SetDiagnosticsSink(previous_); }
    DiagnosticsSink previous_ = nullptr;
};

TEST_F(MaDiagnostics, LoaderTextsGoToTheSink) {
    DicRoot r;
    r.WriteAll({});
    const std::string con = r.dic() + "/DICCN.CON";
    std::filesystem::remove(con);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(r.Load());
    // A second, different failure: "x" is no number, so initialization stops at the key base.
    setenv("QUARVEL_SHM_KEY_BASE", "x", 1);
    EXPECT_EQ(IDX_InitIDX(r.root().c_str()), -5300);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    IDX_CloseIDX();
    setenv("QUARVEL_SHM_KEY_BASE", std::to_string(r.base()).c_str(), 1);
    EXPECT_EQ(gOut, "[ERROR] cannot open " + con +
                        "\n"
                        "[ERROR] QUARVEL_SHM_KEY_BASE is not a key base from 0 to 2147418112: x\n"
                        "Check the Dictionary version.\n"
                        "[ERROR] IDX was not initialized: the dictionaries in " +
                        r.root() + "/lib/q_dic cannot be loaded\n");
    EXPECT_EQ(gErr, "");
}

TEST_F(MaDiagnostics, FormattedTextsOfAnyLength) {
    // The message comes to 2034 characters, so a short fixed buffer would cut it.
    const std::string name(2000, 'n');
    FILE* f = nullptr;
    EXPECT_EQ(UTIL_FileOpen(("/nonexistent/" + name).c_str(), UTIL_READ, UTIL_EXIT_ON_FAIL, UTIL_BINARY, &f), 0);
    EXPECT_EQ(gErr, "[ERROR] cannot open /nonexistent/" + name + "\n");
    UTIL_Diagnose(DiagStream::Out, "%s[%d].size:%u", "JDic_Header", 51, 1008u);
    EXPECT_EQ(gOut, "JDic_Header[51].size:1008");
}

}  // namespace
