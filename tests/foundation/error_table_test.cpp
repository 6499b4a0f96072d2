/*
 * Pins the error table and the QuarvelError functions that look up a code's text and print it. The
 * table tests walk pErrors up to nMsgCnt, while the lookup tests go through GetErrorMsg. The
 * printing tests run each call inside captured and compare the whole of stdout, so blanks, indents
 * and line ends are part of what is checked.
 */
#include <gtest/gtest.h>

#include <set>

#include "share/quarvel_error.h"

// The table's size, stated here only: a record added or removed shows.
constexpr int kRecords = 449;

TEST(ErrorTable, HoldsEachCodeOnceAllNegative) {
    // Asserted first, since the loops below rely on nMsgCnt as their bound.
    ASSERT_EQ(nMsgCnt, kRecords);
    std::set<int> codes;
    for (int i = 0; i < nMsgCnt; ++i) {
        EXPECT_LT(pErrors[i].code, 0) << i;
        // insert().second is false when the code is already in the set, so the later of two equal
        // codes is the one reported.
        EXPECT_TRUE(codes.insert(pErrors[i].code).second) << "duplicate " << pErrors[i].code;
        EXPECT_FALSE(pErrors[i].code <= -30800 && pErrors[i].code >= -30999) << pErrors[i].code;
    }
    // Table order is family order, not code order: -4500 stands before -4230.
    int i4500 = -1, i4230 = -1;
    for (int i = 0; i < nMsgCnt; ++i) {
        if (pErrors[i].code == -4500) i4500 = i;
        if (pErrors[i].code == -4230) i4230 = i;
    }
    EXPECT_LT(i4500, i4230);
}

TEST(ErrorTable, TextsKeepBlanksAndLineBreaks) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {-4015, "QSM_DB_ENVIRONMENT: Cannot create  __db.stat file"},
        {-4016, "QSM_DB_ENVIRONMENT: Cannot read  __db.stat file"},
        {-2401, "  Empty Query"},
        {-2107, "It must be matched between table size and group size "},
        {-2900, "Failed to initalize RERU "},
        {-2206, "It's  unknown section names or Empty section values"},
        {-1104, "Access Denied"},
        {-9022, "REVO wrong table name ."},
        {-4301, "QSM: Invalid argument or handle not open"},
        {-2200,
         "WARNING:Too many documents were requested for reading  at a time.\n please, Check "
         "and review <Retrieve max_document_list_size=2000/> in your server's configuration file"},
        {-2908,
         "WithinNear operation does not coincide with a pruning option.\n using Boolean Model "
         "or setting pruning_size=0 in your server's configuration file. "},
        {-7022,
         "WARNING:too many documents were requested\n if sorting or document list, setting "
         "max_sorting_size or max_document_list_size(at a time)in your server's configuration file"},
    };
    // Texts are compared byte for byte, so doubled blanks, blanks at either end and misspellings
    // have to stay as they are in the table.
    for (const Case& c : cases) EXPECT_EQ(QuarvelError::GetErrorMsg(c.code), c.text) << c.code;

    int withBreak = 0;
    for (int i = 0; i < nMsgCnt; ++i)
        if (std::string(pErrors[i].msg).find('\n') != std::string::npos) ++withBreak;
    // Three of the four are in the cases above (-2200, -2908 and -7022); a record counts once
    // however many breaks it has.
    EXPECT_EQ(withBreak, 4);
}

TEST(ErrorTable, UnknownCodesGiveEmptyText) {
    // 0 and 1 can never be found because the codes are all negative, and -30988 lies in the range
    // the first test keeps out of the table.
    for (int code : {-1003, -1006, -5007, -5305, 0, 1, -30988, -9999})
        EXPECT_EQ(QuarvelError::GetErrorMsg(code), "") << code;
}

namespace {

// Runs f once and returns what it wrote to stdout. gtest allows one stdout capture at a time, so f
// must not start its own.
template <typename F>
std::string captured(F&& f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(ErrorPrinting, PrintErrorForms) {
    EXPECT_EQ(captured([] { QuarvelError::PrintError(-1104); }), "ERROR(-1104): Access Denied\n");
    // With a code, an empty detail prints no second line; with a text, as in the two-string call
    // below, the dash line appears even when the detail is empty.
    EXPECT_EQ(captured([] { QuarvelError::PrintError(-1104, std::string()); }), "ERROR(-1104): Access Denied\n");
    EXPECT_EQ(captured([] { QuarvelError::PrintError(-1104, "db1"); }), "ERROR(-1104): Access Denied\n   - db1\n");
    // An unknown code still prints its number, followed by an empty text, so the blank after the
    // colon remains.
    EXPECT_EQ(captured([] { QuarvelError::PrintError(-1003); }), "ERROR(-1003): \n");
    EXPECT_EQ(captured([] { QuarvelError::PrintError(std::string("bad")); }), "ERROR: bad\n");
    EXPECT_EQ(captured([] { QuarvelError::PrintError(std::string("bad"), std::string()); }), "ERROR: bad\n       - \n");
    EXPECT_EQ(captured([] { QuarvelError::PrintMsg("hello"); }), "hello\n");
}

TEST(ErrorPrinting, RepeatAndTitleAre80Columns) {
    EXPECT_EQ(captured([] { QuarvelError::PrintRepeatMsg("#", 80); }), std::string(80, '#') + "\n");
    // A zero or negative count prints no copies but still ends the line.
    EXPECT_EQ(captured([] { QuarvelError::PrintRepeatMsg("#", 0); }), "\n");
    EXPECT_EQ(captured([] { QuarvelError::PrintRepeatMsg("#", -3); }), "\n");

    // "####[ ABC ]" takes 4 + 2 + 3 + 2 = 11 columns, and 69 fill characters bring the line to 80.
    EXPECT_EQ(captured([] { QuarvelError::PrintTitle("ABC", "#"); }), "####[ ABC ]" + std::string(69, '#') + "\n");
    const std::string t72(72, 'x');
    // 72 is the longest title that fits: 72 + 8 = 80 leaves no room for fill. The 74-byte title
    // below runs past the width and is printed uncut.
    EXPECT_EQ(captured([&] { QuarvelError::PrintTitle(t72, "#"); }), "####[ " + t72 + " ]\n");
    EXPECT_EQ(captured([&] { QuarvelError::PrintTitle(t72 + "yz", "#"); }), "####[ " + t72 + "yz ]\n");
    std::string tail;
    // The fill is counted in copies, not columns: a two-byte title leaves 80 - 10 = 70 copies,
    // which for the two-character "=-" makes 140 characters.
    for (int i = 0; i < 70; ++i) tail += "=-";
    EXPECT_EQ(captured([] { QuarvelError::PrintTitle("AB", "=-"); }), "=-=-=-=-[ AB ]" + tail + "\n");
    // A UTF-8 title counts bytes: "한" is three.
    EXPECT_EQ(captured([] { QuarvelError::PrintTitle("한", "#"); }), "####[ 한 ]" + std::string(69, '#') + "\n");
}
