// The term listing: character normalisation, the word lists it leaves out,
// and the get_terms program's report on fixture files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/test_files.h"
#include "common/test_programs.h"
#include "varivuz/get_terms.h"
#include "varivuz/word_lists.h"

namespace {

// The macro must expand to a string literal, since it is joined to the path at compile time. The
// tests start the built program itself, so it has to be built before they run.
const std::string kProgram = QUARVEL_BUILD_DIR "/src/tools/get_terms/get_terms";

TEST(EraseSpecialChars, BytePassAndSymbols) {
    struct Case {
        std::string in, out;
    };
    // Capitals fold to small letters and punctuation becomes blanks, while the dollar sign and the
    // bytes 01 and 7F stay. Each listed symbol turns into three blanks whatever its own length, so
    // two three-byte symbols give six. The literal is split before "b" because b is a hex digit
    // and would otherwise be read as part of the escape.
    const Case cases[] = {
        {"Abc,XYZ", "abc xyz"},
        {"\x02\x05\x06\t\n\r\x19\x1b", "        "},
        {"!\"#$%&'()*+,-./", "   $           "},
        {":;<=>?@[\\]^_`{|}~", "                 "},
        {"09az \x01\x7f", "09az \x01\x7f"},
        {"\xC2\xB7", "   "},  // a two-byte symbol grows by one byte
        {"\xE2\x91\xA0\xE2\x91\xA1", "      "},
        {"a\xE2\x97\x86\xE2\x97\x86"
         "b",
         "a      b"},                                              // U+25C6 twice
        {"\xEB\x82\x98\xEB\xAC\xB4", "\xEB\x82\x98\xEB\xAC\xB4"},  // Korean stays
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        // The string is changed in place and may get longer, so a caller must not rely on its old
        // length afterwards.
        erase_special_chars(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(WordLists, TheTermListingListsFindWholeWordsThatFitTheirSlot) {
    EXPECT_TRUE(is_manual_stopword("것"));
    EXPECT_TRUE(is_verbal_noun("공부"));
    EXPECT_TRUE(is_stem_usage("하는"));
    // The listed word 공부 followed by more text is not a match: a lookup compares the whole word,
    // not its beginning.
    EXPECT_FALSE(is_verbal_noun("공부하다"));
    EXPECT_FALSE(is_stem_usage("나무"));
    for (const WordList* list : {&manual_stopwords, &verbal_nouns, &stem_usages, &verbs, &adverbs}) {
        // An empty list would have no word(0) to build the next string from, so the test stops
        // here in that case.
        ASSERT_GT(list->count, 0u);
        // a listed word with bytes after it that fill the slot is no word of the list
        const std::string longer = std::string(list->word(0)) + std::string(list->slotWidth, 'x');
        EXPECT_FALSE(is_verb(longer.c_str()) || is_adverb(longer.c_str()) || is_manual_stopword(longer.c_str()) ||
                     is_verbal_noun(longer.c_str()) || is_stem_usage(longer.c_str()));
    }
}

struct ProgramRun {
    int status;
    std::string out;
};

// Status and output are returned together, so a test can check that a failing run also printed
// nothing.
ProgramRun run(const std::vector<std::string>& args) {
    ProgramRun r;
    r.status = RunProgramAt(kProgram, args, r.out);
    return r;
}

TEST(GetTermsProgram, ReportsKoreanWordsByFrequency) {
    const std::string tree = "\xEB\xB0\x94\xEB\x8B\xA4";    // 바다 (나무 takes 나무하다: a verbal noun)
    const std::string school = "\xED\x95\x99\xEA\xB5\x90";  // 학교
    const std::string study = "\xEA\xB3\xB5\xEB\xB6\x80";   // 공부, a verbal noun
    const std::string ga = "\xEA\xB0\x80";                  // 가
    const std::string flower = "\xEA\xBD\x83";              // 꽃 (가 is a form of 가다)
    // Although 가 alone is left out as a verb form, a word made of a hundred of them is not listed
    // and must be reported uncut.
    std::string longWord;
    for (int i = 0; i < 100; ++i) longWord += ga;  // 300 bytes
    struct Case {
        const char* name;
        std::string text, out;
    };
    // A word counts only once a blank follows it: in "바다 학교" the second word is dropped, which is
    // why other rows end in a space, tab or newline. Lines are sorted by falling count, then by
    // bytes, so 바다 (EB...) precedes 학교 (ED...) at 2 each even though 학교 comes first in the text.
    // The zero byte is added through std::string(1, '\0') because a plain literal converted to a
    // string would end there.
    const Case cases[] = {
        {"latin and numbers left out", "Abc, " + tree + " " + tree + " 123 " + tree + "\n", "3 " + tree + "\n"},
        {"no word after the last blank", tree + " " + school, "1 " + tree + "\n"},
        {"listed words left out", study + " " + tree + " ", "1 " + tree + "\n"},
        {"two blanks make no empty word", tree + "  " + tree + " ", "2 " + tree + "\n"},
        {"symbols become blanks", "\xE2\x91\xA0\xE2\x91\xA1", ""},
        {"a dollar sign stays", "$" + tree + " ", "1 $" + tree + "\n"},
        {"empty file", "", ""},
        {"equal counts in byte order", school + " " + tree + " " + school + " " + flower + " " + tree + "\n",
         "2 " + tree + "\n2 " + school + "\n1 " + flower + "\n"},
        {"a long word counted whole", longWord + " " + longWord + "\t", "2 " + longWord + "\n"},
        {"read up to the first zero byte", tree + " " + std::string(1, '\0') + school + " ", "1 " + tree + "\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        WriteFileBytes(dir.file("text"), c.text);
        const ProgramRun r = run({dir.file("text")});
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
    }
}

// Particles are not stripped, so 학교에서 (twice) and 학교에 (once) are counted as separate words. Verb
// forms such as 먹었다 and adverbs such as 다시 are gone, and the four words with count 1 follow in
// byte order.
TEST(GetTermsProgram, AKoreanTextKeepsNoVerbOrAdverbForm) {
    TempDir dir;
    WriteFileBytes(dir.file("text"),
                   "학생들이 학교에서 열심히 공부했습니다. 그리고 사과를 먹었다, 다시 학교에 갔습니다.\n"
                   "학교에서 빠르게 달려서 집에 왔다\n");
    const ProgramRun r = run({dir.file("text")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "2 학교에서\n1 사과를\n1 집에\n1 학교에\n1 학생들이\n");
}

TEST(GetTermsProgram, FailsWithoutOutputOnBadArguments) {
    TempDir dir;
    WriteFileBytes(dir.file("a"), "\xEB\x82\x98\xEB\xAC\xB4 ");
    // The cases are no argument, two arguments, a missing file and a directory. The two arguments
    // name a readable file, so only their number can cause the failure.
    const std::vector<std::vector<std::string>> cases = {
        {}, {dir.file("a"), dir.file("a")}, {dir.file("missing")}, {dir.path()}};
    for (const auto& args : cases) {
        const ProgramRun r = run(args);
        // An exit value of -1 reaches the parent process as 255, since only the low eight bits are
        // kept.
        EXPECT_EQ(r.status, 255) << args.size();
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
