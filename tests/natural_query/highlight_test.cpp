// The highlighter's hit positions (byte and mixed matching, segments, the
// merge of hits, tags) and the document summaries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "common/shipped_dictionaries.h"
#include "query/Highlight.h"

namespace {

using Spans = std::vector<std::pair<int, int>>;

// Reduces positions to (offset, length) pairs, which can be compared with == and written as short
// lists in the tables.
Spans spans(const std::vector<_Position>& positions) {
    Spans out;
    for (const _Position& p : positions) out.emplace_back(p.offset, p.length);
    return out;
}

// The expected spans are byte offsets and byte lengths in the text, not characters: one Hangul
// syllable counts as 3. The field prefix becomes the last argument of setIndexType.
struct Case {
    const char* what;
    const char* indexType;
    bool prefix;
    const char* kind;
    std::string text;
    std::vector<std::string> terms;
    Spans expected;
};

// The second argument of setIndexType is false here, so no Hanja tables are needed; the MixedHanja
// tests pass true.
void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // A new highlighter for each row, so no setting carries over to the next one.
        Highlight h;
        h.setIndexType(c.indexType, false, c.prefix);
        EXPECT_EQ(spans(h.highlightByPos(c.text, c.kind, c.terms)), c.expected) << c.what;
    }
}

// Word boundaries go by the kind of the neighbouring byte: 12 is refused in 3120, where digits
// surround it, but found in no12x. Hits are merged after matching, whatever the order of the
// terms: new at 3 to 6 and york at 8 to 12 are joined over the two blanks into {3, 9}, while a
// hyphen between them keeps two spans.
TEST(Highlight, ByteMatching) {
    const char* tok = "INDEX_BY_TOKEN";
    check({
        {"no match inside a word", tok, false, HL_PLAIN_TYPE, "concatenate", {"cat"}, {}},
        {"nor with prefix matching", tok, true, HL_PLAIN_TYPE, "concatenate", {"cat"}, {}},
        {"a longer word needs prefix matching", tok, false, HL_PLAIN_TYPE, "cats", {"cat"}, {}},
        {"prefix matching", tok, true, HL_PLAIN_TYPE, "cats", {"cat"}, {{0, 3}}},
        {"one letter needs both boundaries", tok, true, HL_PLAIN_TYPE, "ab a", {"a"}, {{3, 1}}},
        {"ASCII case ignored", tok, false, HL_PLAIN_TYPE, "A CAT.", {"cat"}, {{2, 3}}},
        {"a digit term inside a number", tok, false, HL_PLAIN_TYPE, "3120", {"12"}, {}},
        {"a digit term beside letters", tok, false, HL_PLAIN_TYPE, "no12x", {"12"}, {{2, 2}}},
        {"hits joined over blanks", tok, false, HL_PLAIN_TYPE, "in new  york now", {"york", "new"}, {{3, 9}}},
        {"not over other bytes", tok, false, HL_PLAIN_TYPE, "new-york", {"new", "york"}, {{0, 3}, {4, 4}}},
        {"overlapping hits merge", tok, false, HL_PLAIN_TYPE, "가가가", {"가가"}, {{0, 9}}},
        {"Hangul inside a longer word", "INDEX_BY_MA", false, HL_PLAIN_TYPE, "우리학교에서", {"학교"}, {{6, 6}}},
        {"markup is text in plain values", tok, false, HL_PLAIN_TYPE, "<title>x</title>", {"title"}, {{1, 5}, {10, 5}}},
        {"not inside markup in XML", tok, false, HL_XML_TYPE, "<a href=\"cat\">cat</a>", {"cat"}, {{14, 3}}},
        {"an empty term is no hit", tok, false, HL_PLAIN_TYPE, "cat", {"", "cat"}, {{0, 3}}},
        {"empty text", tok, false, HL_PLAIN_TYPE, "", {"cat"}, {}},
        {"a term that ends the text", tok, false, HL_PLAIN_TYPE, "big cat", {"cat"}, {{4, 3}}},
        {"a term longer than the text", tok, false, HL_PLAIN_TYPE, "ca", {"cat"}, {}},
        {"a term that is the text", tok, false, HL_PLAIN_TYPE, "학교", {"학교"}, {{0, 6}}},
    });
}

// Terms with bytes above 0x7F: every occurrence in order, overlapping ones
// too, whichever of the term's bytes the search stops at.
TEST(Highlight, ByteMatchingOfNonAsciiTerms) {
    // The boundary test depends on the letters at the edge of the term. In the list of 국어 words
    // the second hit lies inside 국어20, as the digit follows Hangul within the term, but xml문서 is
    // refused after the a of axml문서. In 각교 학교 the first word shares only its last syllable with
    // the term, so the one hit starts at 7, after 6 bytes and a blank.
    const char* ma = "INDEX_BY_MA";
    check({
        {"at the start and the end", ma, false, HL_PLAIN_TYPE, "학교 가는 학교", {"학교"}, {{0, 6}, {14, 6}}},
        {"the last byte alone is no hit", ma, false, HL_PLAIN_TYPE, "교학", {"학교"}, {}},
        {"a text shorter than the term", ma, false, HL_PLAIN_TYPE, "학", {"학교"}, {}},
        {"a syllable that shares the last byte", ma, false, HL_PLAIN_TYPE, "각교 학교", {"학교"}, {{7, 6}}},
        {"a run of one syllable", ma, false, HL_PLAIN_TYPE, "가가가가 가", {"가가"}, {{0, 12}}},
        {"ASCII after the last Hangul byte", ma, false, HL_PLAIN_TYPE, "국어2,국어20,국어3", {"국어2"}, {{0, 7}, {8, 7}}},
        {"ASCII before it, case ignored", ma, false, HL_PLAIN_TYPE, "XML문서,xml문서", {"xml문서"}, {{0, 9}, {10, 9}}},
        {"a letter term after a letter", ma, false, HL_PLAIN_TYPE, "axml문서", {"xml문서"}, {}},
        {"a Latin-1 letter", "INDEX_BY_TOKEN", false, HL_PLAIN_TYPE, "café cafe café", {"café"}, {{0, 5}, {11, 5}}},
        {"not inside markup in XML", ma, false, HL_XML_TYPE, "<학교 a=\"학교\">학교</학교>", {"학교"}, {{19, 6}}},
    });
}

// Skipped markup and skipped line ends differ in the result: a<x>b gives two spans around the tag,
// a\nb a single span of 3 bytes with the line break in it. After a failed start the scan goes on
// at the next character: 가가나 fails at 0 and matches at 3. In aab that next start lies inside a
// Latin run and is not allowed, so nothing is found.
TEST(Highlight, MixedMatchingWithoutHanja) {
    const char* mix = "INDEX_BY_MIX_CHAR";
    check({
        {"a match across a tag leaves it out", mix, false, HL_PLAIN_TYPE, "a<x>b", {"ab"}, {{0, 1}, {4, 1}}},
        {"a line break does not break it", mix, false, HL_PLAIN_TYPE, "a\nb", {"ab"}, {{0, 3}}},
        {"no start inside a Latin run", mix, false, HL_PLAIN_TYPE, "cat at", {"at"}, {{4, 2}}},
        {"case ignored", "INDEX_BY_MIX_MA", false, HL_PLAIN_TYPE, "New York", {"york"}, {{4, 4}}},
        {"Hangul by characters", mix, false, HL_PLAIN_TYPE, "우리학교에서", {"학교"}, {{6, 6}}},
        {"a one-syllable term never at Hangul", mix, false, HL_PLAIN_TYPE, "학교", {"학"}, {}},
        {"a failed start is tried again", mix, false, HL_PLAIN_TYPE, "가가나", {"가나"}, {{3, 6}}},
        {"no start inside a run, even after a failed one", mix, false, HL_PLAIN_TYPE, "aab", {"ab"}, {}},
    });
}

TEST(Highlight, SegmentsOfLongValues) {
    Highlight h;
    h.setIndexType("INDEX_BY_TOKEN", false, false);
    // 5,000 bytes are one segment: the term across the ">" is found.
    const std::string whole = std::string(4997, ' ') + "q>z";
    // 4,997 blanks and 3 bytes make exactly 5,000, the longest value that stays in one piece.
    EXPECT_EQ(spans(h.highlightByPos(whole, HL_PLAIN_TYPE, {"q>z"})), (Spans{{4997, 3}}));
    // 5,001 bytes are cut after the last ">"; offsets stay the whole value's.
    const std::string cut = whole + " ";
    // The added blank forces a cut after the ">" at 4998, so q> and z fall into different segments
    // and the term cannot match.
    EXPECT_TRUE(h.highlightByPos(cut, HL_PLAIN_TYPE, {"q>z"}).empty());
    // The z opens the second segment, yet its offset counts from the start of the value: 4999, not
    // 0.
    EXPECT_EQ(spans(h.highlightByPos(cut, HL_PLAIN_TYPE, {"z"})), (Spans{{4999, 1}}));
    // Without a ">" the cut is after the last of " .,;:": a term across the
    // last full stop is split by it, one after it is found.
    const std::string stops = std::string(4990, 'x') + " ab.cd" + std::string(10, 'y');
    EXPECT_TRUE(h.highlightByPos(stops, HL_PLAIN_TYPE, {"ab.cd"}).empty());
    // The blank at 4990 and the full stop at 4993 bound the word on both sides, so it counts as a
    // whole word at 4991.
    EXPECT_EQ(spans(h.highlightByPos(stops, HL_PLAIN_TYPE, {"ab"})), (Spans{{4991, 2}}));
    // Without marks a segment ends before a character that would be split.
    const std::string hangul = std::string(1, 'x') + [] {
        std::string s;
        for (int i = 0; i < 2000; ++i) s += "가";
        return s;
    }();
    const std::vector<_Position> all = h.highlightByPos(hangul, HL_PLAIN_TYPE, {"가가가"});
    // Without a hit the loop below would check nothing and pass.
    ASSERT_FALSE(all.empty());
    // An offset that is 1 more than a multiple of 3 is the start of a syllable; a cut inside one
    // would shift the hits after it.
    for (const _Position& p : all) EXPECT_EQ((p.offset - 1) % 3, 0) << p.offset;
}

// Covers the tagging call and the helpers beneath it. Tags go in around each merged hit, and a
// text without hits comes back unchanged, its own markup included.
TEST(Highlight, TagsAroundHits) {
    Highlight h;
    h.setIndexType("INDEX_BY_TOKEN", false, false);
    // A value kept by the caller and one given up are tagged alike.
    const std::pair<std::string, std::string> cases[] = {
        {"a cat, a cat", "a <b>cat</b>, a <b>cat</b>"},
        {"<p>dog</p>", "<p>dog</p>"},
        {"고양이와 고양이", "<b>고양이</b>와 <b>고양이</b>"},
        {"", ""},
    };
    for (const auto& [text, tagged] : cases) {
        EXPECT_EQ(h.highlightByTag(text, HL_PLAIN_TYPE, {"cat", "고양이"}, "<b>", "</b>"), tagged) << text;
        // The table entry is const and is still needed for the failure message, so a copy is what
        // gets given up.
        std::string given = text;
        EXPECT_EQ(h.highlightByTag(std::move(given), HL_PLAIN_TYPE, {"cat", "고양이"}, "<b>", "</b>"), tagged) << text;
    }
    // Positions outside the value are left out.
    EXPECT_EQ(Highlight::insertTag("abc", "[", "]", {{1, 1}, {5, 2}}), "a[b]c");
    // Counts characters, not bytes: one of 1 byte, one of 3 and one of 4 make 3.
    EXPECT_EQ(Highlight::lengthByUTF8("a가\xF0\x9F\x98\x80"), 3);
    // The result is a byte index: 가 begins at 1, right after the single byte of a.
    EXPECT_EQ(Highlight::findBeginByte("a가"), 1u);
}

// The flag is carried through all three calls on purpose. A call only sets it, when each term has
// a hit, so a caller has to make it false before every search whose answer matters.
TEST(Highlight, AllFoundIsSetOnlyWhenEveryTermHits) {
    Highlight h;
    h.setIndexType("INDEX_BY_TOKEN", false, false);
    bool all = false;
    h.highlightByPos("a cat", HL_PLAIN_TYPE, {"cat", "dog"}, all);
    EXPECT_FALSE(all);
    h.highlightByPos("a cat and a dog", HL_PLAIN_TYPE, {"cat", "dog"}, all);
    EXPECT_TRUE(all);
    h.highlightByPos("nothing", HL_PLAIN_TYPE, {"cat"}, all);
    EXPECT_TRUE(all);  // never cleared
}

// Hanja readings come from the shipped tables, loaded under a key base of
// this suite's own.
int KeyBase() { return 0x50000000 + (getpid() % 0x7FFF) * 0x200; }

// The tables are loaded once for the suite and shared by its tests. The key base depends on the
// process id in steps of 0x200, so that runs side by side normally use different keys.
class MixedHanja : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(shipped_dictionaries::Load(KeyBase()), 0); }
    // KeyBase gives the same value as at loading because the process is the same, so this removes
    // the tables that were loaded above.
    static void TearDownTestSuite() { shipped_dictionaries::Unload(KeyBase()); }
};

// Matching by reading works in one direction: a Hangul term finds Hanja with that reading, but a
// Hanja term does not find the Hangul spelling.
TEST_F(MixedHanja, HangulTermsMatchHanjaByReading) {
    Highlight h;
    h.setIndexType("INDEX_BY_MIX_CHAR", true, false);
    // 學 reads 학, 校 reads 교.
    EXPECT_EQ(spans(h.highlightByPos("學校에", HL_PLAIN_TYPE, {"학"})), (Spans{{0, 3}}));
    // Starts at 6, after the two Hangul syllables of 3 bytes each.
    EXPECT_EQ(spans(h.highlightByPos("우리學校", HL_PLAIN_TYPE, {"학교"})), (Spans{{6, 6}}));
    // The Hangul word at 7 is left out, so only the first 6 bytes are marked.
    EXPECT_EQ(spans(h.highlightByPos("學校 학교", HL_PLAIN_TYPE, {"學校"})), (Spans{{0, 6}}));
}

// Character matching over a table of texts, its spans as the matching
// gave them before its scan was made table-driven: every byte must stay.
std::string repeated(const std::string& unit, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += unit;
    return s;
}

// Some rows differ from the byte matching on purpose: 12 is found inside 3120 here, a one-letter
// Latin term is not found at all, and a term may run across tags. Merging also explains wide
// spans: 대한 matches 大韓 and the later 대한, 民國 matches the rest of the first word, and joined over
// the blank they give {0, 19}.
TEST_F(MixedHanja, CharacterMatchingTable) {
    const char* mix = "INDEX_BY_MIX_CHAR";
    const char* ma = "INDEX_BY_MIX_MA";
    const char* P = HL_PLAIN_TYPE;
    const char* X = HL_XML_TYPE;
    // Values over one segment: hits at the start, at the cuts and at the end.
    const std::string longKorean = "학교 " + repeated("가나다 ", 420) + "학교" + repeated("라마", 600) + " 학교";
    // 6 bytes, then 240 units of 21 bytes, put the split word at 5046. Its second syllable follows
    // the 3-byte tag at 5052, and the last word starts at 5060.
    const std::string longMarked = "서울" + repeated("<p>시내 전역</p> ", 240) + "서<b>울</b> 서울";
    // With neither blanks nor marks to cut at, the segments must end between syllables. The hits
    // follow from the lengths: 6 + 1700 * 3 = 5106, and 5106 + 9 + 5100 = 10215.
    const std::string longPlain = "학교" + repeated("가", 1700) + "학교가" + repeated("나", 1700) + "학교";
    const std::vector<Case> cases = {
        {"Korean: terms at start and end", mix, false, P, "대한민국의 수도는 서울이다", {"서울", "대한", "이다"}, {{0, 6}, {26, 12}}},
        {"English words", mix, false, P, "The quick brown fox jumps over the lazy dog", {"the", "dog", "quick brown"}, {{0, 15}, {31, 3}, {40, 3}}},
        {"mixed scripts", ma, false, P, "Quarvel은 한국어 검색 엔진 Quarvel입니다", {"quarvel", "검색"}, {{0, 7}, {21, 6}, {35, 7}}},
        {"overlapping terms", mix, false, P, "가나가나가나", {"가나가", "나가"}, {{0, 15}}},
        {"a term across tags", mix, false, P, "<b>학</b>교 <i>x</i>", {"학교"}, {{3, 3}, {10, 3}}},
        {"a term across a break tag", mix, false, X, "서<br>울", {"서울"}, {{0, 3}, {7, 3}}},
        {"a term across two tags", mix, false, P, "a<b>c</b>d", {"acd"}, {{0, 1}, {4, 1}, {9, 1}}},
        {"an unclosed tag ends matching", mix, false, P, "서<울 서울", {"서울"}, {}},
        {"markup words are not matched", mix, false, P, "<title>x</title> title", {"title"}, {{17, 5}}},
        {"Hanja by reading", mix, false, P, "大韓民國 대한민국", {"대한", "民國"}, {{0, 19}}},
        {"one-syllable terms at Hanja only", mix, false, P, "學校에 學生 학교", {"학", "교", "學"}, {{0, 6}, {10, 3}}},
        {"Hanja variants", mix, false, P, "學校 学校", {"学校"}, {{0, 13}}},
        {"compatibility jamo", mix, false, P, "ㄱㄴㄷ ㅏㅑ", {"ㄴㄷ", "ㅏ"}, {{3, 6}}},
        {"conjoining jamo", mix, false, P, "\xE1\x84\x80\xE1\x85\xA1 가", {"\xE1\x84\x80\xE1\x85\xA1"}, {{0, 6}}},
        {"full-width letters", mix, false, P, "ＡＢＣ ａｂｃ abc", {"abc", "ＡＢＣ"}, {{0, 9}, {20, 3}}},
        {"full-width digits", mix, false, P, "１２３ 123", {"123"}, {{10, 3}}},
        {"tabs and line breaks inside a match", mix, false, P, "서\t울\r\n시", {"서울시"}, {{0, 12}}},
        {"a term that is the text", mix, false, P, "검색", {"검색"}, {{0, 6}}},
        {"a failed match after a skipped line end", mix, false, P, "서\n서울", {"서울"}, {{4, 6}}},
        {"a failed match after skipped markup", mix, false, P, "서<b>서울 서<i>x</i>울", {"서울"}, {{6, 6}}},
        {"a failed match inside a Hanja run", mix, false, P, "大韓大韓民國", {"大韓民國"}, {{6, 12}}},
        {"markup at the start and the end", mix, false, X, "<p>서울</p>", {"서울", "p"}, {{3, 6}}},
        {"a term ending in markup", mix, false, P, "서울<b>", {"서울<b>"}, {}},
        {"a term longer than the text", mix, false, P, "검", {"검색"}, {}},
        {"an empty term", mix, false, P, "검색", {"", "검색"}, {{0, 6}}},
        {"Latin-1 letters", mix, false, P, "café Café CAFÉ", {"café"}, {{0, 11}}},
        {"a word start, without a right-side test", mix, false, P, "catalog cat scat", {"cat"}, {{0, 3}, {8, 3}}},
        {"a one-letter Latin term", mix, false, P, "a cat", {"a"}, {}},
        {"digits", mix, false, P, "3120 12", {"12"}, {{1, 2}, {5, 2}}},
        {"punctuation in a term", mix, false, P, "e-mail, e mail", {"e-mail"}, {{0, 6}}},
        {"a long Korean value", mix, false, P, longKorean, {"학교"}, {{0, 6}, {4207, 6}, {7814, 6}}},
        {"a long marked value", mix, false, X, longMarked, {"서울"}, {{0, 6}, {5046, 3}, {5052, 3}, {5060, 6}}},
        {"a long value without marks", mix, false, P, longPlain, {"학교"}, {{0, 6}, {5106, 6}, {10215, 6}}},
    };
    for (const Case& c : cases) {
        Highlight h;
        // The true turns on matching by Hanja reading, which needs the tables loaded by the suite.
        h.setIndexType(c.indexType, true, c.prefix);
        const Spans got = spans(h.highlightByPos(c.text, c.kind, c.terms));
        std::string printed;
        // Writes the spans found in the notation of the table, so a failing row can be compared
        // with its expected list directly.
        for (auto [o, l] : got) printed += "{" + std::to_string(o) + ", " + std::to_string(l) + "}, ";
        EXPECT_EQ(got, c.expected) << c.what << ": " << printed;
    }
}

// Windows overlap by half, so a word cut by one window can be whole in the next: the first one
// holds only bbb, the one from byte 4 holds all of bbbb and is chosen. Dots mark the sides where
// text was left out. With no hit the first window is used.
TEST(Summary, Windows) {
    // Without markup: "aaaa bbbb cccc dddd", windows of 8 characters from
    // bytes 0, 4, 8 and 12 (the last one reaching the end).
    const std::string doc = "<p>aaaa</p> <p>bbbb cccc dddd</p>";
    // The window size comes from count and length together: 1 with 8 and 2 with 4 both give 8
    // characters. A length of 0 hands the document back with its markup, while a text that fits
    // loses its markup but gets no dots.
    struct S {
        const char* what;
        std::string doc;
        std::vector<std::string> terms;
        int count, length;
        std::string expected;
    } const cases[] = {
        {"hit in the first window", doc, {"aaaa"}, 1, 8, "aaaa bbb..."},
        {"hit in a middle window", doc, {"bbbb"}, 1, 8, "... bbbb cc..."},
        {"hit only in the last window", doc, {"dddd"}, 1, 8, "...cc dddd"},
        {"no hit anywhere", doc, {"zzz"}, 1, 8, "aaaa bbb..."},
        {"no terms", doc, {}, 2, 4, "aaaa bbb..."},
        {"short enough: whole, without markup", doc, {"aaaa"}, 1, 19, "aaaa bbbb cccc dddd"},
        {"empty document", "", {"a"}, 1, 8, ""},
        {"length 0: unchanged", doc, {"aaaa"}, 1, 0, doc},
        {"count 0, length 2: windows of 3", "abcdef", {}, 0, 2, "abc..."},
        {"windows count characters", "가나다라마바사아자차카타", {}, 1, 10, "가나다라마바사아자차..."},
        {"a lone < stays", "a < b", {}, 1, 10, "a < b"},
        {"blanks trimmed", " \r\n<x/>a b\t", {}, 1, 10, "a b"},
    };
    for (const S& c : cases) {
        Highlight h;
        h.setIndexType("INDEX_BY_TOKEN", false, false);
        EXPECT_EQ(h.summarizeDocument(c.doc, c.terms, c.count, c.length), c.expected) << c.what;
    }
}

// Count and length may come from outside with any value, so neither their product nor a negative
// count may lead to an oversized window.
TEST(Summary, TheWindowFromAClientIsBounded) {
    Highlight h;
    h.setIndexType("INDEX_BY_MIX_CHAR", false, false);
    // Longer than the largest window; otherwise the whole text would come back without the dots
    // and the limit would not show.
    const std::string text(6000, 'x');
    // 100000 * 100000 is 10,000,000,000, more than a 32-bit int can hold, so a plain int product
    // would overflow before any limit was applied.
    for (auto [count, length] : {std::pair{100000, 100000}, {INT32_MAX, INT32_MAX}, {-5, INT32_MAX}}) {
        const std::string s = h.summarizeDocument(text, {}, count, length);
        EXPECT_EQ(s, std::string(HL_MAX_WINDOW_CHARS, 'x') + "...") << count << " " << length;
    }
    // The character matching takes terms of up to 1,000 characters.
    const std::string longTerm(1000, 'x');
    // Text and term are the same 1,000 characters, the longest term that still matches.
    EXPECT_EQ(spans(h.highlightByPos(longTerm, HL_PLAIN_TYPE, {longTerm})), (Spans{{0, 1000}}));
    // One character more and there is no hit, although the text equals the term.
    EXPECT_TRUE(h.highlightByPos(longTerm + "x", HL_PLAIN_TYPE, {longTerm + "x"}).empty());

    // The only hit lies at 7001, beyond the first window of the largest size, so a later window
    // has to be chosen.
    std::string doc = std::string(7000, 'y') + " ab";
    const std::vector<_Position> p = h.summarizeByPos(doc, {"ab"}, INT32_MAX, INT32_MAX);
    // Fatal on a wrong count, because p[0] is read next.
    ASSERT_EQ(p.size(), 1u);
    // summarizeByPos has replaced doc by the summary, and the position is valid in that new text
    // only.
    EXPECT_EQ(doc.substr(p[0].offset, p[0].length), "ab");
}

// Both calls overwrite the document passed in, so the test sets it again before each one.
TEST(Summary, PositionsAndTagsInTheSummary) {
    Highlight h;
    h.setIndexType("INDEX_BY_TOKEN", false, false);
    std::string doc = "<p>aaaa</p> <p>bbbb cccc dddd</p>";
    // The leading "..." counts.
    EXPECT_EQ(spans(h.summarizeByPos(doc, {"dddd"}, 1, 8)), (Spans{{6, 4}}));
    EXPECT_EQ(doc, "...cc dddd");
    doc = "<p>aaaa</p> <p>bbbb cccc dddd</p>";
    h.summarizeByTag(doc, {"bbbb"}, "<b>", "</b>", 1, 8);
    // The tags are added after the window is cut: the 8 characters are the blank, bbbb, a blank
    // and cc, and neither tags nor dots count towards them.
    EXPECT_EQ(doc, "... <b>bbbb</b> cc...");
    doc = "<p>aaaa</p>";
    h.summarizeByTag(doc, {"zzz"}, "<b>", "</b>", 1, 8);
    // No term is found and the text fits the window, so only the markup is removed: no tags and no
    // dots.
    EXPECT_EQ(doc, "aaaa");

    std::string piece;
    // The start is given in bytes but the size in characters: from byte 3, two characters give 나다.
    EXPECT_EQ(Highlight::substrByUTF8("가나다라", 3, 2, piece), 6u);
    EXPECT_EQ(piece, "나다");
    // Only two of the four characters asked for are left after byte 6. The 0 reports that the end
    // was reached, and piece still receives what there was.
    EXPECT_EQ(Highlight::substrByUTF8("가나다라", 6, 4, piece), 0u);
    EXPECT_EQ(piece, "다라");
}

}  // namespace
