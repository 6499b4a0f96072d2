// The diagnostics sink: library texts reach the installed sink whole, with
// their stream, and the console comes back when the sink is removed.
#include <gtest/gtest.h>

#include <iomanip>
#include <mutex>
#include <string>
#include <vector>

#include "share/diagnostics.h"
#include "share/iconv_str.h"
#include "share/line_sort.h"

namespace {

std::mutex gMutex;
std::vector<std::pair<DiagStream, std::string>> gTexts;

void capture(DiagStream stream, std::string_view text) {
    std::lock_guard<std::mutex> lock(gMutex);
    gTexts.emplace_back(stream, std::string(text));
}

struct SinkGuard {
    SinkGuard() {
        gTexts.clear();
        EXPECT_EQ(SetDiagnosticsSink(&capture), nullptr);
    }
    ~SinkGuard() { EXPECT_EQ(SetDiagnosticsSink(nullptr), &capture); }
};

}  // namespace

TEST(Diagnostics, LibraryTextsReachTheInstalledSinkUnchanged) {
    SinkGuard guard;
    std::string out = "kept";
    EXPECT_EQ(IconvString("NO-SUCH-CODESET", "UTF-8", "x", out), 1);
    EXPECT_EQ(out, "kept");

    const char* files[] = {"/nonexistent/quarvel-diagnostics-input"};
    EXPECT_EQ(sort(files, 1, "-"), -1);

    ASSERT_EQ(gTexts.size(), 2u);
    EXPECT_EQ(gTexts[0].first, DiagStream::Err);
    EXPECT_EQ(gTexts[0].second, "iconv_open error..!! NO-SUCH-CODESET to UTF-8\n");
    EXPECT_EQ(gTexts[1].first, DiagStream::Err);
    EXPECT_EQ(gTexts[1].second, "EROR(2) open failed: /nonexistent/quarvel-diagnostics-input");
}

TEST(Diagnostics, RemovingTheSinkRestoresTheConsole) {
    {
        SinkGuard guard;
        DiagnoseLine(DiagStream::Out, "to the sink");
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    DiagnoseLine(DiagStream::Out, "to stdout");
    Diagnose(DiagStream::Err, "to stderr");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout\n");
    ASSERT_EQ(gTexts.size(), 1u);
    EXPECT_EQ(gTexts[0].second, "to the sink\n");
}

// Each statement's text reaches the sink as one text, however it was built:
// formatted like printf (longer than any small buffer, empty dropped) or
// streamed with manipulators.
TEST(Diagnostics, FormattedAndStreamedTextsArriveWhole) {
    SinkGuard guard;
    const std::string longWord(600, 'x');
    DiagnoseFormat(DiagStream::Out, "[%zu] %s %d\n", std::size_t{3}, longWord.c_str(), -7);
    DiagnoseFormat(DiagStream::Err, "%s", "");
    DiagText(DiagStream::Err) << "size:" << 42 << std::endl;
    ASSERT_EQ(gTexts.size(), 2u);
    EXPECT_EQ(gTexts[0].first, DiagStream::Out);
    EXPECT_EQ(gTexts[0].second, "[3] " + longWord + " -7\n");
    EXPECT_EQ(gTexts[1].first, DiagStream::Err);
    EXPECT_EQ(gTexts[1].second, "size:42\n");
}

// The streams behind the texts serve again: a text's format never reaches
// the next one, and a text built while another is being built (a value
// that writes its own) arrives whole and apart.
TEST(Diagnostics, StreamedTextsStartFromTheDefaultFormat) {
    SinkGuard guard;
    DiagText(DiagStream::Out) << std::hex << std::showbase << std::boolalpha << std::setprecision(2) << std::setfill('*')
                              << std::setw(6) << 255 << ' ' << true << ' ' << 3.14159 << std::left << std::showpos;
    DiagText(DiagStream::Out) << std::setw(4) << 255 << ' ' << true << ' ' << 3.14159 << ' ' << 1234567.0;
    auto inner = [] {
        DiagText(DiagStream::Err) << "inner " << 1;
        return 2;
    };
    DiagText(DiagStream::Out) << "outer " << inner() << " done";
    ASSERT_EQ(gTexts.size(), 4u);
    EXPECT_EQ(gTexts[0].second, "**0xff true 3.1");
    EXPECT_EQ(gTexts[1].second, " 255 1 3.14159 1.23457e+06");
    EXPECT_EQ(gTexts[2].second, "inner 1");
    EXPECT_EQ(gTexts[3].second, "outer 2 done");
}

// A discarded stream's texts are neither built nor handed to the sink; the
// other stream keeps going, and clearing the mark brings the texts back.
TEST(Diagnostics, DiscardedStreamDropsItsTextsUnbuilt) {
    SinkGuard guard;
    SetDiagnosticsDiscarded(DiagStream::Out, true);
    EXPECT_TRUE(DiagnosticsDiscarded(DiagStream::Out));
    EXPECT_FALSE(DiagnosticsDiscarded(DiagStream::Err));
    DiagText(DiagStream::Out) << "dropped:" << std::setw(4) << 1 << std::endl;
    DiagText(DiagStream::Err) << "kept:" << 2 << std::endl;
    SetDiagnosticsDiscarded(DiagStream::Out, false);
    DiagText(DiagStream::Out) << "back:" << std::setw(2) << 3 << std::endl;
    ASSERT_EQ(gTexts.size(), 2u);
    EXPECT_EQ(gTexts[0].first, DiagStream::Err);
    EXPECT_EQ(gTexts[0].second, "kept:2\n");
    EXPECT_EQ(gTexts[1].first, DiagStream::Out);
    EXPECT_EQ(gTexts[1].second, "back: 3\n");
}
