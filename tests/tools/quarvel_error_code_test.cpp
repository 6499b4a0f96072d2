/*
 * Runs the built quarvel_error_code program and compares its complete output with text put
 * together here. Every expected output contains the block from rangeBlock(), followed by the
 * result of a lookup or a listing, or preceded by the usage lines. Most messages come from
 * QuarvelError::GetErrorMsg, called in the test itself, so program and test must be built from the
 * same message table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/test_programs.h"
#include "share/quarvel_error.h"

namespace {

const std::string kProgram = QUARVEL_BUILD_DIR "/src/tools/quarvel_error_code/quarvel_error_code";

struct ProgramRun {
    std::string out;
    // Stays at -1 until runProgram stores the result, so a run that never took place does not look
    // like success.
    int status = -1;
};

ProgramRun runProgram(const std::vector<std::string>& args) {
    ProgramRun r;
    r.status = RunProgramAt(kProgram, args, r.out);
    return r;
}

const std::string kDash(60, '-');

// The range table as the suite's UTF-8 console shows it (the EUC-KR form
// under the C locale: console_text_test.cpp).
std::string rangeBlock() {
    const char* lines[] = {
        "  -1000 : 통신모듈(COM) 에러 ",
        "  -2000 : 검색엔진(REDO) 에러 ",
        "  -3000 : 질의처리기(QP) 에러 ",
        "  -4000 : 저장엔진(RERU,QSM) 에러 ",
        "  -5000 : 데이터관리모듈(DM,DAdmin) 에러 ",
        "  -6000 : 보조DB(MEMDB, SUMDB, TEMPDB) 에러 ",
        "  -7000 : 분산검색엔진(VOVOR) 에러 ",
        "  -8000 : 검색결과셋관리기(SetManager) 에러 ",
        "  -9000 : REVO 에러 ",
    };
    std::string s = kDash + "\n QUARVEL-3.x.x ERROR CODE => ERROR MESSAGE \n" + kDash + "\n";
    for (const char* l : lines) s += std::string(l) + "\n";
    return s + kDash + "\n";
}

}  // namespace

TEST(QuarvelErrorCode, LooksUpOneCode) {
    ProgramRun r = runProgram({"-4016"});
    EXPECT_EQ(r.status, 0);
    // This message is written out in full, which pins the table entry itself; the -2200 check
    // below only shows that program and library agree.
    EXPECT_EQ(r.out, rangeBlock() + "  -4016 => QSM_DB_ENVIRONMENT: Cannot read  __db.stat file\n" + kDash + "\n");

    r = runProgram({"-2200"});
    EXPECT_EQ(r.out, rangeBlock() + "  -2200 => " + QuarvelError::GetErrorMsg(-2200) + "\n" + kDash + "\n");
}

TEST(QuarvelErrorCode, UndefinedCodesInRange) {
    // -9999 still counts as in range, while -1000 is treated as outside in the next test.
    for (const char* code : {"-9999", "-1003", "-5305"}) {
        ProgramRun r = runProgram({code});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, rangeBlock() + "  Undefined error code : " + code + "\n" + kDash + "\n") << code;
    }
    // Leading digits count: "-1104abc" is -1104.
    ProgramRun r = runProgram({"-1104abc"});
    EXPECT_EQ(r.out, rangeBlock() + "  -1104 => Access Denied\n" + kDash + "\n");
}

TEST(QuarvelErrorCode, OutOfRangeListsEveryCode) {
    std::string listing;
    int count = 0;
    // Walks downwards to match the order of the program's listing. An empty message marks a number
    // without an entry, which is skipped.
    for (int c = -1000; c >= -9998; --c) {
        const std::string msg = QuarvelError::GetErrorMsg(c);
        if (msg.empty()) continue;
        listing += "  " + std::to_string(c) + " => " + msg + "\n";
        ++count;
    }
    EXPECT_EQ(count, nMsgCnt);  // every code of the table lies in the range
    for (const char* arg : {"-1000", "0", "abc"}) {
        ProgramRun r = runProgram({arg});
        EXPECT_EQ(r.status, 0) << arg;
        // atoi gives 0 for abc, so that argument must produce the same output as 0.
        const std::string n = std::to_string(atoi(arg));
        EXPECT_EQ(r.out, rangeBlock() + "  " + n + " isn't quarvel error code range (-1000 ~ -9999)\n\n" + listing +
                             kDash + "\n")
            << arg;
    }
    // Descending order: -1001 first, -9022 last.
    ProgramRun r = runProgram({"1"});
    EXPECT_LT(r.out.find("  -1001 => "), r.out.find("  -1002 => "));
    EXPECT_LT(r.out.find("  -9021 => "), r.out.find("  -9022 => "));
}

TEST(QuarvelErrorCode, UsageBlockAndFailureStatus) {
    const std::string usage = kDash + "\n Usage : quarvel_error err_code \n" +
                              "   err_code  : quarvel error code number (-1000 ~ -9999)\n" + rangeBlock();
    // No argument and one too many both lead to the usage text; the exact failure status is left
    // open.
    ProgramRun none = runProgram({});
    EXPECT_EQ(none.out, usage);
    EXPECT_NE(none.status, 0);
    ProgramRun two = runProgram({"-4016", "-4015"});
    EXPECT_EQ(two.out, usage);
    EXPECT_NE(two.status, 0);
}
