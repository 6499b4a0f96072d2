// The experiment tool's command line, query files, collection splitting,
// path patterns, timing and summary weights, as library calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/test_files.h"
#include "lynx/lynx_building.h"
#include "lynx/lynx_document.h"
#include "lynx/lynx_retrieval.h"
#include "lynx/lynx_text.h"
#include "lynx/lynx_usage.h"
#include "share/byte_coding.h"
#include "varivuz/RedoUserQuery.h"

namespace {

// Exercises each piece of the experiment tool alone, on literal input or on small files written to
// a TempDir, and compares results and captured output. Argument lists go through Parse, which puts
// the program name first and hands Usage pointers into its own copy of the strings. That copy dies
// on return, so nothing kept in RedoUsage may point into argv, and no null pointer follows the
// last argument, so argc alone bounds it. Some parsed values land outside RedoUsage, in
// redo_alpha, DISPLAY_SECTION and DBDir, so they last from one parse to the next.
int Parse(std::vector<std::string> args, RedoUsage& u) {
    args.insert(args.begin(), "quarvel_firelynx");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    const int rc = Usage(static_cast<int>(argv.size()), argv.data(), u);
    testing::internal::GetCapturedStdout();
    return rc;
}

const std::vector<std::string> kVol = {"/root", "db", "/vol"};

std::vector<std::string> With(std::vector<std::string> rest) {
    std::vector<std::string> a = kVol;
    a.insert(a.end(), rest.begin(), rest.end());
    return a;
}

}  // namespace

TEST(LynxUsage, ArgumentCountsAndFields) {
    // Neighbouring rows often differ by one argument: a search fails without the section to show,
    // -h fails without its last DOCNO, and -e -d needs one argument more than -e -f. The -e forms
    // take no root, database and volume. Rows with rc -1 carry a dummy action that is not
    // compared.
    const struct {
        std::vector<std::string> args;
        int rc, action;
    } cases[] = {
        {With({"-t"}), 0, LYNX_TABLES},
        {{"/root", "db"}, -1, -1},
        {{"/root", "db", "/vol"}, -1, -1},
        {With({"-x"}), -1, -1},
        {With({"t"}), -1, -1},
        {With({"-s", "T", "-b", "q"}), -1, -1},
        {With({"-s", "T", "-b", "q", "TI"}), 0, LYNX_SEARCH},
        {With({"-f", "T", "-v", "qf"}), 0, LYNX_FILE},
        {With({"-q", "T", "TI", "5"}), 0, LYNX_FREQ},
        {With({"-b", "-a", "10", "3"}), 0, LYNX_BUILD},
        {With({"-d", "T"}), 0, LYNX_DROP},
        {With({"-h", "q", "<num>", "<quer>", "-v", "TEXT", "INDEX_BY_TOKEN", "out"}), -1, -1},
        {With({"-h", "q", "<num>", "<quer>", "-v", "TEXT", "INDEX_BY_TOKEN", "out", "DOCNO"}), 0, LYNX_PLOVEX},
        {{"-e", "-f", "in", "@START", "out", "100"}, 0, LYNX_EXTRACT_FILE},
        {{"-e", "-d", "./*.txt", "@START", "out", "100"}, -1, -1},
        {{"-e", "-d", "./*.txt", "@START", "out", "100", "x"}, 0, LYNX_EXTRACT_PATTERN},
        {{"-e", "-x", "in", "@START", "out", "100"}, -1, -1},
    };
    for (const auto& c : cases) {
        RedoUsage u;
        EXPECT_EQ(Parse(c.args, u), c.rc) << c.args.size();
        if (c.rc == 0) {
            EXPECT_EQ(u.m_action, c.action);
        }
    }

    // The number in each name is argc: the program name, the three of kVol and the rest, so 1 + 3
    // + 5 = 9 for f9. The count decides how the tail is read: with 9 the last argument is the
    // maximum DF, with 10 the last is the section and "77" is not taken as a limit, and with 11
    // neither field is filled.
    RedoUsage f9, f10, f11;
    ASSERT_EQ(Parse(With({"-f", "T", "-b", "qf", "77"}), f9), 0);
    EXPECT_EQ(f9.m_maxDF, 77u);
    EXPECT_EQ(f9.m_redoModel, 0);
    ASSERT_EQ(Parse(With({"-f", "T", "-e", "qf", "77", "TI"}), f10), 0);
    EXPECT_EQ(f10.m_maxDF, 0u);
    EXPECT_EQ(f10.m_section, "TI");
    EXPECT_EQ(f10.m_redoModel, 2);
    ASSERT_EQ(Parse(With({"-f", "T", "x", "qf", "77", "TI", "z"}), f11), 0);
    EXPECT_EQ(f11.m_maxDF, 0u);
    EXPECT_EQ(f11.m_section, "");
    EXPECT_EQ(f11.m_redoModel, 1);  // too short a model argument: vector

    // The 14-argument form is parsed first on purpose of order: it sets redo_alpha to 100, so the
    // 0 after the 13-argument form shows that a parse without the value resets it. In the other
    // order a stale value would go unnoticed.
    RedoUsage h13, h14;
    ASSERT_EQ(Parse(With({"-h", "q", "<num>", "<quer>", "-p", "TEXT", "T", "out", "DOCNO", "100"}), h14), 0);
    EXPECT_EQ(redo_alpha, 100.0);
    EXPECT_EQ(h14.m_redoModel, 3);
    ASSERT_EQ(Parse(With({"-h", "q", "<num>", "<quer>", "-v", "TEXT", "T", "out", "DOCNO"}), h13), 0);
    EXPECT_EQ(redo_alpha, 0.0);

    RedoUsage s;
    // An empty query is a valid argument and is kept as empty; only the number of arguments
    // matters here.
    ASSERT_EQ(Parse(With({"-s", "T", "-b", "", "TI"}), s), 0);
    EXPECT_EQ(s.m_userQuery, "");
    EXPECT_EQ(DISPLAY_SECTION, "TI");
    EXPECT_EQ(DBDir, "/vol");

    RedoUsage b;
    // All table names come in one argument, separated by spaces, followed by the maximum and then
    // the minimum DF. The doubled and the trailing space must not yield empty names, which is why
    // three tables come out, and a string of spaces alone yields none.
    ASSERT_EQ(Parse(With({"-b", "A  B C ", "1000", "500"}), b), 0);
    EXPECT_EQ(b.m_maxDF, 1000u);
    EXPECT_EQ(b.m_minDF, 500u);
    std::vector<std::string> tables;
    TrimmingByDelim(b.m_tableName, ' ', tables);
    EXPECT_EQ(tables, (std::vector<std::string>{"A", "B", "C"}));
    std::vector<std::string> none;
    TrimmingByDelim("   ", ' ', none);
    EXPECT_TRUE(none.empty());
}

TEST(LynxToken, QueryFileLines) {
    TempDir dir;
    // A number stays in force for the queries after it, so both "oil spill" and "second" get 301,
    // and a query before any number gets 0. The line with both tags counts as a number line: it
    // yields no query, and its "x" reads as 0, which the last query then takes. That leaves four
    // tokens. Text after the tag is kept as it is, with the leading space and the carriage return.
    WriteFileBytes(dir.file("q"),
                   "<quer> before any number\n<num> 301\n<quer> oil spill\r\nnoise\n<quer> second\n"
                   "<num> x <quer> both tags\n<quer> after a bad number\n");
    std::vector<REDOHanToken> tokens;
    EXPECT_EQ(LynxToken(dir.file("q"), "<num>", "<quer>").GetToken(tokens), 0);
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[0].tokenID, 0u);
    EXPECT_EQ(tokens[0].tokenValue, " before any number");
    EXPECT_EQ(tokens[1].tokenID, 301u);
    EXPECT_EQ(tokens[1].tokenValue, " oil spill\r");
    EXPECT_EQ(tokens[2].tokenID, 301u);
    EXPECT_EQ(tokens[3].tokenID, 0u);

    std::vector<REDOHanToken> missing;
    testing::internal::CaptureStderr();
    // A file that cannot be opened still returns 0, so a caller can tell only from the message on
    // standard error and the empty list.
    EXPECT_EQ(LynxToken(dir.file("absent"), "<num>", "<quer>").GetToken(missing), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "file open failed:" + dir.file("absent") + "\n");
    EXPECT_TRUE(missing.empty());
}

TEST(LynxDoc, SplitsAtTheBeginTagUpToTheLimit) {
    TempDir dir;
    // Text before the first tag is copied and not counted, and a tag counts even in the middle of
    // a line. With limit 2, the third tag ends the copying, so documents 1 and 2 are written
    // whole. Input without a tag is copied in full with a count of 0.
    const struct {
        std::string input;
        unsigned limit;
        std::string output, summary;
    } cases[] = {
        // The last document is written too.
        {"@START 1\na\n@START 2\nb\n@START 3\nc\n", 100, "@START 1\na\n@START 2\nb\n@START 3\nc\n", "DF:3 "},
        {"x@START 1\n@START 2\n@START 3\n@START 4\n@START 5\n", 2, "x@START 1\n@START 2\n", "DF:2 "},
        {"head\n@START 1\na\n", 5, "head\n@START 1\na\n", "DF:1 "},
        {"no tag at all\n", 5, "no tag at all\n", "DF:0 "},
    };
    for (const auto& c : cases) {
        WriteFileBytes(dir.file("in"), c.input);
        testing::internal::CaptureStdout();
        {
            // The inner block destroys the splitter before the capture ends and the output file is
            // read, so anything its destructor prints or flushes is included.
            LynxDoc splitter(dir.file("out"), "@START", c.limit);
            EXPECT_EQ(splitter.ReadLynxDocs(dir.file("in")), 0);
        }
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ReadFileBytes(dir.file("out")), c.output) << c.input;
        EXPECT_NE(out.find(" -> finished... " + c.summary + "bye ^^;"), std::string::npos) << out;
    }
    // Two files under one limit: the count runs on.
    WriteFileBytes(dir.file("a"), "@S 1\n@S 2\n");
    WriteFileBytes(dir.file("b"), "@S 3\n@S 4\n");
    testing::internal::CaptureStdout();
    {
        // The first file uses up two of the three documents, so only "@S 3" is taken from the
        // second. A missing file is reported as -1 even though the limit has already been reached.
        LynxDoc splitter(dir.file("out"), "@S", 3);
        splitter.ReadLynxDocs(dir.file("a"));
        splitter.ReadLynxDocs(dir.file("b"));
        EXPECT_EQ(splitter.ReadLynxDocs(dir.file("absent")), -1);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ReadFileBytes(dir.file("out")), "@S 1\n@S 2\n@S 3\n");
}

TEST(FileFinder, WildcardsMatchWithinOneDirectoryLevel) {
    TempDir dir;
    WriteFileBytes(dir.file("a.txt"), "");
    WriteFileBytes(dir.file("b.doc"), "");
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    WriteFileBytes(dir.file("sub/c.txt"), "");
    std::vector<std::string> names;
    // The star does not cross a slash, so sub/c.txt is not found here; the pattern below needs a
    // star of its own for the directory.
    FileFinder_t::Instance().GetFilenames(dir.path() + "/*.txt", names);
    EXPECT_EQ(names, std::vector<std::string>{dir.file("a.txt")});
    std::vector<std::string> deeper;
    FileFinder_t::Instance().GetFilenames(dir.path() + "/*/*.txt", deeper);
    EXPECT_EQ(deeper, std::vector<std::string>{dir.file("sub/c.txt")});
    std::vector<std::string> plain;
    testing::internal::CaptureStdout();
    // A path without a wildcard is handed back unchanged, with a notice and without a check that
    // it exists: "none" was never created.
    FileFinder_t::Instance().GetFilenames(dir.file("none"), plain);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "There is no pattern\n");
    EXPECT_EQ(plain, std::vector<std::string>{dir.file("none")});
}

TEST(RedoTime, DifferenceBorrowsMicroseconds) {
    lynx::RedoTime a, b;
    // 12.1 s minus 10.9 s: the microseconds give 100000 - 900000 = -800000, so one second is
    // borrowed, leaving 1 s and 200000 microseconds. The comparison allows a small error because
    // 1.2 has no exact binary form.
    a.clock = {12, 100000};
    b.clock = {10, 900000};
    EXPECT_NEAR(a - b, 1.2, 1e-9);
    EXPECT_EQ(a - a, 0.0);
}

// The tool's stopwatch and the engine's user-query time key share a name;
// one file includes both and uses each.
TEST(RedoTime, StopwatchAndUserQueryTimeKeyAreDistinct) {
    const lynx::RedoTime start = lynx::RedoTime::now();
    const std::string key = user_query::RedoTime::getToday();
    EXPECT_EQ(key.size(), 14u);
    EXPECT_GE(lynx::RedoTime::now() - start, 0.0);
}

TEST(LynxBuilding, WeightsAndPruning) {
    // Packs postings in the input layout of MakingVectorWeight: three 32-bit numbers each, the
    // document id first and the number of section terms last.
    auto ranks = [](const std::vector<std::array<std::uint32_t, 3>>& entries) {
        coding::ByteWriter w;
        for (const auto& e : entries) {
            w.u32(e[0]);
            w.u32(e[1]);
            w.u32(e[2]);
        }
        return w.buf;
    };
    // Reads the weight of result i. A packed result takes 12 bytes, a 4-byte document id and an
    // 8-byte double, lowest byte first. Building the bits by shifts keeps the reading independent
    // of the host's byte order, and memcpy turns them into a double without an aliasing or
    // alignment problem.
    auto weightAt = [](const std::string& packed, std::size_t i) {
        double d;
        std::uint64_t bits = 0;
        for (int k = 0; k < 8; ++k)
            bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(packed[12 * i + 4 + k])) << (8 * k);
        std::memcpy(&d, &bits, sizeof d);
        return d;
    };
    LynxBuilding b;
    // N / df is an integer quotient: 1000 / 300 = 3.
    b.m_totalTBLSize = 1000;
    postsize_t ps;
    ps.df = 1;
    std::uint32_t kept = 0;
    std::string packed;
    // The postings are passed as a bare pointer, so ps.df has to equal the number of entries
    // packed: 300 here, then 5, then 2.
    ps.df = 300;
    std::vector<std::array<std::uint32_t, 3>> many;
    for (std::uint32_t i = 0; i < 300; ++i) many.push_back({i + 1, 1, 1});
    ASSERT_EQ(b.MakingVectorWeight(ps, ranks(many).data(), 300, 400, kept, packed), 0);
    EXPECT_EQ(kept, 300u);  // df equal to the threshold: never pruned
    // The integer quotient 3 gives log(1 + 3) for a posting of 1 and 1; a real quotient of 3.33
    // would give log(4.33). The expected value passes through float because the stored double
    // carries only float precision, and the comparison is exact.
    EXPECT_EQ(weightAt(packed, 0), static_cast<double>(static_cast<float>(std::log(4.0))));

    // df 5, pruning 3: the three heaviest, by ascending document id.
    b.m_totalTBLSize = 10;
    ps.df = 5;
    // The weight grows with the second number and falls with the third, so documents 3, 5 and 7
    // (5/1, 3/1, 1/1) beat 9 and 1 (1/10, 1/100). The input is out of id order, so the ascending
    // result comes from the call and not from the data.
    const std::string five = ranks({{9, 1, 10}, {3, 5, 1}, {7, 1, 1}, {1, 1, 100}, {5, 3, 1}});
    ASSERT_EQ(b.MakingVectorWeight(ps, five.data(), 2, 3, kept, packed), 0);
    ASSERT_EQ(kept, 3u);
    // Three results of 12 bytes and one pad byte: 3 * 12 + 1 = 37. The ids therefore stand at
    // offsets 0, 12 and 24.
    ASSERT_EQ(packed.size(), 37u);
    EXPECT_EQ(coding::get_u32(packed.data()), 3u);
    EXPECT_EQ(coding::get_u32(packed.data() + 12), 5u);
    EXPECT_EQ(coding::get_u32(packed.data() + 24), 7u);

    // Pruning size 0 keeps nothing: the pad byte alone.
    ASSERT_EQ(b.MakingVectorWeight(ps, five.data(), 2, 0, kept, packed), 0);
    EXPECT_EQ(kept, 0u);
    // packed still held 37 bytes from the call before, so this also shows that a call replaces the
    // buffer instead of adding to it.
    EXPECT_EQ(packed.size(), 1u);

    // A posting without section terms is left out.
    ps.df = 2;
    const std::string zero = ranks({{1, 1, 0}, {2, 1, 1}});
    ASSERT_EQ(b.MakingVectorWeight(ps, zero.data(), 1, 10, kept, packed), 0);
    EXPECT_EQ(kept, 1u);
    EXPECT_EQ(coding::get_u32(packed.data()), 2u);
    // Document 1 has 0 section terms, and dividing by that would give no finite weight; the one
    // result left must be document 2 with an ordinary number.
    EXPECT_TRUE(std::isfinite(weightAt(packed, 0)));
}
