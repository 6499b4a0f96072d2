// quarvel_error_code: prints the message of one error code, or every code
// with a message, after the table of code ranges per module. Reads only the
// built-in error table. The Korean range lines follow the console's
// character set (share/console_text.h): EUC-KR under the C locale.
#include <clocale>
#include <iostream>
#include <string>

#include "share/Conversion.h"
#include "share/console_text.h"
#include "share/quarvel_error.h"

namespace {

const char kDashLine[] = "------------------------------------------------------------";

const char* const kRangeLines[] = {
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

void printLine(const std::string& text) { std::cout << text << '\n'; }

void printRanges() {
    printLine(kDashLine);
    printLine(" QUARVEL-3.x.x ERROR CODE => ERROR MESSAGE ");
    printLine(kDashLine);
    for (const char* line : kRangeLines) printLine(ToConsole(line));
    printLine(kDashLine);
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_CTYPE, "");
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
