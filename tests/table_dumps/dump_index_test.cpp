// quarvel_dump_index over the book volume: a term's frequencies per table
// and in total, its postings with -a, query files, the table list and the
// settings check.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/dump_volume.h"

namespace {

const char* const kProg = "quarvel_dump_index";

}  // namespace

TEST(DumpIndex, TermFrequenciesAndPostings) {
    DumpVolume v;
    ASSERT_EQ(v.status, 0);
    const std::vector<std::string> base = {"-v", v.vol, "-d", "lib", "-t", "BOOK"};
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        // Whole-value sections print the DF/TTF line, position-keeping ones do not.
        {{"-s", "ID", "-q", "b3"}, "\tDF(1) TTF(1) \n\nTOTAL DF : 1\nTOTAL TF : 1\n"},
        {{"-s", "ID", "-q", "b3", "-a"}, "\tDF(1) TTF(1) \n\t{DID:3, TF :1, STF:1}\n\nTOTAL DF : 1\nTOTAL TF : 1\n"},
        {{"-s", "ID", "-q", "zz"}, "\tDF(0) TTF(0) \n\nTOTAL DF : 0\nTOTAL TF : 0\n"},
        {{"-s", "TITLE", "-q", "red"}, "\nTOTAL DF : 3\nTOTAL TF : 3\n"},
        {{"-s", "TITLE", "-q", "zz"}, "\nTOTAL DF : 0\nTOTAL TF : 0\n"},
        {{"-s", "NUM", "-q", "9", "-a"},
         "\tDF(2) TTF(2) \n\t{DID:2, TF :1, STF:1}\n\t{DID:4, TF :1, STF:1}\n\nTOTAL DF : 2\nTOTAL TF : 2\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = base;
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string out;
        EXPECT_EQ(v.run(kProg, args, out), 0) << c.args[1];
        EXPECT_EQ(out, c.out) << c.args[1] << " " << c.args[3];
    }
    // Postings with positions: exactly tf pairs after "    LOC:".
    std::string out;
    ASSERT_EQ(
        v.run(kProg, {"-v", v.vol, "-d", "lib", "-t", "ALL", "-t", "other", "-s", "TITLE", "-q", "apple", "-a"}, out),
        0);
    EXPECT_EQ(out.substr(0, 42), "\t         1 {DID:1, TF :1, STF:2}    LOC:(") << out;
    std::size_t lines = 0;
    for (std::size_t p = out.find("    LOC:"); p != std::string::npos; p = out.find("    LOC:", p + 1)) {
        const std::string rest = out.substr(p, out.find('\n', p) - p);
        EXPECT_EQ(std::count(rest.begin(), rest.end(), '('), 1) << rest;
        ++lines;
    }
    EXPECT_EQ(lines, 3u);
    EXPECT_EQ(out.substr(out.size() - 27), "\nTOTAL DF : 3\nTOTAL TF : 3\n");
}

TEST(DumpIndex, QueryFileTablesAndSettings) {
    DumpVolume v;
    ASSERT_EQ(v.status, 0);
    WriteFileBytes(v.work + "/q.txt", "red\napple\n" + std::string(12000, 'x') + "\n");
    std::string out;
    ASSERT_EQ(v.run(kProg, {"-v", v.vol, "-d", "lib", "-t", "BOOK", "-s", "TITLE", "-f", "q.txt"}, out), 0);
    EXPECT_EQ(out, "000000003 000000003 red\n000000003 000000003 apple\n000000000 000000000 " +
                       std::string(12000, 'x') + "\n");
    // A table that cannot be opened is reported and left out; the run fails.
    ASSERT_EQ(v.run(kProg, {"-v", v.vol, "-d", "lib", "-t", "NONE", "-t", "BOOK", "-s", "TITLE", "-q", "red"}, out), 1);
    EXPECT_NE(out.find("\nQUARVEL Table Dump error...\n\n\nTOTAL DF : 3\nTOTAL TF : 3\n"), std::string::npos) << out;
    EXPECT_EQ(v.run(kProg, {"-v", v.vol, "-d", "lib", "-t", "BOOK", "-s", "TITLE", "-f", "none.txt"}, out), 1);
    EXPECT_EQ(out, "file[none.txt] open failed...\n");
    // Without -t, -s or a term the settings are refused.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-v", v.vol, "-d", "lib", "-s", "TITLE", "-q", "red"},
          {"-v", v.vol, "-d", "lib", "-t", "BOOK", "-q", "red"},
          {"-v", v.vol, "-d", "lib", "-t", "BOOK", "-s", "T"}}) {
        EXPECT_EQ(v.run(kProg, args, out), 1);
        EXPECT_EQ(out.substr(0, 28), "\nCHECK your parameters....\n\n") << out;
        EXPECT_NE(out.find("t_dump.show_posting_flag = [0]\n\n\nquarvel_dump_index Ver 3.1.30 on "
                           "x86_64-unknown-linux-gnu\n\nUsage: quarvel_dump_index [COMMANDS]...\n"),
                  std::string::npos);
    }
    EXPECT_EQ(v.run(kProg, {"-?"}, out), 0);
    EXPECT_EQ(v.run(kProg, {"-z"}, out), 1);
    EXPECT_EQ(v.run(kProg, {}, out), 1);
    // The volume listing under the C locale: Korean words in EUC-KR.
    ASSERT_EQ(RunProgramIn("/usr/bin/env", {"LC_ALL=C", ProgramPath(kProg), "-i", "-v", v.vol}, v.work, "", out), 0);
    EXPECT_NE(out.find("\nBOOK(,plain,\xBA\xB8\xC1\xB6 DB (X),7 \xB0\xC7) - book_s\n"), std::string::npos) << out;
}
