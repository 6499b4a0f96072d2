// Analyses of words over small fixture dictionaries written by the
// dictionary writer: stems with particles and endings, predicate-forming
// suffixes, irregular stems, numerals, compound nouns, unknown words, and
// the index-word selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ma_fixture.h"

using ma_test::DicRoot;
using ma_test::Jo;
using ma_test::Utf;

namespace {

class MaAnalysis : public testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = new DicRoot;
        root_->WriteAll({
            {"main", {"공부 33",   "행복 34",     "자랑 33", "생각 33", "평화 34",   "사용 33",   "먹음직 32",
                      "사과 32",   "학교 32",     "학생 32", "하늘 32", "책 32",     "정보 32",   "검색 32",
                      "시스템 32", "정보검색 32", "나 38",   "가 52",   "먹 52",     "보 52",     "하 52",
                      "살 52",     "도 56",       "고마 57", "파래 58", "파라 58",   "누래 58",   "지 53",
                      "들 55",     "불러 64",     "써 65",   "사 67",   "해 70",     "봐 72",     "가져 73",
                      "돼 75",     "퍼 60",       "매우 1",  "새 20",   "도서관 91", "신제품 90", "고품질 93"}},
            {"josa",
             {"이 1", "가 1", "은 6", "는 6", "을 7", "를 7", "에서 2", "과 5", "와 5", "도 6", "의 3", "로 2",
              "으로 2"}},
            {"eomi",
             {"다 3", "어 3", "아 3", "고 2", "서 1", "어서 1", "아서 1", "ㄴ 5", "ㄴ다 3", "는 5", "면 1", "요 3",
              "어요 3", "아요 3", "지 3"}},
            {"bojo", {"어+주 0", "고+싶 0"}},
            {"ntail", {"에서\t에서/jca&700000", "서\t서/jca&1000", "을\t을/jco&900000"}},
            {"ptail", {"하다\tpvg|다/ef&100", "들어\tpvg|어/ecs&5", "왔다\tpvg|았/ep+다/ef&5"}},
            {"cn", {"정보검색\t정보_N 검색_N|정보검색_N", "가나다라\t가_N 나_9|다_N", "마바사아\t마바_A 사아_9"}},
        });
        ASSERT_TRUE(root_->Load());
    }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }
    // Every analysis of the word as morpheme/tag chains.
    static std::vector<std::string> Analyse(const std::string& word) {
        std::vector<HANGUL> w = Jo(word);
        int n = int(w.size());
        w.resize(kScratch);
        MorpAnal_J(w.data(), n);
        return ma_test::Analyses();
    }
    static bool Has(const std::vector<std::string>& all, const std::string& one) {
        return std::find(all.begin(), all.end(), one) != all.end();
    }
    static DicRoot* root_;
};
DicRoot* MaAnalysis::root_ = nullptr;

TEST_F(MaAnalysis, NounsWithParticlesAndPredicateSuffixes) {
    EXPECT_EQ(Analyse("학교에서"), (std::vector<std::string>{"학교/32+에서/J2"}));
    EXPECT_EQ(Analyse("학교"), (std::vector<std::string>{"학교/32"}));
    EXPECT_EQ(Analyse("공부하다"), (std::vector<std::string>{"공부/33+하/HADA+다/E3"}));
    EXPECT_TRUE(Has(Analyse("공부한"), "공부/33+하/HADA+ㄴ/E5"));
    EXPECT_TRUE(Has(Analyse("공부해"), "공부/33+하/HADA+어/E3"));
    EXPECT_TRUE(Has(Analyse("행복하다"), "행복/34+하/HADA+다/E3"));
    // Particle agreement: 가 needs no final before it, 이 one.
    EXPECT_TRUE(Has(Analyse("책이"), "책/32+이/J1"));
    EXPECT_FALSE(Has(Analyse("책가"), "책/32+가/J1"));
    // 로 after a vowel or a final ㄹ, 으로 after any other final.
    EXPECT_TRUE(Has(Analyse("학교로"), "학교/32+로/J2"));
    EXPECT_TRUE(Has(Analyse("하늘로"), "하늘/32+로/J2"));
    EXPECT_FALSE(Has(Analyse("책로"), "책/32+로/J2"));
    EXPECT_TRUE(Has(Analyse("책으로"), "책/32+으로/J2"));
    // A noun suffix at the end of the word.
    EXPECT_TRUE(Has(Analyse("학생과"), "학생/32+과/JUBMISA JN J25"));
}

TEST_F(MaAnalysis, PredicateFormingSuffixes) {
    const struct {
        const char* word;
        const char* reading;
    } cases[] = {
        {"공부하여서", "공부/33+하/HADA+어서/E1"},  // 여 read as 어 during the ending analysis
        {"자랑스런", "자랑/33+스럽/SRUBDA+ㄴ/E5"},
        {"생각치", "생각/33+하/HADA+지/E3"},
        {"생각키로", "생각/33+하/HADA+기/MJUNSUNG+로/J12"},
        {"평화롭다", "평화/34+롭/ROBDA+다/E3"},
        {"사용되다", "사용/33+되/DOIDA+다/E3"},
        {"사용돼", "사용/33+되/DOIDA+어/E3"},
        {"공부시켜", "공부/33+시키/SIKIDA+어/E3"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> a = Analyse(c.word);
        std::string all;
        for (const std::string& s : a) all += s + " | ";
        EXPECT_TRUE(Has(a, c.reading)) << c.word << ": " << all;
    }
    EXPECT_FALSE(Has(Analyse("공부하"), "공부/33+하/HADA"));           // the bare suffix ends nothing
    EXPECT_FALSE(Has(Analyse("자랑롭다"), "자랑/33+롭/ROBDA+다/E3"));  // 롭 only after class 34 ...
    EXPECT_FALSE(Has(Analyse("행복롭다"), "행복/34+롭/ROBDA+다/E3"));  // ... whose last syllable has no final
    // The caller's word is unchanged by the temporary rewrites.
    std::vector<HANGUL> w = Jo("공부하여서");
    std::vector<HANGUL> keep = w;
    w.resize(kScratch);
    MorpAnal_J(w.data(), 5);
    EXPECT_EQ(0, memcmp(w.data(), keep.data(), 5 * sizeof(HANGUL)));
}

TEST_F(MaAnalysis, EndingChecks) {
    auto eomi = [](const std::string& word, int n, int f, int* answer) {
        std::vector<HANGUL> w = Jo(word);
        w.resize(kScratch);
        MorpResult_Index = 0;
        Morpheme_Index = 1;
        MorpResult[0].nMorp = 1;
        SetMorph(MorpResult[0].MI[0], Codes(w.data()), 1, "\x34");
        *answer = CheckEomi(w.data(), uint16_t(n), int16_t(f));
        return ma_test::Show(MorpResult[0]);
    };
    int r = -1;
    // 으 with the final ㅁ after a consonant: the final is the nominal ending.
    EXPECT_TRUE(Has(Analyse("먹음"), "먹/52+ㅁ/MJUNSUNG"));
    eomi("먹었", 1, 0, &r);  // a pre-final ending alone is no ending
    EXPECT_EQ(r, 0);
    eomi("가시아", 2, 0, &r);  // 시 before 아 answers 0 at once
    EXPECT_EQ(r, 0);
    std::vector<HANGUL> w = Jo("가셔요");
    std::vector<HANGUL> keep = w;
    w.resize(kScratch);
    MorpResult_Index = 0;
    Morpheme_Index = 1;
    MorpResult[0].nMorp = 1;
    EXPECT_EQ(CheckEomi(w.data(), 2, 0), 1);  // 셔 read as 시 + 어
    EXPECT_EQ(ma_test::Show(MorpResult[0]).substr(ma_test::Show(MorpResult[0]).find('+')), "+시/PRE_EOMI+어요/E3");
    EXPECT_EQ(0, memcmp(w.data(), keep.data(), 3 * sizeof(HANGUL)));
    // Only the auxiliary reading completes: it is stored, and the answer is 2.
    eomi("먹고싶", 2, 0, &r);
    EXPECT_NE(r, 1);
    auto ida = [](const std::string& word, int n) {
        std::vector<HANGUL> w = Jo(word);
        w.resize(kScratch);
        MorpResult_Index = 0;
        Morpheme_Index = 1;
        MorpResult[0].nMorp = 1;
        return CheckIda(w.data(), uint16_t(n), 0);
    };
    EXPECT_EQ(ida("책이", 1), 0);  // a lone 이 is left to the particle reading
    EXPECT_EQ(ida("책이는", 2), 0);
    EXPECT_EQ(ida("책다", 1), 1);
    EXPECT_EQ(ma_test::Show(MorpResult[0]).substr(ma_test::Show(MorpResult[0]).find('+')), "+이/IDA+다/E13");
    EXPECT_EQ(ida("책이다", 2), 1);
}

TEST_F(MaAnalysis, PredicatesWithEndings) {
    EXPECT_EQ(Analyse("먹다"), (std::vector<std::string>{"먹/52+다/E3"}));
    EXPECT_TRUE(Has(Analyse("먹었다"), "먹/52+었/PRE_EOMI+다/E3"));
    EXPECT_TRUE(Has(Analyse("간다"), "가/52+ㄴ다/E3"));
    EXPECT_TRUE(Has(Analyse("가"), "가/52+아/E3"));  // the stem alone with the omitted 아
    EXPECT_TRUE(Has(Analyse("갔다"), "가/52+았/PRE_EOMI+다/E3"));
    EXPECT_TRUE(Analyse("먹").empty() || !Has(Analyse("먹"), "먹/52"));
    // An auxiliary predicate stored as its own analysis.
    EXPECT_TRUE(Has(Analyse("먹고싶다"), "먹/52+고/BOJOEOMI+싶/BOJOYONG+다/E3"));
}

TEST_F(MaAnalysis, IrregularStemsGetTheirBaseForm) {
    const struct {
        const char* word;
        const char* reading;
    } cases[] = {
        {"도와", "돕/56+아/E3"},
        {"도왔다", "돕/56+았/PRE_EOMI+다/E3"},
        {"파래서", "파랗/58+아서/E1"},
        {"파란", "파랗/58+ㄴ/E5"},
        {"누래서", "누렇/58+어서/E1"},
        {"고마운", "고맙/57+ㄴ/E5"},
        {"지어", "짓/53+어/E3"},
        {"들어", "듣/55+어/E3"},
        {"불러", "부르/64+어/E3"},
        {"써서", "쓰/65+어서/E1"},
        {"했다", "하/70+었/PRE_EOMI+다/E3"},
        {"봐", "보/72+아/E3"},
        {"가져", "가지/73+어/E3"},
        {"돼", "되/75+어/E3"},
        {"사는", "살/67+는/E5"},
        {"퍼", "푸/60+어/E3"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> a = Analyse(c.word);
        std::string all;
        for (const std::string& s : a) all += s + " | ";
        EXPECT_TRUE(Has(a, c.reading)) << c.word << ": " << all;
    }
    EXPECT_FALSE(Has(Analyse("지고"), "짓/53+고/E2"));
    EXPECT_FALSE(Has(Analyse("파래"), "파랗/58+아/E3"));  // a changed form alone is no reading
    EXPECT_FALSE(Has(Analyse("보와"), "봅/56+아/E3"));
}

TEST_F(MaAnalysis, NumeralsWithUnitNouns) {
    auto susa = [](const std::string& word) {
        std::vector<HANGUL> w = Jo(word);
        w.resize(kScratch);
        char text[128];
        ConvertJo2Wan(w.data(), int(word.size() / 3), text);
        MorpResult_Index = 0;
        CheckSusaWord(w.data(), int(word.size() / 3), text, SusaMorpResult, &SusaMorpResult_Index);
        std::vector<std::string> out;
        for (int a = 0; a < SusaMorpResult_Index; ++a) out.push_back(ma_test::Show(SusaMorpResult[a]));
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(susa("삼천개"), (V{"삼천/SUSA+개/UNIT"}));
    EXPECT_EQ(susa("이백여명"), (V{"이백/SUSA+여/PRE_UNIT+명/UNIT"}));
    EXPECT_EQ(susa("이십년간"), (V{"이십/SUSA+년/UNIT+간/30"}));
    EXPECT_EQ(susa("열두주일"), (V{"열두/SUSA+주일/UNIT", "열두/SUSA+주/UNIT+이/IDA+ㄹ/E5"}));
    EXPECT_EQ(susa("이십기가"), (V{"이십/SUSA+기가/UNIT", "이십/SUSA+기/UNIT+가/J1"}));
    EXPECT_EQ(susa("이십"), (V{"이십/SUSA"}));
    EXPECT_EQ(susa("이"), V{});
    EXPECT_EQ(susa("여러개"), (V{"여러/SUSA+개/UNIT"}));
    EXPECT_EQ(susa("몇십명"), (V{"몇십/SUSA+명/UNIT"}));
    EXPECT_EQ(susa("몇"), V{});
    EXPECT_EQ(susa("넉냥"), (V{"넉냥/SUSA"}));
    EXPECT_EQ(susa("하나둘"), (V{"하나둘/SUSA"}));
    EXPECT_EQ(susa("이십킬로미터"), (V{"이십/SUSA+킬로미터/UNIT"}));
    EXPECT_EQ(susa("이십여명"), V{});
    EXPECT_EQ(susa("일흔"), (V{"일흔/SUSA"}));
    // A one-syllable numeral before a syllable that is no number word yields
    // to a longer dictionary word at the start.
    EXPECT_EQ(susa("사과"), V{});
    EXPECT_EQ(susa("사개"), (V{"사/SUSA+개/UNIT"}));
    // A numeral with a unit noun and a particle keeps only the numeral part.
    EXPECT_EQ(susa("삼천개를"), (V{"삼천/SUSA+개/UNIT"}));
}

// Number words of every kind, the powers of ten up to 조 and the largest
// values they spell, with and without units; the answers were recorded from
// the analyser with its tables built at run time, before they were made at
// compile time.
TEST_F(MaAnalysis, NumberWordsOfEveryKindAndTheLargestValues) {
    struct Case {
        const char* word;
        std::vector<std::string> analyses;
    };
    const Case cases[] = {
        {"일", {"일/SUSA"}},
        {"이", {}},
        {"삼", {"삼/SUSA"}},
        {"사", {"사/SUSA"}},
        {"오", {"오/SUSA"}},
        {"육", {"육/SUSA"}},
        {"칠", {"칠/SUSA"}},
        {"팔", {"팔/SUSA"}},
        {"구", {"구/SUSA"}},
        {"십", {"십/SUSA"}},
        {"백", {"백/SUSA"}},
        {"천", {"천/SUSA"}},
        {"만", {"만/SUSA"}},
        {"억", {"억/SUSA"}},
        {"조", {"조/SUSA"}},
        {"십만", {"십만/SUSA"}},
        {"백만", {"백만/SUSA"}},
        {"천만", {"천만/SUSA"}},
        {"일억", {"일억/SUSA"}},
        {"십억", {"십억/SUSA"}},
        {"백억", {"백억/SUSA"}},
        {"천억", {"천억/SUSA"}},
        {"일조", {"일조/SUSA"}},
        {"십조", {"십조/SUSA"}},
        {"백조", {"백조/SUSA"}},
        {"천조", {"천조/SUSA"}},
        {"만억", {"만억/SUSA"}},
        {"구천구백구십구조", {"구천구백구십구조/SUSA"}},
        {"구천구백구십구만구천구백구십구", {"구천구백구십구만구천구백구십구/SUSA"}},
        {"백이십삼", {"백이십삼/SUSA"}},
        {"천구백구십구년", {"천구백구십구/SUSA+년/UNIT"}},
        {"이천이십사년도", {"이천이십사/SUSA+년도/UNIT", "이천이십사/SUSA+년/UNIT+도/J6"}},
        {"삼천오백만원", {"삼천오백만/SUSA+원/UNIT"}},
        {"오천만원", {"오천만/SUSA+원/UNIT"}},
        {"일조원", {"일조/SUSA+원/UNIT"}},
        {"칠십억달러", {"칠십억/SUSA+달러/UNIT"}},
        {"수십", {"수십/SUSA"}},
        {"수백", {"수백/SUSA"}},
        {"수천", {"수천/SUSA"}},
        {"수만", {"수만/SUSA"}},
        {"수억", {"수억/SUSA"}},
        {"수조", {"수조/SUSA"}},
        {"수십만", {"수십만/SUSA"}},
        {"수백만", {"수백만/SUSA"}},
        {"수천만", {"수천만/SUSA"}},
        {"수천만명", {"수천만/SUSA+명/UNIT"}},
        {"몇백만", {}},
        {"몇천", {}},
        {"몇십만원", {"몇십만/SUSA+원/UNIT"}},
        {"여러가지", {"여러/SUSA+가지/UNIT"}},
        {"하나", {"하나/SUSA"}},
        {"둘", {"둘/SUSA"}},
        {"셋", {"셋/SUSA"}},
        {"넷", {"넷/SUSA"}},
        {"다섯", {"다섯/SUSA"}},
        {"여섯", {"여섯/SUSA"}},
        {"일곱", {"일곱/SUSA"}},
        {"여덟", {"여덟/SUSA"}},
        {"아홉", {"아홉/SUSA"}},
        {"열", {"열/SUSA"}},
        {"스물", {"스물/SUSA"}},
        {"서른", {"서른/SUSA"}},
        {"마흔", {"마흔/SUSA"}},
        {"쉰", {"쉰/SUSA"}},
        {"예순", {"예순/SUSA"}},
        {"일흔", {"일흔/SUSA"}},
        {"여든", {"여든/SUSA"}},
        {"아흔", {"아흔/SUSA"}},
        {"스물하나", {"스물하나/SUSA"}},
        {"서른두명", {"서른두/SUSA+명/UNIT"}},
        {"열한개", {"열한/SUSA+개/UNIT"}},
        {"한두개", {"한두/SUSA+개/UNIT"}},
        {"두세번", {"두세/SUSA+번/UNIT"}},
        {"서너명", {"서너/SUSA+명/UNIT"}},
        {"너댓개", {"너댓/SUSA+개/UNIT"}},
        {"대여섯", {"대여섯/SUSA"}},
        {"일고여덟", {"일고여덟/SUSA"}},
        {"예닐곱살", {"예닐곱/SUSA+살/UNIT"}},
        {"스무살", {"스무/SUSA+살/UNIT"}},
        {"첫번째", {"첫/SUSA+번/UNIT+째/30"}},
        {"석잔", {"석잔/SUSA"}},
        {"넉달", {"넉달/SUSA"}},
        {"닷되", {"닷되/SUSA"}},
        {"한", {"한/SUSA"}},
        {"두", {"두/SUSA"}},
        {"세", {"세/SUSA"}},
        {"네", {"네/SUSA"}},
        {"한번", {"한/SUSA+번/UNIT"}},
        {"세개", {"세/SUSA+개/UNIT"}},
        {"네시간", {}},
        {"백명", {"백/SUSA+명/UNIT"}},
        {"천원", {"천/SUSA+원/UNIT"}},
        {"만원", {"만/SUSA+원/UNIT"}},
        {"억대", {"억/SUSA+대/UNIT"}},
        {"일월", {"일/SUSA+월/UNIT"}},
        {"십이월", {"십이/SUSA+월/UNIT"}},
        {"삼일", {"삼일/SUSA"}},
        {"이십일", {"이십일/SUSA"}},
        {"칠십이시간", {}},
        {"팔십킬로그램", {"팔십/SUSA+킬로그램/UNIT"}},
        {"오백메가비트", {"오백/SUSA+메가비트/UNIT"}},
        {"이십오퍼센트", {"이십오/SUSA+퍼센트/UNIT"}},
        {"구십구점", {"구십구/SUSA+점/UNIT"}},
        {"삼만", {"삼만/SUSA"}},
        {"이만", {"이만/SUSA"}},
        {"일하나", {}},
        {"십일", {"십일/SUSA"}},
        {"이이", {"이이/SUSA"}},
        {"삼삼", {"삼삼/SUSA"}},
    };
    for (const Case& c : cases) {
        std::vector<HANGUL> w = Jo(c.word);
        const int n = int(w.size());
        w.resize(kScratch);
        char text[128];
        ConvertJo2Wan(w.data(), n, text);
        MorpResult_Index = 0;
        CheckSusaWord(w.data(), n, text, SusaMorpResult, &SusaMorpResult_Index);
        std::vector<std::string> got;
        for (int a = 0; a < SusaMorpResult_Index; ++a) got.push_back(ma_test::Show(SusaMorpResult[a]));
        EXPECT_EQ(got, c.analyses) << c.word;
    }
}

TEST_F(MaAnalysis, CompoundNounsSplitByTheirDictionaryContent) {
    EXPECT_EQ(Analyse("정보검색"), (std::vector<std::string>{"정보/ncn+검색/ncn", "정보검색/ncn"}));
    // A join mark gives the joined analysis too; prefix types become common nouns once joined.
    EXPECT_EQ(Analyse("가나다라"), (std::vector<std::string>{"가/ncn+나/jn", "다/ncn", "가나/ncn"}));
    EXPECT_EQ(Analyse("마바사아"), (std::vector<std::string>{"마바/90+사아/jn", "마바사아/ncn"}));
    // A partial match counts when the topic analysis accepts the rest.
    HANGUL w[kScratch] = {};
    std::vector<HANGUL> j = Jo("정보검색을");
    std::copy(j.begin(), j.end(), w);
    tCNMORP_RESULT* cn = new tCNMORP_RESULT[kMaxAnalyses];
    uint16_t n = 0;
    EXPECT_EQ(CheckCompNounWord(w, 5, uint16_t(GetJosaHeaderIndex(w[0].j_code)), cn, &n), 1);
    EXPECT_EQ(n, 2);
    j = Jo("정보검색과자");
    std::copy(j.begin(), j.end(), w);
    EXPECT_EQ(CheckCompNounWord(w, 6, uint16_t(GetJosaHeaderIndex(w[0].j_code)), cn, &n), 0);
    j = Jo("정보검");
    std::copy(j.begin(), j.end(), w);
    EXPECT_EQ(CheckCompNounWord(w, 3, uint16_t(GetJosaHeaderIndex(w[0].j_code)), cn, &n), 0);
    delete[] cn;
}

TEST_F(MaAnalysis, CompoundNounsBuiltFromTheMainDictionary) {
    std::vector<std::string> a = Analyse("학교정보검색시스템");
    ASSERT_GE(a.size(), 2u);
    EXPECT_EQ(a[0], "학교/32+정보검색/32+시스템/32");
    EXPECT_EQ(a[1], "학교/32+정보/32+검색/32+시스템/32");
    EXPECT_TRUE(Has(Analyse("학교정보들"), "학교/32+정보/32+들/JUBMISA"));
}

TEST_F(MaAnalysis, UnknownWordsGetTheWholeWordAsUnknownNoun) {
    EXPECT_EQ(Analyse("쿠쿠쿠"), (std::vector<std::string>{"쿠쿠쿠/nuk"}));
    std::vector<std::string> a = Analyse("쿠쿠에서");
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0], "쿠쿠/nuk+에서/jca");
    EXPECT_EQ(a[1], "쿠쿠에서/nuk");
    // Predicate tails when no noun reading is strong; irregular stems restored.
    EXPECT_EQ(Analyse("쿠쿠하다"), (std::vector<std::string>{"쿠쿠하/pvg+다/ef", "쿠쿠하다/nuk"}));
    EXPECT_EQ(Analyse("쿠들어"), (std::vector<std::string>{"쿠들/pvg+어/ecs", "쿠듣/pvg+어/ecs", "쿠들어/nuk"}));
    EXPECT_EQ(Analyse("쿠왔다"), (std::vector<std::string>{"쿠오/pvg+았/ep+다/ef", "쿠왔다/nuk"}));
    // A tail that begins with 서 is refused.
    EXPECT_EQ(Analyse("쿠쿠서"), (std::vector<std::string>{"쿠쿠서/nuk"}));
    // A word whose longest tail is the whole word gets no tail reading.
    EXPECT_EQ(Analyse("에서"), (std::vector<std::string>{"에서/nuk"}));
}

JO_INDEX_WORD* Index(const std::string& word, int* result) {
    static JO_INDEX_WORD iw;
    iw.nIndex = 77;
    std::vector<HANGUL> w = Jo(word);
    *result = GetIndexFromOneWord(w.data(), int(w.size()), &iw, 1);
    return &iw;
}
std::vector<std::string> Words(const JO_INDEX_WORD* iw) {
    std::vector<std::string> out;
    for (int e = 0; e < iw->nIndex; ++e)
        if (iw->IDX[e].str_len)
            out.push_back(Utf(iw->IDX[e].str, iw->IDX[e].str_len) + ":" + std::to_string(iw->IDX[e].loc));
    return out;
}

TEST_F(MaAnalysis, WordsOver40SyllablesAreRefused) {
    std::string w40, w41;
    for (int i = 0; i < 40; ++i) w40 += "하";
    w41 = w40 + "하";
    int r = 0;
    JO_INDEX_WORD* iw = Index(w41, &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(iw->nIndex, 77);
    Index(w40, &r);
    EXPECT_EQ(r, 1);
    // A word with a code that is not a complete syllable.
    static JO_INDEX_WORD iw2;
    HANGUL bad[2] = {{0x8861}, {0x8442}};
    EXPECT_EQ(GetIndexFromOneWord(bad, 2, &iw2, 1), 0);
}

TEST_F(MaAnalysis, IndexWordSelection) {
    int r = 0;
    EXPECT_EQ(Words(Index("학교에서", &r)), (std::vector<std::string>{"학교:1"}));
    EXPECT_TRUE(Words(Index("먹었다", &r)).empty());
    EXPECT_EQ(r, 1);
    // Two nouns of one analysis and their joined form; a repeated group takes no number.
    EXPECT_EQ(Words(Index("정보검색", &r)),
              (std::vector<std::string>{"정보:1", "검색:1", "정보검색:100", "정보검색:2"}));
    // A noun of type 93 (three syllables) yields three candidates; types 90 and 91 two.
    EXPECT_EQ(Words(Index("고품질", &r)), (std::vector<std::string>{"고품질:1", "고:2", "품질:2", "고품:3", "질:3"}));
    EXPECT_EQ(Words(Index("신제품", &r)), (std::vector<std::string>{"신제품:1", "신:2", "제품:2"}));
    EXPECT_EQ(Words(Index("도서관에서", &r)), (std::vector<std::string>{"도서관:1", "도서:2", "관:2"}));
    // Numeral analyses come first, each with its candidate number.
    std::vector<std::string> n = Words(Index("삼천개", &r));
    ASSERT_GE(n.size(), 3u);
    EXPECT_EQ(n[0], "삼천:1");
    EXPECT_EQ(n[1], "개:1");
    EXPECT_EQ(n[2], "삼천개:100");
}

}  // namespace

namespace {

TEST(MaUserDictionary, AUserWordIsAnalysedBeforeEveryOtherDictionary) {
    DicRoot r;
    r.WriteAll({{"main", {"삼 32"}}, {"cn", {"삼천개들\t삼천_N 개들_N"}}});
    std::ofstream(r.dic() + "/USERDIC.DIC", std::ios::binary) << "\xBB\xEF\xC3\xB5\xB0\xB3\n";  // 삼천개
    ASSERT_TRUE(r.Load());
    static JO_INDEX_WORD iw;
    std::vector<HANGUL> w = Jo("삼천개");
    ASSERT_EQ(GetIndexFromOneWord(w.data(), 3, &iw, 1), 1);
    EXPECT_EQ(SusaMorpResult_Index, 0);
    EXPECT_EQ(ma_test::Analyses(), (std::vector<std::string>{"삼천개/39"}));
    // Without the user word the numeral check runs.
    w = Jo("삼천명");
    ASSERT_EQ(GetIndexFromOneWord(w.data(), 3, &iw, 1), 1);
    EXPECT_EQ(SusaMorpResult_Index, 1);
}

}  // namespace
