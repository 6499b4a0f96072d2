// quarvel_csv_check over small CSV files: the field count given or taken
// from each file's first record, the reader's report of a record with too
// many fields, the encoding argument and the run's frame.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/test_files.h"
#include "support/run_tool.h"

namespace {

// Frames the file reports of a run; the '=' line that closes a field dump is shorter, at 57.
const std::string kDashes(61, '-');

ToolResult Check(const TempDir& d, std::vector<std::string> args) {
    args.insert(args.begin(), ToolPath("quarvel_csv_check"));
    for (size_t i = 1; i < args.size(); ++i)
        if (args[i].rfind("@/", 0) == 0) args[i] = d.path() + args[i].substr(1);
    return RunTool(args);
}

// Builds the reader's report of an overlong record. The line is the one the reader has reached,
// not the one where the record began, and fields are numbered from 1: TooMany(3, {"f", "g", "h",
// "i"}) lists "[1] : f" to "[4] : i".
std::string TooMany(unsigned line, const std::vector<std::string>& fields) {
    std::string s = "\nERROR : Found Too many fields ...\nline : " + std::to_string(line) +
                    "\n\n==[Dump fields]========================================\n";
    for (size_t i = 0; i < fields.size(); ++i) s += "[" + std::to_string(i + 1) + "] : " + fields[i] + "\n";
    return s + std::string(57, '=') + "\n";
}

// Compares the complete output, so the file order, the ordinals and the blank lines count too. The
// quoted comma in "x, y" does not split the field, which gives a.csv three columns.
TEST(CsvCheck, PassingTwoFileRunByteForByte) {
    TempDir d;
    // mkdir makes one level at a time, so data has to exist before data/sub.
    mkdir(d.file("data").c_str(), 0755);
    mkdir(d.file("data/sub").c_str(), 0755);
    WriteFileBytes(d.file("data/a.csv"), "1,\"x, y\",z\n2,b,c\n");
    WriteFileBytes(d.file("data/sub/b.csv"), "one,two\n");
    // Does not end in .csv, so the total must stay at 2.
    WriteFileBytes(d.file("data/skip.txt"), "not,csv,at,all,five\n");
    const std::string a = d.file("data/a.csv"), b = d.file("data/sub/b.csv");
    const ToolResult r = Check(d, {"@/data/*.csv"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\nTotal 2 file(s) will be checked\n" + kDashes + "\n" + "1st : checking file[" + a +
                         "] , column(s) = 3\n      --> 2 document(s) checked successfully.\n\n" +
                         "2nd : checking file[" + b +
                         "] , column(s) = 2\n      --> 1 document(s) checked successfully.\n\n" + kDashes +
                         "\nAll files[2] are checked successfully..\n\n");
}

// Each case holds the arguments, exit status and full output of one run. The failing runs show
// that the check stops at the first bad record: the frame's closing line and the "All files" line
// are then absent.
TEST(CsvCheck, CasesOfTheCountTheEncodingAndTheFailures) {
    TempDir d;
    mkdir(d.file("m").c_str(), 0755);
    WriteFileBytes(d.file("empty.csv"), "");
    WriteFileBytes(d.file("c324.csv"), "a,b,c\nd,e\nf,g,h,i\nj,k,l\n");
    // The second file's first record sets its own count of 2.
    WriteFileBytes(d.file("m/1.csv"), "a,b,c\nd,e,f\n");
    WriteFileBytes(d.file("m/2.csv"), "a,b\nc,d,e\n");
    // The failing record begins on line 2 and its quoted line feed moves it on.
    // A failing record's dump lists its fields up to the first one past the
    // count, the last field of a record included.
    WriteFileBytes(d.file("q.csv"), "a,b\n\"x\ny\",b,c\n");
    const std::string empty = d.file("empty.csv"), c324 = d.file("c324.csv"), m1 = d.file("m/1.csv"),
                      m2 = d.file("m/2.csv"), q = d.file("q.csv");
    // The opening of each run that matched or was given exactly one file.
    const std::string frame1 = "\nTotal 1 file(s) will be checked\n" + kDashes + "\n";
    // The output of a clean one-file run with at least one record. An empty file prints no column
    // part and keeps its result on the same line, so that case spells out its text.
    auto passed = [&](const std::string& file, int columns, int docs) {
        return frame1 + "1st : checking file[" + file + "] , column(s) = " + std::to_string(columns) + "\n      --> " +
               std::to_string(docs) + " document(s) checked successfully.\n\n" + kDashes +
               "\nAll files[1] are checked successfully..\n\n";
    };
    // Expected when no argument is given at all.
    const std::string usage1 =
        "Usage : quarvel_csv_check csv_file_lists [field_count] [encoding-type]\n\n"
        "        csv_file_lists : csv filelists to parse\n"
        "                         ex) \"./data/*.csv\"\n"
        "        field_count    : the count of columns\n"
        "        encoding-type  : default = 'euc-kr'\n\n";
    // Expected when the field count is not accepted. It differs from the first text in the name of
    // the first argument and in its spacing, so the two can't share one string.
    const std::string usage2 =
        "Usage : quarvel_csv_check csv_file_lists [field_count] [encoding-type]\n\n"
        "        csv_filename  : csv filelists to parse\n"
        "                       ex) \"./data/*.csv\"\n"
        "        field_count   : the count of columns\n"
        "        encoding-type : default = 'euc-kr'\n\n";
    // A count of "0" means the same as none: the first record sets it, as q.csv shows with 2
    // columns. The encoding is accepted as "utf-8" and "UTF-8" in third place, but in second place
    // only the lower-case form passes and the other brings the usage text. An unknown encoding
    // such as "latin1" is reported as a file that failed to open.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{}, 1, usage1},
        {{empty},
         0,
         frame1 + "1st : checking file[" + empty + "]  --> 0 document(s) checked successfully.\n\n" + kDashes +
             "\nAll files[1] are checked successfully..\n\n"},
        {{c324, "3"},
         1,
         frame1 + "1st : checking file[" + c324 + "] , column(s) = 3\n" + TooMany(3, {"f", "g", "h", "i"}) +
             "ERROR :: line_count = 3\n"},
        {{"@/m/*.csv"},
         1,
         "\nTotal 2 file(s) will be checked\n" + kDashes + "\n" + "1st : checking file[" + m1 +
             "] , column(s) = 3\n      --> 2 document(s) checked successfully.\n\n" + "2nd : checking file[" + m2 +
             "] , column(s) = 2\n" + TooMany(2, {"c", "d", "e"}) + "ERROR :: line_count = 2\n"},
        {{q, "0", "utf-8"},
         1,
         frame1 + "1st : checking file[" + q + "] , column(s) = 2\n" + TooMany(3, {"x\ny", "b", "c"}) +
             "ERROR :: line_count = 3\n"},
        {{empty, "utf-8"},
         0,
         frame1 + "1st : checking file[" + empty + "]  --> 0 document(s) checked successfully.\n\n" + kDashes +
             "\nAll files[1] are checked successfully..\n\n"},
        {{m1, "UTF-8"}, 1, usage2},
        {{m1, "0", "UTF-8"}, 0, passed(m1, 3, 2)},
        {{m1, "3", "utf-8"}, 0, passed(m1, 3, 2)},
        {{m1, "3", "latin1"},
         1,
         frame1 + "1st : checking file[" + m1 + "]\n\tERROR : failed open file[" + m1 + "]\n\n"},
        {{d.file("none.csv")},
         1,
         frame1 + "1st : checking file[" + d.file("none.csv") + "]\n\tERROR : failed open file[" + d.file("none.csv") +
             "]\n\n"},
        {{"@/m/*.dat"}, 1, "WARNING : There is no files to parse\n          CHECK [" + d.path() + "/m/*.dat]\n\n"},
    };
    // The files are written once and shared, so a case must not depend on changing them.
    for (const Case& c : cases) {
        const ToolResult r = Check(d, c.args);
        const std::string label = c.args.empty() ? "(none)" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_EQ(r.status, c.status) << label;
        EXPECT_EQ(r.out, c.out) << label;
    }
}

// A first record sets the count only up to 1,024 fields: 1,024 pass, 1,025
// are reported by the reader and stop the check.
TEST(CsvCheck, FirstRecordOfMoreThan1024FieldsFails) {
    TempDir d;
    // Joins the numbers 0 to n-1 with commas: record(3) is "0,1,2" and a line feed.
    auto record = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += (i ? "," : "") + std::to_string(i);
        return s + "\n";
    };
    WriteFileBytes(d.file("f1024.csv"), record(1024) + record(3));
    // The short second record would pass under any count from 3 up, so a failure can only come
    // from the first.
    WriteFileBytes(d.file("f1025.csv"), record(1025) + record(3));
    ToolResult r = Check(d, {d.file("f1024.csv")});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("] , column(s) = 1024\n      --> 2 document(s) checked successfully."), std::string::npos)
        << r.out;
    r = Check(d, {d.file("f1025.csv")});
    EXPECT_EQ(r.status, 1);
    // The column part is printed once the count is known, and here the first record fails before
    // it can set one.
    EXPECT_EQ(r.out.find("column(s)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nERROR : Found Too many fields ...\nline : 1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ERROR :: line_count = 1\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("All files["), std::string::npos);
}

}  // namespace
