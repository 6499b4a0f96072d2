/*
 * Checks a file sort that gathers the lines of its inputs into one output in unsigned byte order.
 * Expected texts come from an in-memory sort of the same lines, and error cases are judged by the
 * return value and the captured stderr. Buffer size and temporary directory are settings shared by
 * the whole process, so the tests that change them hold a scoped object that resets them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <random>
#include <set>

#include "share/line_sort.h"
#include "common/test_files.h"

namespace {

// Lines in byte order as sort(1) under LC_ALL=C gives them.
std::string byteOrder(std::vector<std::string> lines) {
    // Plain char may be signed, and then 0xB0 would compare as negative and land before the ASCII
    // letters, hence the casts.
    std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
    });
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

std::set<std::string> sortTempFiles(const std::string& dir) {
    std::set<std::string> names;
    DIR* d = opendir(dir.c_str());
    // A directory that cannot be opened gives the same empty set as one without leftovers, so
    // callers must pass one that exists.
    if (!d) return names;
    while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        // Ten characters are the prefix "sort" plus six more.
        if (n.size() == 10 && n.rfind("sort", 0) == 0) names.insert(n);
    }
    closedir(d);
    return names;
}

int sortFiles(std::vector<std::string> inputs, const std::string& output) {
    // The pointers refer to the strings in `inputs`, which is held by value and outlives the call
    // to sort.
    std::vector<const char*> names;
    for (const std::string& s : inputs) names.push_back(s.c_str());
    return sort(names.data(), static_cast<int>(names.size()), output.c_str());
}

// Small buffer and the test's own temporary directory, restored at the end.
struct SortSettings {
    SortSettings(size_t bytes, const std::string& tempDir) {
        sort_set_default_buffer_size(bytes);
        sort_set_temp_dir(tempDir.c_str());
    }
    // Sets 0 and null, not the values found at construction, so an inner object would also undo
    // the settings of an outer one.
    ~SortSettings() {
        sort_set_default_buffer_size(0);
        sort_set_temp_dir(nullptr);
    }
};

}  // namespace

TEST(LineSort, ByteOrderAcrossInputsInEitherOrder) {
    TempDir dir;
    const std::vector<std::string> a = {"b", "B", "abc", "ab", "", "\xEA\xB0\x80", "\xB0\xA1", "ab", "~"};
    const std::vector<std::string> b = {"Z", "a", "ab ", "0"};
    std::string fa, fb;
    for (const std::string& l : a) fa += l + "\n";
    for (size_t i = 0; i < b.size(); ++i) fb += b[i] + (i + 1 < b.size() ? "\n" : "");  // no last line end
    WriteFileBytes(dir.file("a"), fa);
    WriteFileBytes(dir.file("b"), fb);

    std::vector<std::string> all = a;
    all.insert(all.end(), b.begin(), b.end());
    const std::string expected = byteOrder(all);

    ASSERT_EQ(sortFiles({dir.file("a"), dir.file("b")}, dir.file("out1")), 0);
    EXPECT_EQ(ReadFileBytes(dir.file("out1")), expected);
    // With b first, its unterminated last line "0" is followed by the "b" that opens the other
    // file; joining them into "0b" would fail the comparison.
    ASSERT_EQ(sortFiles({dir.file("b"), dir.file("a")}, dir.file("out2")), 0);
    EXPECT_EQ(ReadFileBytes(dir.file("out2")), expected);
    // Upper case first, a line before its longer extensions, high bytes last.
    EXPECT_EQ(expected.substr(0, 12), "\n0\nB\nZ\na\nab\n");
}

TEST(LineSort, EmptyInputAndMissingLastLineEnd) {
    TempDir dir;
    WriteFileBytes(dir.file("empty"), "");
    ASSERT_EQ(sortFiles({dir.file("empty")}, dir.file("out")), 0);
    EXPECT_EQ(ReadFileBytes(dir.file("out")), "");
    WriteFileBytes(dir.file("one"), "z\ny");
    ASSERT_EQ(sortFiles({dir.file("one")}, dir.file("out")), 0);
    // The output ends in a line break although the input did not: three bytes in, four out.
    EXPECT_EQ(ReadFileBytes(dir.file("out")), "y\nz\n");
}

TEST(LineSort, MissingInputFailsWithMessage) {
    TempDir dir;
    testing::internal::CaptureStderr();
    EXPECT_EQ(sortFiles({dir.file("missing")}, dir.file("out")), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("EROR(", 0), 0u) << err;
    EXPECT_NE(err.find("open failed: " + dir.file("missing")), std::string::npos) << err;
}

TEST(LineSort, ManyRunsMergeInSeveralRoundsAndLeaveNoTemporaryFiles) {
    TempDir dir;
    // 4 KiB of buffer holds a few dozen lines: this input makes far more
    // than 16 runs (two merge rounds and a remainder group).
    TempDir runs;
    // Declared after `runs`, so it is destroyed first and the setting is reset before that
    // directory object goes.
    SortSettings small(4096, runs.path());
    std::mt19937 rng(7);
    std::vector<std::string> lines;
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        std::string l;
        const int len = static_cast<int>(rng() % 12);
        // The literal holds nine bytes, so indexes 0 to 8 never reach its terminating NUL. Lengths
        // run from 0 to 11, which brings in empty lines.
        for (int k = 0; k < len; ++k) l += static_cast<char>("aAzZ09~\x80\xFF"[rng() % 9]);
        lines.push_back(l);
        text += l + "\n";
    }
    WriteFileBytes(dir.file("in"), text);
    ASSERT_EQ(sortFiles({dir.file("in")}, dir.file("out")), 0);
    EXPECT_EQ(ReadFileBytes(dir.file("out")), byteOrder(lines));
    EXPECT_TRUE(sortTempFiles(runs.path()).empty());
}

TEST(LineSort, FailedSortRemovesItsTemporaryFiles) {
    TempDir dir;
    TempDir runs;
    SortSettings small(1024, runs.path());
    std::string text;
    // The numbers 500 down to 1 take 1892 bytes with their line breaks, more than the 1024-byte
    // buffer.
    for (int i = 0; i < 500; ++i) text += std::to_string(500 - i) + "\n";
    WriteFileBytes(dir.file("in"), text);
    testing::internal::CaptureStderr();
    // The output directory does not exist: runs were written, then the
    // output cannot be opened.
    EXPECT_EQ(sortFiles({dir.file("in")}, dir.file("no/out")), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("open failed"), std::string::npos) << err;
    EXPECT_TRUE(sortTempFiles(runs.path()).empty());
}

TEST(LineSort, MemoryFigures) {
    // The expected figures are fixed at 64 MiB and 16 MiB, which a double holds exactly.
    EXPECT_EQ(physmem_total(), 67108864.0);
    EXPECT_EQ(physmem_available(), 16777216.0);
}

TEST(LineSort, SpillsRunsOnlyWhenTheBufferIsFull) {
    TempDir dir;
    std::string text;
    // 7919 shares no factor with 400, so this yields each number from 0 to 399 once, in scattered
    // order.
    for (int i = 0; i < 400; ++i) text += std::to_string(i * 7919 % 400) + "\n";
    WriteFileBytes(dir.file("in"), text);
    // Never created, so an attempt to write a run there fails and shows in the result.
    const std::string noDir = dir.file("absent");
    {
        // Fits the default buffer: sorted without any temporary file.
        SortSettings fits(0, noDir);
        ASSERT_EQ(sortFiles({dir.file("in")}, dir.file("out")), 0);
    }
    {
        // The text is only 1490 bytes, yet a spill is expected at 2048, so the buffer has to
        // account for more than the bytes of the lines.
        SortSettings small(2048, noDir);
        testing::internal::CaptureStderr();
        EXPECT_EQ(sortFiles({dir.file("in")}, dir.file("out2")), -1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("cannot create temporary file: " + noDir + "/sort"), std::string::npos) << err;
    }
}
