// quarvel_dump_table_to_file over the book volume: the three formats, split
// series, ranges, the settings check, the overwrite prompt, the volume
// listing and an interrupt.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/dump_volume.h"

namespace {

// The unnamed namespace keeps this helper local, so table_dump_test.cpp can have one of the same
// name.
std::string expected(const std::string& name) { return ReadFileBytes(std::string(QUARVEL_TEST_DATA) + "/" + name); }

// The start of `text`, as long as `head`.
std::string head_of(const std::string& text, const std::string& head) { return text.substr(0, head.size()); }

// The search goes on one byte after each hit, so overlapping hits would count separately; the
// pieces looked for in these tests cannot overlap themselves.
std::size_t count_of(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t p = text.find(piece); p != std::string::npos; p = text.find(piece, p + 1)) ++n;
    return n;
}

const char* const kProg = "quarvel_dump_table_to_file";

}  // namespace

TEST(TableToFile, FormatsAgainstExpectedFiles) {
    DumpVolume v;
    ASSERT_EQ(v.status, 0);
    // The output file is named after the table, with an ending chosen by the format; "csvh" also
    // ends in ".csv".
    const struct {
        std::vector<std::string> extra;
        std::string file, want;
    } cases[] = {
        {{}, "BOOK.txt", "to_file_plain_euckr.txt"},
        {{"-f", "xml", "-e", "UTF-8", "-s", "ignored"}, "BOOK.xml", "to_file_utf8.xml"},
        {{"-f", "csvh"}, "BOOK.csv", "to_file_header_euckr.csv"},
    };
    for (const auto& c : cases) {
        // Each case writes a file of another name in the same work directory. A repeated name
        // would bring up the overwrite prompt and change the output compared below.
        std::vector<std::string> args = {"-v", v.vol, "-d", "lib", "-t", "BOOK"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        std::string out;
        ASSERT_EQ(v.run(kProg, args, out), 0) << out;
        EXPECT_EQ(ReadFileBytes(v.work + "/" + c.file), expected(c.want)) << c.file;
        // The carriage return lets the closing message cover the progress message on a terminal;
        // captured output keeps both. The 7 is the number of documents written.
        EXPECT_EQ(
            out, "\ndumping table[BOOK] to file[" + c.file + "]\rtable[BOOK:7] was dumped to file[" + c.file + "]\n\n");
    }
    // -n: everything on standard output; -r and -l: dates and lower-case names.
    std::string out;
    // -r adds the date sections here, which are left out by default, while -r of
    // quarvel_dump_table_csv removes them. -m replaces the delimiter line "@DOCUMENT".
    ASSERT_EQ(v.run(kProg, {"-n", "-r", "-l", "-e", "utf8", "-m", "@D", "-v", v.vol, "-d", "lib", "-t", "BOOK"}, out),
              0);
    const std::string lower =
        "@D\n#sys.cdate=20240101093000\n#sys.udate=20240102180000\n#id=b1\n#title=the red apple\n";
    EXPECT_EQ(head_of(out, lower), lower);
    // -k leaves the empty note out of the tagged text; CSV keeps the column.
    ASSERT_EQ(v.run(kProg, {"-n", "-k", "-v", v.vol, "-d", "lib", "-t", "BOOK"}, out), 0);
    // One of the seven notes is empty, which leaves six.
    EXPECT_EQ(count_of(out, "#NOTE="), 6u);
    ASSERT_EQ(v.run(kProg, {"-n", "-k", "-f", "csv", "-v", v.vol, "-d", "lib", "-t", "BOOK"}, out), 0);
    // Leaving out the empty field would give this row fewer columns than the others, so -k has no
    // effect on it.
    EXPECT_NE(out.find("\"b2\",\"\xC7\xD1\xB1\xDB red\",\"9\",\"\"\n"), std::string::npos) << out;
}

// Seven documents in threes give files of 3, 3 and 1; six give 3 and 3, which shows that an exact
// multiple leaves no empty file at the end.
TEST(TableToFile, SplitSeriesAndRanges) {
    for (std::size_t docs : {7u, 6u}) {
        // A new volume on each pass also brings a new work directory, so files of the first pass
        // are neither counted nor prompted for in the second.
        DumpVolume v(docs);
        ASSERT_EQ(v.status, 0);
        std::string out;
        ASSERT_EQ(v.run(kProg, {"-c", "3", "-v", v.vol, "-d", "lib", "-t", "BOOK"}, out), 0) << out;
        const std::vector<std::string> files = ListFiles(v.work);
        // Must stop the test on a mismatch, since files[0] and files[1] are read below. Those
        // checks also expect ListFiles to return full paths in name order.
        ASSERT_EQ(files.size(), docs == 7 ? 3u : 2u) << out;
        std::vector<std::size_t> counts;
        for (const std::string& f : files) counts.push_back(count_of(ReadFileBytes(f), "@DOCUMENT\n"));
        EXPECT_EQ(counts, docs == 7 ? std::vector<std::size_t>({3, 3, 1}) : std::vector<std::size_t>({3, 3}));
        EXPECT_EQ(files[0], v.work + "/BOOK_000000001.txt");
        EXPECT_EQ(files[1], v.work + "/BOOK_000000002.txt");
    }
    // A series of document groups: every file closed by "</DOCGRP>".
    DumpVolume v;
    ASSERT_EQ(v.status, 0);
    std::string out;
    ASSERT_EQ(v.run(kProg, {"-c", "4", "-f", "xml", "-v", v.vol, "-d", "lib", "-t", "BOOK"}, out), 0);
    const std::string first = ReadFileBytes(v.work + "/BOOK_000000001.xml");
    // 22 bytes: 11 for the closing document tag, two line breaks and 9 for "</DOCGRP>". The file
    // ends without a line break, unlike the same group on standard output in the settings test.
    EXPECT_EQ(first.substr(first.size() - 22), "</DOCUMENT>\n\n</DOCGRP>");
    EXPECT_EQ(count_of(ReadFileBytes(v.work + "/BOOK_000000002.xml"), "<DOCUMENT "), 3u);

    // A range drops the split with a warning: documents 2 to 4 in BOOK.txt.
    ASSERT_EQ(
        v.run(kProg, {"-c", "3", "-a", "2", "-b", "4", "-p", "range/", "-v", v.vol, "-d", "lib", "-t", "BOOK"}, out),
        0);
    // The closing slash of "range/" makes it a directory, created when absent and shown without
    // the slash. The warning must come before the dump starts.
    const std::string warned =
        "\nMAKING DIRECTORY [range]\n\nWARNING !!!! -c option was ignored...\n\n\ndumping table[BOOK]";
    EXPECT_EQ(head_of(out, warned), warned);
    const std::string ranged = ReadFileBytes(v.work + "/range/BOOK.txt");
    // Positions count from 1 and both ends belong to the range: 2 to 4 is b2, b3 and b4. The next
    // checks fix the first document and both sides of the end.
    EXPECT_EQ(count_of(ranged, "@DOCUMENT\n"), 3u);
    EXPECT_EQ(ranged.substr(0, 16), "@DOCUMENT\n#ID=b2");
    EXPECT_NE(ranged.find("#ID=b4\n"), std::string::npos);
    EXPECT_EQ(ranged.find("#ID=b5\n"), std::string::npos);
}

TEST(TableToFile, SettingsCheckAndCommandLine) {
    DumpVolume v(0);
    ASSERT_EQ(v.status, 0);
    std::string out;
    // Refused in turn: a start without an end, a start of 0, a start behind the end, and an
    // unknown encoding. The first list names its type because the element type of the braced range
    // is deduced from it; the plain braces then convert to it.
    for (const std::vector<std::string>& range :
         {std::vector<std::string>{"-a", "3"}, {"-a", "0", "-b", "5"}, {"-a", "5", "-b", "2"}, {"-e", "latin1"}}) {
        std::vector<std::string> args = {"-v", v.vol, "-d", "lib", "-t", "BOOK"};
        args.insert(args.end(), range.begin(), range.end());
        EXPECT_EQ(v.run(kProg, args, out), 1) << range[0] << range[1];
        EXPECT_EQ(out.substr(0, 26), "\nCHECK your parameters....") << out;
    }
    ASSERT_EQ(v.run(kProg, {"-a", "3", "-v", v.vol, "-d", "lib", "-t", "BOOK"}, out), 1);
    // The settings are echoed as they were understood, followed by the help text.
    const std::string echo = "\nCHECK your parameters....\n\nt_dump.db_dir        = [" + v.vol + "]\n";
    EXPECT_EQ(head_of(out, echo), echo);
    // With -a alone the end stays at -1 and the range flag at 0, although the start was taken over
    // as 3.
    EXPECT_NE(out.find("t_dump.start_point   = [3]\nt_dump.end_point     = [-1]\nt_dump.range_flag    = [0]\n"
                       "t_dump.skip_flag     = [0]\nt_dump.format_flag   = [DUMP_PLAIN]\nt_dump.include_header  = [0]\n"
                       "t_dump.reuse_sys_sec_flag    = [0]\n\n\nquarvel_dump_table_to_file Ver 3.1.30 on "
                       "x86_64-unknown-linux-gnu\n"),
              std::string::npos)
        << out;
    // No arguments, an unknown option and an option without its value all exit 1; only the request
    // for help exits 0.
    EXPECT_EQ(v.run(kProg, {}, out), 1);
    EXPECT_EQ(v.run(kProg, {"-?"}, out), 0);
    EXPECT_EQ(out.substr(0, 27), "quarvel_dump_table_to_file ");
    EXPECT_EQ(v.run(kProg, {"-z"}, out), 1);
    EXPECT_EQ(v.run(kProg, {"-v"}, out), 1);

    // An empty table's document group; a table that does not exist fails.
    ASSERT_EQ(v.run(kProg, {"-n", "-f", "xml", "-v", v.vol, "-d", "lib", "-t", "BOOK"}, out), 0);
    // The encoding is named "euckr" here, not "euc-kr" as in quarvel_dump_table_xml, and blank
    // lines stand around the group tags, so the two programs need separate expected texts.
    EXPECT_EQ(out, "<?xml version=\"1.0\" encoding=\"euckr\"?>\n\n<DOCGRP>\n\n</DOCGRP>\n");
    EXPECT_EQ(v.run(kProg, {"-v", v.vol, "-d", "lib", "-t", "NONE"}, out), 1);
    // 30 bytes: the error line of 28 with a line break on each side.
    EXPECT_EQ(out.substr(out.size() - 30), "\nQUARVEL Table Dump error...\n\n");
    // An output file that cannot be made fails the run.
    EXPECT_EQ(v.run(kProg, {"-p", "a/b/c", "-v", v.vol, "-d", "lib", "-t", "BOOK"}, out), 1);
    EXPECT_NE(out.find("file[a/b/c.txt] open failed....\n"), std::string::npos) << out;
}

TEST(TableToFile, OverwritePrompt) {
    DumpVolume v(2);
    ASSERT_EQ(v.status, 0);
    const std::vector<std::string> args = {"-v", v.vol, "-d", "lib", "-t", "BOOK"};
    // The content is unlike any dump, so reading it back tells whether the file was touched.
    WriteFileBytes(v.work + "/BOOK.txt", "kept");
    std::string out;
    // End of input declines: the file stays as it was.
    ASSERT_EQ(v.run(kProg, args, out, ""), 0);
    // Declining counts as success, with status 0, and the output stops at the question: no
    // progress or closing message follows.
    EXPECT_EQ(out, "WARNING !! File[BOOK.txt] already exists.\nDo you overwrite it ? (y/n)");
    EXPECT_EQ(ReadFileBytes(v.work + "/BOOK.txt"), "kept");
    ASSERT_EQ(v.run(kProg, args, out, "n\n"), 0);
    EXPECT_EQ(ReadFileBytes(v.work + "/BOOK.txt"), "kept");
    ASSERT_EQ(v.run(kProg, args, out, "y\n"), 0);
    EXPECT_EQ(count_of(ReadFileBytes(v.work + "/BOOK.txt"), "@DOCUMENT\n"), 2u);
    // A series: "a" answers for every later file.
    WriteFileBytes(v.work + "/BOOK_000000001.txt", "kept");
    // Both files of the coming series must exist beforehand; otherwise a single prompt would prove
    // nothing about the second file.
    WriteFileBytes(v.work + "/BOOK_000000002.txt", "kept");
    // One document per file makes a series of two. The answer comes without a line break, so the
    // program must accept it at the end of input.
    ASSERT_EQ(v.run(kProg, {"-c", "1", "-v", v.vol, "-d", "lib", "-t", "BOOK"}, out, "a"), 0);
    EXPECT_EQ(count_of(out, "already exists"), 1u) << out;
    EXPECT_EQ(count_of(ReadFileBytes(v.work + "/BOOK_000000002.txt"), "@DOCUMENT\n"), 1u);
}

TEST(TableToFile, VolumeListing) {
    DumpVolume v;
    ASSERT_EQ(v.status, 0);
    // The directory is expected as the full path, also for the run further down that is given a
    // relative one.
    const std::string head =
        "\n---------------------------------------------------------\nDATABASE DIRECTORY : " + v.vol +
        "\n---------------------------------------------------------\nDBNAME : lib\n"
        "---------------------------------------------------------\n";
    const std::string tail = "---------------------------------------------------------\n";
    std::string out;
    // Under a UTF-8 locale the Korean words in UTF-8, under C in EUC-KR.
    ASSERT_EQ(v.run(kProg, {"-i", "-v", v.vol}, out), 0);
    EXPECT_EQ(out, head + "BOOK(,plain,\xEB\xB3\xB4\xEC\xA1\xB0 DB (X),7 \xEA\xB1\xB4) - book_s\n" + tail);
    // `run` has no way to set the environment, so env sets LC_ALL for this one process and the
    // test's own locale stays as it is.
    ASSERT_EQ(RunProgramIn("/usr/bin/env", {"LC_ALL=C", ProgramPath(kProg), "-i", "-v", v.vol}, v.work, "", out), 0);
    EXPECT_EQ(out, head + "BOOK(,plain,\xBA\xB8\xC1\xB6 DB (X),7 \xB0\xC7) - book_s\n" + tail);
    // A relative directory is resolved.
    ASSERT_EQ(v.run(kProg, {"-i", "-v", "../vol"}, out), 0);
    EXPECT_EQ(out, head + "BOOK(,plain,\xEB\xB3\xB4\xEC\xA1\xB0 DB (X),7 \xEA\xB1\xB4) - book_s\n" + tail);
    // The work directory exists but holds no volume; the message shows the pattern of the files
    // that were looked for.
    EXPECT_EQ(v.run(kProg, {"-i", "-v", v.work}, out), 1);
    EXPECT_EQ(out, "ERROR : ExpandPathfile(db_dir = " + v.work + "/data/*.CAT)\n");
}

// SIGINT while the dump waits at the overwrite prompt: it closes in its
// main flow, prints the interrupt lines and exits 255; only its own pid is
// signalled, and the volume opens again afterwards.
TEST(TableToFile, InterruptClosesAndExits255) {
    DumpVolume v(3);
    ASSERT_EQ(v.status, 0);
    WriteFileBytes(v.work + "/BOOK.txt", "kept");
    // `in` feeds the standard input of the child and `outp` takes its standard output.
    int in[2], outp[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(outp), 0);
    const std::string prog = ProgramPath(kProg);
    // Started by hand because the run helpers return only an exit status, while this test needs
    // the process id during the run.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves only through exec or _exit, so it never returns into the test framework. A
    // failed chdir or exec ends it before any prompt, which the parent notices as missing text.
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(outp[1], 1);
        ::close(in[1]);
        ::close(outp[0]);
        if (::chdir(v.work.c_str()) != 0) ::_exit(126);
        ::execl(prog.c_str(), prog.c_str(), "-v", v.vol.c_str(), "-d", "lib", "-t", "BOOK",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(outp[1]);
    // From here the parent holds no write end of `outp`, so reading ends when the child does. It
    // keeps in[1] open until the child is gone: closing it earlier would end the input, and the
    // prompt would take that as a refusal.
    std::string out;
    char buf[256];
    // The signal must wait for the prompt, or it could strike at another stage and give other
    // output. A read may return part of the text, so the search covers all that was collected.
    while (out.find("(y/n)") == std::string::npos) {
        const ssize_t n = ::read(outp[0], buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ASSERT_NE(out.find("(y/n)"), std::string::npos) << out;
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    // Output is read to its end before waiting, so the child cannot hang on a full pipe while the
    // parent waits for it.
    ssize_t n;
    while ((n = ::read(outp[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    int st = 0;
    ASSERT_EQ(::waitpid(pid, &st, 0), pid);
    ::close(in[1]);
    ::close(outp[0]);
    // Death by the signal itself would fail here; the program has to catch it and exit by its own
    // means.
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 255);
    // The interrupt lines follow the question on the same line, because no answer was typed.
    EXPECT_EQ(out,
              "WARNING !! File[BOOK.txt] already exists.\nDo you overwrite it ? (y/n)"
              "[Control + C] key was dected....\nClosing current environments\nClosing OK\n\n");
    // An interrupt at the prompt counts as no consent: the old file must be left as it was.
    EXPECT_EQ(ReadFileBytes(v.work + "/BOOK.txt"), "kept");
    EXPECT_EQ(DumpVolume::documents(v.vol, "lib", false).size(), 3u);
}
