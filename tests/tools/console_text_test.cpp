// Korean console lines of several programs follow the locale's character
// set: UTF-8 under C.UTF-8, EUC-KR under the C locale (the same bytes as
// before the programs looked at the locale).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/test_files.h"
#include "common/test_programs.h"
#include "share/iconv_str.h"

namespace {

struct Case {
    const char* program;  // below the build tree
    std::vector<std::string> args;
    std::string line;  // UTF-8
};

TEST(ConsoleText, KoreanLinesInTheLocalesCharacterSet) {
    TempDir dir;
    const std::string text = dir.file("words.txt");
    WriteFileBytes(text, "바다 학교 바다\n");  // no verbal noun (나무 takes 나무하다)
    const Case cases[] = {
        {"src/tools/quarvel_error_code/quarvel_error_code", {"-4016"}, "  -1000 : 통신모듈(COM) 에러 \n"},
        {"src/tools/quarvel_error_code/quarvel_error_code", {}, "  -6000 : 보조DB(MEMDB, SUMDB, TEMPDB) 에러 \n"},
        {"src/tools/get_terms/get_terms", {text}, "2 바다\n1 학교\n"},
        {"src/tools/quarvel_import/quarvel_import",
         {"-port=1", "-f=a.xml", "-o"},
         "ERROR : IP 주소가 정의되지 않았습니다\n"},
        {"src/TOOLS/RedoLynx/quarvel_firelynx",
         {},
         "ex) quarvel_firelynx ~/quarvel BLUE ./volume -s -a -b TIK:정보 TIK\n"},
    };
    for (const Case& c : cases) {
        for (const char* locale : {"C.UTF-8", "C"}) {
            std::vector<std::string> argv{"/usr/bin/env", std::string("LC_ALL=") + locale,
                                          std::string(QUARVEL_BUILD_DIR "/") + c.program};
            argv.insert(argv.end(), c.args.begin(), c.args.end());
            std::string out;
            RunProgram(argv, out);
            const std::string want = std::string(locale) == "C" ? UECONVCODE(c.line) : c.line;
            EXPECT_NE(out.find(want), std::string::npos) << c.program << " under " << locale << ":\n" << out;
        }
    }
}

}  // namespace
