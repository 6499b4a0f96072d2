// Widths, lengths, sequence values and counts that the type they are stored
// in cannot hold (or that pass the schema model's QCHAR limit) are refused
// before anything changes: the volume's files stay byte for byte.
#include <gtest/gtest.h>

#include "share/index_type.h"
#include "support/maint_volume.h"

namespace {

// All the refused command lines run on one volume, and a single comparison at the end covers them
// together.
TEST(MaintenanceBounds, OutOfRangeArgumentsChangeNothing) {
    MaintVolume v;
    ASSERT_EQ(v.status, 0);
    const auto before = v.files();
    const std::size_t sections = v.schema("S1").BS.size();
    const std::string over = std::to_string(kMaxCharWidth + 1);
    // Builds the short command line, or the long one with all optional positions filled when start
    // is given. In that case end must be given too, because both pointers are turned into strings.
    auto add = [&](const std::string& type, const char* start = nullptr, const char* end = nullptr) {
        std::vector<std::string> a{v.vol, "db", "S1", "X", type, "DO_NOT_INDEX"};
        if (start != nullptr) a.insert(a.end(), {"", "al", "", "", "0", "0", "0", "0", "0", start, end});
        return a;
    };
    // The message quotes the width text from behind the opening bracket up to the end of the
    // argument. "QCHAR[0]" is therefore quoted as "0]" and, with the message's own brackets, reads
    // "[0]]"; a plain "QCHAR" has nothing to quote and reads "[]". Several values sit just past a
    // limit: kMaxCharWidth + 1, 4294967296 = 2^32 and -2147483649 = -2^31 - 1.
    const struct Case {
        const char* prog;
        std::vector<std::string> args;
        std::string shown;  // the refused text as the message quotes it
    } cases[] = {
        {"basic_section_add", add("QCHAR[100000000]"), "[100000000]]"},
        {"basic_section_add", add("QCHAR[" + over + "]"), "[" + over + "]]"},
        {"basic_section_add", add("QCHAR[-5]"), "[-5]]"},
        {"basic_section_add", add("QCHAR[0]"), "[0]]"},
        {"basic_section_add", add("QCHAR"), "[]"},
        {"basic_section_add", add("QCHAR[99999999999999999999]"), "[99999999999999999999]]"},
        {"basic_section_add", add("QSTRING", "99999999999", "9"), "[99999999999]"},
        {"basic_section_add", add("QSTRING", "0", "-99999999999"), "[-99999999999]"},
        {"virtual_section_add",
         {v.vol, "db", "S1", "X", "INDEX_BY_TOKEN", "B2", "", "", "", "0", "0", "0", "0", "0", "0", "4294967296"},
         "[4294967296]"},
        {"section_relength", {v.vol, "db", "S1", "B1", "99999999999"}, "[99999999999]"},
        {"section_relength", {v.vol, "db", "S1", "B1", over}, "[" + over + "]"},
        {"sequence_admin",
         {"-v", v.vol, "-d", "db", "-t", "A", "-s", "node", "-n", "99999999999", "-p"},
         "[99999999999]"},
        {"sequence_admin",
         {"-v", v.vol, "-d", "db", "-t", "A", "-s", "node", "-n", "-2147483649", "-p"},
         "[-2147483649]"},
        {"quarvel_export", {"-v", v.vol, "-c", "99999999999", "-b", v.dir.file("bundle")}, "[99999999999]"},
    };
    for (const Case& c : cases) {
        std::string out;
        const std::string label = std::string(c.prog) + " " + c.args[c.args.size() > 6 ? 4 : c.args.size() - 1];
        EXPECT_EQ(v.run(c.prog, c.args, out), 1) << label << "\n" << out;
        // rfind with position 0 can match only at the start, so this asks that the output begin
        // with the error, with nothing printed before it.
        EXPECT_EQ(out.rfind("ERROR : ", 0), 0u) << label << "\n" << out;
        EXPECT_NE(out.find(c.shown + " is out of range"), std::string::npos) << label << "\n" << out;
        EXPECT_EQ(out.find("Success"), std::string::npos) << label << "\n" << out;
    }
    EXPECT_EQ(v.files(), before);
    // The section count confirms through the schema itself that none of the attempts to add X went
    // in.
    EXPECT_EQ(v.schema("S1").BS.size(), sections);
}

// The widest width the schema model allows is taken, and so are the
// extreme values 32 bits hold for a sequence.
TEST(MaintenanceBounds, LimitsThemselvesAreAccepted) {
    MaintVolume v;
    ASSERT_EQ(v.status, 0);
    std::string out;
    EXPECT_EQ(v.run("basic_section_add",
                    {v.vol, "db", "S1", "WIDE", "QCHAR[" + std::to_string(kMaxCharWidth) + "]", "DO_NOT_INDEX"}, out),
              0)
        << out;
    const Q_TABLE_SCHEMA s = v.schema("S1");
    // Has to stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(s.BS.empty());
    EXPECT_STREQ(s.BS.back().secName, "WIDE");
    // New sections go to the end of the list, so back() is the one just added, and its stored size
    // must equal the width written in the type text.
    EXPECT_EQ(s.BS.back()._size, kMaxCharWidth);
    // The accepted range joins the unsigned upper end, 2^32 - 1, with the signed lower end, -2^31.
    // The second value goes to the same sequence, so it replaces the first one.
    for (const char* value : {"4294967295", "-2147483648"}) {
        out.clear();
        EXPECT_EQ(v.run("sequence_admin", {"-v", v.vol, "-d", "db", "-t", "A", "-s", "node", "-n", value, "-p"}, out),
                  0)
            << out;
        EXPECT_NE(out.find("the job was finished sucessfully"), std::string::npos) << value << "\n" << out;
    }
}

}  // namespace
