// The build-time converter of the hunspell-ko vocabulary, over a small
// affix and word file in the source's own form (conjoining jamo, AF aliases).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/test_files.h"
#include "idx_utf.h"

namespace {

// UTF-8 Hangul syllables as conjoining jamo, as the source stores them.
std::string Jamo(const std::string& utf8) {
    UTF32 cp[256], out[768];
    int n = IDX_UTF8toUTF32(utf8.c_str(), cp, 256), m = 0;
    for (int i = 0; i < n; ++i) {
        UTF32 c = cp[i];
        if (c < 0xAC00 || c > 0xD7A3) {
            out[m++] = c;
            continue;
        }
        out[m++] = 0x1100 + (c - 0xAC00) / 588;
        out[m++] = 0x1161 + (c - 0xAC00) % 588 / 28;
        if ((c - 0xAC00) % 28) out[m++] = 0x11A7 + (c - 0xAC00) % 28;
    }
    char buf[2048];
    int b = IDX_UTF32toUTF8(out, m, buf, sizeof buf);
    return std::string(buf, size_t(b));
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream o(path);
    for (const std::string& l : lines) o << l << "\n";
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);)
        if (!l.empty() && l[0] != '#') out.push_back(l);
    return out;
}

// Runs the converter (with word_lists, its --word-lists form with the
// hand-written lists in d/varivuz; with d/hanja.txt, the Hanja table as
// well); its exit status and standard output.
int Convert(const TempDir& d, std::string* out, bool word_lists = false) {
    std::string exe = std::string(QUARVEL_BUILD_DIR) + "/src/IDX/ma_hunspell_conv";
    std::string log = d.path() + "/conv.log";
    pid_t pid = fork();
    if (pid == 0) {
        FILE* f = freopen(log.c_str(), "w", stdout);
        (void)f;
        const std::string aff = d.path() + "/ko.aff", dic = d.path() + "/ko.dic", hand = d.path() + "/main.txt";
        if (word_lists)
            execl(exe.c_str(), exe.c_str(), "--word-lists", aff.c_str(), dic.c_str(), hand.c_str(),
                  (d.path() + "/varivuz").c_str(), (d.path() + "/out.cpp").c_str(), static_cast<char*>(nullptr));
        else if (std::ifstream(d.path() + "/hanja.txt"))
            execl(exe.c_str(), exe.c_str(), aff.c_str(), dic.c_str(), hand.c_str(), (d.path() + "/out.txt").c_str(),
                  (d.path() + "/hanja.txt").c_str(), static_cast<char*>(nullptr));
        else
            execl(exe.c_str(), exe.c_str(), aff.c_str(), dic.c_str(), hand.c_str(), (d.path() + "/out.txt").c_str(),
                  static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(log);
    out->assign(std::istreambuf_iterator<char>(in), {});
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A small source: nouns, regular and ㅂ-irregular predicates, an adverb, a
// compound piece, a determiner and words that cannot be stored.
void WriteSource(const TempDir& d) {
    WriteLines(d.path() + "/ko.aff", {"SET UTF-8",
                                      "FLAG num",
                                      "ONLYINCOMPOUND 1",
                                      "FORBIDDENWORD 15",
                                      "AF 7",
                                      "AF 530,532,540,9",  // 1 noun
                                      "AF 99,195",         // 2 regular verb (는 after the stem)
                                      "AF 102,195",        // 3 ㅂ-irregular verb taking 와
                                      "AF 99",             // 4 regular adjective
                                      "AF 540",            // 5 adverb
                                      "AF 1",              // 6 compound piece
                                      "AF 101",            // 7 ㅂ-irregular adjective taking 워
                                      "SFX 530 Y 1",
                                      "SFX 530 0 " + Jamo("이") + " .",
                                      "SFX 532 Y 1",
                                      "SFX 532 0 " + Jamo("가") + " .",
                                      "SFX 540 Y 1",
                                      "SFX 540 0 " + Jamo("도") + " .",
                                      "SFX 99 Y 1",
                                      "SFX 99 " + Jamo("다") + " " + Jamo("아서") + " .",
                                      "SFX 101 Y 1",
                                      "SFX 101 " + Jamo("\u11B8다") + " " + Jamo("워서") + " " + Jamo("\u11B8다"),
                                      "SFX 102 Y 1",
                                      "SFX 102 " + Jamo("\u11B8다") + " " + Jamo("와서") + " " + Jamo("\u11B8다"),
                                      "SFX 195 Y 1",
                                      "SFX 195 " + Jamo("다") + " " + Jamo("는") + " ."});
    WriteLines(d.path() + "/ko.dic",
               {"11", Jamo("설치/1"), Jamo("설치하다/2"), Jamo("잡다/2"), Jamo("돕다/3"), Jamo("아름답다/7"),
                Jamo("빨리/5"), Jamo("가감하여/6"), Jamo("옛"), Jamo("똠/1"), Jamo("가/1"), Jamo("abc/1")});
}

TEST(MaHunspellConv, ClassesFromTheAffixFlagsMergedWithTheHandList) {
    TempDir d;
    WriteSource(d);
    WriteLines(d.path() + "/main.txt", {"# hand-written", "가 52", "학교 32"});
    std::string summary;
    ASSERT_EQ(Convert(d, &summary), 0) << summary;
    // 잡다 and 돕다 end alike; only 돕다's flags give the ㅂ-irregular 도.
    // 설치하다 is read as 설치 + 하다 (so 설치 is 33); the hand-written 가 wins
    // over the source's noun 가.
    EXPECT_EQ(ReadLines(d.path() + "/out.txt"),
              (std::vector<std::string>{"가 52", "도 56", "돕 52", "빨리 1", "설치 32 33", "아름다 57", "아름답 50",
                                        "옛 20", "잡 52", "학교 32"}));
    EXPECT_NE(summary.find("1 compound pieces and misspellings, 1 not Hangul, 1 with syllables outside KS X 1001"),
              std::string::npos)
        << summary;
}

// The Sino-Korean words of the Hanja table join as nouns where nothing else
// reads them, nor anything shorter with an ending or particle; a word listed
// without codes drops the source's noun (설치, whose 설치하다 then stays a
// predicate).
TEST(MaHunspellConv, SinoKoreanWordsTheVocabularyLacks) {
    TempDir d;
    WriteSource(d);
    WriteLines(d.path() + "/main.txt", {"학교 32", "설치"});
    WriteLines(d.path() + "/hanja.txt",
               {"# reading:hanja:gloss", "서적:書籍:책", "서적:書籍:again", "도서:圖書:도 is a form of 돕다", "학교:學校:known", "학교의:學校衣:noun + 의",
                "잡기:雜技:a form of 잡다", "도서관리:圖書管理:four syllables", "가나:가나:no Hanja", "악:惡:one syllable",
                "똠양:똠洋:no KS X 1001 syllable", "broken line"});
    std::string summary;
    ASSERT_EQ(Convert(d, &summary), 0) << summary;
    EXPECT_EQ(ReadLines(d.path() + "/out.txt"),
              (std::vector<std::string>{"가 32", "도 56", "돕 52", "빨리 1", "서적 32", "설치하 52", "아름다 57",
                                        "아름답 50", "옛 20", "잡 52", "학교 32"}));
    EXPECT_NE(summary.find("1 Sino-Korean words of the Hanja table"), std::string::npos) << summary;
}

// The words of one list of the written source, in their order, and its
// slot width.
std::vector<std::string> ListOf(const std::string& source, const std::string& name, size_t* width) {
    const std::string head = "const char " + name + "_slots[][";
    size_t at = source.find(head);
    if (at == std::string::npos) return {};
    *width = size_t(std::stoul(source.substr(at + head.size())));
    const size_t end = source.find("};", at);
    std::vector<std::string> out;
    for (size_t q = source.find("\n\"", at); q < end; q = source.find("\n\"", q + 1))
        out.push_back(source.substr(q + 2, source.find('"', q + 2) - q - 2));
    return out;
}

TEST(MaHunspellConv, WordListsFromTheSourceMergedWithTheHandLists) {
    TempDir d;
    WriteSource(d);
    // The hand-written main list makes 잡는 a noun, and 설치 a noun read as
    // a plain noun first: still a verbal noun, as the source pairs it with
    // 설치하다.
    WriteLines(d.path() + "/main.txt", {"가 52", "잡는 32", "설치 32 33"});
    std::filesystem::create_directory(d.path() + "/varivuz");
    const std::vector<std::pair<std::string, std::string>> hand = {{"verbs", "가다"},
                                                                   {"adverbs", "매우"},
                                                                   {"manual_stopwords", "것"},
                                                                   {"verbal_nouns", "공부"},
                                                                   {"stem_usages", "돕다"}};
    for (const auto& [name, word] : hand) WriteLines(d.path() + "/varivuz/" + name + ".txt", {"# hand", word});
    std::string summary;
    ASSERT_EQ(Convert(d, &summary, true), 0) << summary;
    std::ifstream in(d.path() + "/out.cpp");
    const std::string source((std::istreambuf_iterator<char>(in)), {});
    size_t width = 0;
    // Dictionary forms and the forms of the rules (connective 아서/와서,
    // adnominal 는) in byte order; 잡는 is the hand-written noun's.
    EXPECT_EQ(ListOf(source, "verbs", &width),
              (std::vector<std::string>{"가다", "도와서", "돕는", "돕다", "설치하는", "설치하다", "설치하아서",
                                        "아름다워서", "아름답다", "잡다", "잡아서"}));
    EXPECT_EQ(width, std::string("아름다워서").size() + 1);
    EXPECT_EQ(ListOf(source, "adverbs", &width), (std::vector<std::string>{"매우", "빨리"}));
    EXPECT_EQ(ListOf(source, "verbal_nouns", &width), (std::vector<std::string>{"공부", "설치"}));
    EXPECT_NE(summary.find("; 1 nouns of the source with N하다"), std::string::npos) << summary;
    EXPECT_EQ(ListOf(source, "manual_stopwords", &width), (std::vector<std::string>{"것"}));
    // The predicate of a hand-written stem usage gives all its forms.
    EXPECT_EQ(ListOf(source, "stem_usages", &width), (std::vector<std::string>{"도와서", "돕는", "돕다"}));
}

TEST(MaHunspellConv, MissingSourceFails) {
    TempDir d;
    WriteLines(d.path() + "/main.txt", {"학교 32"});
    std::string out;
    EXPECT_EQ(Convert(d, &out), 1);
    EXPECT_EQ(Convert(d, &out, true), 1);
    // The source without the hand-written word lists fails as well.
    WriteSource(d);
    EXPECT_EQ(Convert(d, &out, true), 1);
}

}  // namespace
