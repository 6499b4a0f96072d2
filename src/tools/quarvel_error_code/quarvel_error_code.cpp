// quarvel_error_code: prints the message of one error code, or every code
// with a message, after the table of code ranges per module. Reads only the
// built-in error table. The range lines are EUC-KR, as the operators'
// consoles expect.
#include <iostream>
#include <string>

#include "share/Conversion.h"
#include "share/quarvel_error.h"

namespace {

const char kDashLine[] = "------------------------------------------------------------";

const char* const kRangeLines[] = {
    // -1000 : 통신모듈(COM) 에러
    "  -1000 : \xC5\xEB\xBD\xC5\xB8\xF0\xB5\xE2(COM) \xBF\xA1\xB7\xAF ",
    // -2000 : 검색엔진(REDO) 에러
    "  -2000 : \xB0\xCB\xBB\xF6\xBF\xA3\xC1\xF8(REDO) \xBF\xA1\xB7\xAF ",
    // -3000 : 질의처리기(QP) 에러
    "  -3000 : \xC1\xFA\xC0\xC7\xC3\xB3\xB8\xAE\xB1\xE2(QP) \xBF\xA1\xB7\xAF ",
    // -4000 : 저장엔진(RERU,QSM) 에러
    "  -4000 : \xC0\xFA\xC0\xE5\xBF\xA3\xC1\xF8(RERU,QSM) \xBF\xA1\xB7\xAF ",
    // -5000 : 데이터관리모듈(DM,DAdmin) 에러
    "  -5000 : \xB5\xA5\xC0\xCC\xC5\xCD\xB0\xFC\xB8\xAE\xB8\xF0\xB5\xE2(DM,DAdmin) \xBF\xA1\xB7\xAF ",
    // -6000 : 보조DB(MEMDB, SUMDB, TEMPDB) 에러
    "  -6000 : \xBA\xB8\xC1\xB6"
    "DB(MEMDB, SUMDB, TEMPDB) \xBF\xA1\xB7\xAF ",
    // -7000 : 분산검색엔진(VOVOR) 에러
    "  -7000 : \xBA\xD0\xBB\xEA\xB0\xCB\xBB\xF6\xBF\xA3\xC1\xF8(VOVOR) \xBF\xA1\xB7\xAF ",
    // -8000 : 검색결과셋관리기(SetManager) 에러
    "  -8000 : \xB0\xCB\xBB\xF6\xB0\xE1\xB0\xFA\xBC\xC2\xB0\xFC\xB8\xAE\xB1\xE2(SetManager) \xBF\xA1\xB7\xAF ",
    // -9000 : REVO 에러
    "  -9000 : REVO \xBF\xA1\xB7\xAF ",
};

void printLine(const std::string& text) { std::cout << text << '\n'; }

void printRanges() {
    printLine(kDashLine);
    printLine(" QUARVEL-3.x.x ERROR CODE => ERROR MESSAGE ");
    printLine(kDashLine);
    for (const char* line : kRangeLines) printLine(line);
    printLine(kDashLine);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        printLine(kDashLine);
        printLine(" Usage : quarvel_error err_code ");
        printLine("   err_code  : quarvel error code number (-1000 ~ -9999)");
        printRanges();
        std::cout.flush();
        return 1;
    }

    const int code = Conversion::StrToInt(argv[1]);
    printRanges();
    if (code >= -9999 && code <= -1001) {
        const std::string msg = QuarvelError::GetErrorMsg(code);
        if (!msg.empty())
            std::cout << "  " << code << " => " << msg << '\n';
        else
            std::cout << "  Undefined error code : " << code << '\n';
    } else {
        std::cout << "  " << code << " isn't quarvel error code range (-1000 ~ -9999)" << '\n' << '\n';
        for (int c = -1000; c >= -9998; --c) {
            const std::string msg = QuarvelError::GetErrorMsg(c);
            if (!msg.empty()) std::cout << "  " << c << " => " << msg << '\n';
        }
    }
    printLine(kDashLine);
    std::cout.flush();
    return 0;
}
