// The morphological index types over the shipped dictionary set (the build
// tree doubles as the installation root).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "idx/IDX_user.h"
#include "ma_fixture.h"

namespace {

class MaIndex : public ma_test::ShippedDicTest {
protected:
    // Terms as "key(psgNum,wordNum)".
    static std::vector<std::string> Terms(unsigned char req, const std::string& value, int stem = 0, int bigram = 0) {
        static std::vector<POSTINFO> t(4000);
        std::string v = value;
        STRUCT_OPTION_IDX o{};
        o.stem = stem;
        o.idx_bigram = bigram;
        int n = IDX_MainProcN(req, v.data(), t.data(), int(t.size()), 1, o);
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i)
            out.push_back(std::string(t[size_t(i)].key, t[size_t(i)].keyLen) + "(" +
                          std::to_string(t[size_t(i)].psgNum) + "," + std::to_string(t[size_t(i)].wordNum) + ")");
        return out;
    }
};

using V = std::vector<std::string>;

TEST_F(MaIndex, NounsAndTheirSurfaceForms) {
    EXPECT_EQ(Terms(106, "학교에서"), (V{"학교(1,1)", "학교에서(7777,1)"}));
    EXPECT_EQ(Terms(106, "학교"), (V{"학교(1,1)"}));  // the surface equals an index word
    // A predicate gives only its surface form, and the next word goes on counting.
    EXPECT_EQ(Terms(106, "먹었다 학생이"), (V{"먹었다(7777,1)", "학생(1,2)", "학생이(7777,2)"}));
    EXPECT_EQ(Terms(106, "공부했다"), (V{"공부(1,1)", "공부했다(7777,1)"}));
}

TEST_F(MaIndex, CompoundNounsAsTheirContentSays) {
    EXPECT_EQ(Terms(106, "정보검색시스템을"), (V{"정보(1,1)", "검색(1,2)", "시스템(1,3)", "정보검색시스템(100,1)",
                                                 "정보검색(2,1)", "시스템(2,2)", "정보검색시스템을(7777,1)"}));
    // The next word's number follows the largest one used; the joined form
    // equals the word, so no surface form is added.
    V t = Terms(106, "형태소분석 학교");
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0], "형태소(1,1)");
    EXPECT_EQ(t[1], "분석(1,2)");
    EXPECT_EQ(t[2], "형태소분석(100,1)");
    EXPECT_EQ(t[3], "학교(1,3)");
}

// Digits and number words in one word: the digits are a term of their own
// and the Hangul after them is analysed as a word.
TEST_F(MaIndex, DigitsBeforeNumberWordsAndUnits) {
    const std::pair<const char*, V> cases[] = {
        {"3천만원", {"3(1,1)", "천만(1,2)", "원(1,3)", "천만원(100,2)", "천만원(2,2)"}},
        {"2024년도", {"2024(1,1)", "년도(1,2)"}},
        {"10억달러", {"10(1,1)", "억(1,2)", "달러(1,3)", "억달러(100,2)", "억달러(2,2)"}},
        {"5조", {"5(1,1)", "조(1,2)"}},
        {"구천구백구십구조 99만", {"구천구백구십구조(1,1)", "99(1,2)"}},
    };
    for (const auto& [value, terms] : cases) EXPECT_EQ(Terms(106, value), terms) << value;
}

TEST_F(MaIndex, NonHangulWordsOfTheRequest) {
    EXPECT_EQ(Terms(106, "Running 2024 Москва"), (V{"running(1,1)", "2024(1,2)", "Москва(1,3)"}));
    EXPECT_EQ(Terms(106, "Running", 1), (V{"run(1,1)"}));
    EXPECT_EQ(Terms(106, "RUNNING", 1), (V{"running(1,1)"}));
    // A Latin word beyond ASCII is lowered in its ASCII letters only.
    EXPECT_EQ(Terms(106, "CAF\u00C9 Zoo"), (V{"caf\u00C9(1,1)", "zoo(1,2)"}));
    std::string long_latin(43, 'a');
    EXPECT_TRUE(Terms(106, long_latin).empty());
    std::string long_hangul;
    for (int i = 0; i < 43; ++i) long_hangul += "가";
    EXPECT_TRUE(Terms(106, long_hangul).empty());
}

TEST_F(MaIndex, WordPairsAfterRequests106And113ButNot107) {
    V t = Terms(106, "학교 학생", 0, 1);
    EXPECT_NE(std::find(t.begin(), t.end(), "학교^학생(" + std::to_string(~1u) + ",1)"), t.end());
    V mix = Terms(113, "학교 학생", 0, 1);
    EXPECT_NE(std::find(mix.begin(), mix.end(), "학교^학생(" + std::to_string(~1u) + ",1)"), mix.end());
    V asis = Terms(107, "학교 학생", 0, 1);
    EXPECT_EQ(asis, (V{"학교 학생(0,0)", "학교(1,1)", "학생(1,2)"}));
}

TEST_F(MaIndex, AsIsMaGivesTheWholeValueThenTheIndexWords) {
    EXPECT_EQ(Terms(107, "  학교에서 \n"), (V{"학교에서(0,0)", "학교(1,1)", "학교에서(7777,1)"}));
    EXPECT_TRUE(Terms(107, "   ").empty());
}

TEST_F(MaIndex, MixMaIndexesHanjaCharactersWithTheirReadings) {
    V t = Terms(113, "學校");
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[0], "學(0,1)");
    bool reading = false;
    for (const std::string& s : t) reading |= s == "학(1000,1)";
    EXPECT_TRUE(reading);
    // Hangul words separated only by a separator run keep consecutive numbers.
    EXPECT_EQ(Terms(113, "학교 학생"), (V{"학교(1,1)", "학생(1,2)"}));
    EXPECT_EQ(Terms(106, "학교 학생"), (V{"학교(1,1)", "학생(1,2)"}));
}

TEST_F(MaIndex, InitialiseAndCloseSeveralTimes) {
    IDX_CloseIDX();
    EXPECT_TRUE(Terms(106, "학교에서").empty());
    ASSERT_EQ(IDX_InitIDX(QUARVEL_BUILD_DIR "/"), 0);
    ASSERT_EQ(IDX_InitIDX(QUARVEL_BUILD_DIR), 0);
    EXPECT_EQ(Terms(106, "학교에서"), (V{"학교(1,1)", "학교에서(7777,1)"}));
}

// Index words are remembered per word; a reload with other dictionaries
// must not give the words of the earlier ones.
TEST(MaIndexReload, IndexWordsFollowTheDictionariesLoaded) {
    auto terms = [](const char* text) {
        std::vector<POSTINFO> t(64);
        std::string v = text;
        int n = IDX_MainProcN(106, v.data(), t.data(), int(t.size()), 1, STRUCT_OPTION_IDX{});
        V out;
        for (int i = 0; i < n; ++i)
            out.push_back(std::string(t[size_t(i)].key, t[size_t(i)].keyLen) + "(" +
                          std::to_string(t[size_t(i)].psgNum) + "," + std::to_string(t[size_t(i)].wordNum) + ")");
        return out;
    };
    ma_test::DicRoot school, student;
    school.WriteAll({{"main", {"학교 32"}}});
    student.WriteAll({{"main", {"학생 32"}}});
    setenv("QUARVEL_SHM_KEY_BASE", std::to_string(school.base()).c_str(), 1);
    ASSERT_EQ(IDX_InitIDX(school.root().c_str()), 0);
    const V known = terms("학교에서 학교에서");
    EXPECT_EQ(known, (V{"학교(1,1)", "학교에서(7777,1)", "학교(1,2)", "학교에서(7777,2)"}));
    setenv("QUARVEL_SHM_KEY_BASE", std::to_string(student.base()).c_str(), 1);
    ASSERT_EQ(IDX_InitIDX(student.root().c_str()), 0);
    const V unknown = terms("학교에서 학교에서");
    EXPECT_NE(unknown, known);
    EXPECT_EQ(terms("학생에서"), (V{"학생(1,1)", "학생에서(7777,1)"}));
    setenv("QUARVEL_SHM_KEY_BASE", std::to_string(school.base()).c_str(), 1);
    ASSERT_EQ(IDX_InitIDX(school.root().c_str()), 0);
    EXPECT_EQ(terms("학교에서 학교에서"), known);
    IDX_CloseIDX();
}

// What a searcher would type: the index words (kinds other than the surface
// form 7777) that a written word must give, and those it must not give.
TEST_F(MaIndex, IndexWordsASearcherWouldType) {
    struct Case {
        const char* written;
        V gives, not_gives;
    };
    const Case cases[] = {
        // loanwords and terms of help text are nouns of the vocabulary
        {"레이어", {"레이어"}, {"레"}},
        {"레이어를", {"레이어"}, {"레이어를", "레"}},
        {"레이어의", {"레이어"}, {"레이어의"}},
        {"임계값을", {"임계값"}, {"임계값을"}},
        {"픽셀값", {"픽셀값"}, {}},
        {"브로슈어로", {"브로슈어"}, {"브로슈어로"}},
        {"한정자를", {"한정자"}, {"한정자를"}},
        {"지급액입니다", {"지급액"}, {"지급액입니다"}},
        {"벡터화한", {"벡터화"}, {"벡터화한"}},
        {"다운로드가", {"다운로드"}, {"다운로드가"}},
        // the endings 려 and 려는 after a verbal noun's 하다
        {"변환하려", {"변환"}, {"변환하려"}},
        {"복사하려는", {"복사"}, {"복사하려는"}},
        // endings that carry a particle (지는, 어야만) and 고자, ㄴ다면
        {"포함되지는", {"포함"}, {"포함되지", "포함되지는"}},
        {"분리해야만", {"분리"}, {"분리해야", "분리해야만"}},
        {"이동하고자", {"이동"}, {"이동하고자"}},
        {"않는다는", {}, {"않는다", "않는다는"}},
        {"전달될지는", {"전달"}, {"전달될지", "전달될지는"}},
        // help-text nouns that take 하다 or 되다
        {"내보내기하려면", {"내보내기"}, {"내보내기하려면"}},
        {"바꿈되어", {"바꿈"}, {"바꿈되어"}},
        {"인라인", {"인라인"}, {"인라"}},
        // particles and endings of the dictionaries that the unknown-word
        // reading kept on
        {"원본으로서의", {"원본"}, {"원본으로서", "원본으로서의"}},
        {"계수라고도", {"계수"}, {"라고도", "계수라고도"}},
        {"번호에서나", {"번호"}, {"번호에서", "번호에서나"}},
        {"포함되어서는", {"포함"}, {"포함되어서", "포함되어서는"}},
        // verbs the vocabulary lacked, and 첫번째 written as one word
        {"붙여넣으려면", {}, {"붙여넣", "붙여넣으려면"}},
        {"주어진", {}, {"주어", "주어진"}},
        {"첫번째", {}, {"첫", "번", "첫번", "첫번째"}},
        {"다섯번째로", {}, {"다섯번째", "다섯번째로"}},
        {"것인지를", {}, {"것인지", "것인지를"}},
        {"반영하는지에", {"반영"}, {"반영하는지", "반영하는지에"}},
        {"대해서만", {}, {"대해서", "대해서만"}},
        {"낮추려면", {}, {"낮", "낮추려면"}},
        {"낮은", {}, {"낮", "낮은"}},
        {"후엔", {"후"}, {"후엔"}},
        {"원하는대로", {}, {"원하는대", "원하는대로"}},
        {"여기서는", {}, {"여기서", "여기서는"}},
        {"대해서도", {}, {"서도", "대해서도"}},
        {"둘째", {}, {"둘째"}},
        {"다시말해", {}, {"다시말", "다시말해"}},
        {"이로 인해", {}, {"이로"}},
        {"내어쓰고", {}, {"내어쓰고"}},
        // the tail 용 of an unknown noun, and of a known one in the
        // compound-noun list
        {"페이지용", {"페이지"}, {}},
        {"아트용", {"아트"}, {}},
        {"가져오기용", {"가져오기"}, {"가져오기용", "용"}},
        {"맞춤법용", {"맞춤법"}, {"맞춤법용", "용"}},
        // particles and copula forms help text writes after a noun: 이란,
        // 에나, 여야 (for 이어야 after a vowel), not the rare nouns of those
        // spellings (이란, 여야)
        {"양식이란", {"양식"}, {"이란", "양식이란"}},
        {"곳에나", {"곳"}, {"곳에", "곳에나"}},
        {"숫자여야", {"숫자"}, {"여야", "숫자여야"}},
        {"영어여야만", {"영어"}, {"여야", "영어여야"}},
        // no rare noun of the spelling of a predicate form or of the start
        // of a longer word (大韓, 危害, 某, pro)
        {"대한", {}, {"대한"}},
        {"위해", {}, {"위해"}},
        {"모든", {}, {"모"}},
        {"프로그램을", {"프로그램"}, {"프로", "그램"}},
        {"프로시저", {"프로시저"}, {"프로", "시저"}},
        {"플러그인", {"플러그인"}, {"플러그"}},
        {"해상도를", {"해상도"}, {"해상", "해상도를"}},
        {"할 수", {}, {"할"}},
        {"하지 않습니다", {}, {"하지"}},
        {"볼 수", {}, {"볼"}},
        {"값을 주어", {"값"}, {"주어"}},
        // a noun and its particle; determiners give no index word
        {"창의", {"창"}, {"창의"}},
        {"새 창", {"창"}, {"새"}},
        {"여러 개", {}, {"여러"}},
        // 명명 (naming) as the noun of its 하다 and 되다 verbs
        {"명명된", {"명명"}, {"명명된"}},
        // the noun 날 (day) beside the verb 날다, and the No button
        {"날이어야", {"날"}, {"날이어야"}},
        {"아니요를", {"아니요"}, {"아니요를"}},
        // no rare noun at the end of a compound reading (기가, 기와)
        {"편집기가", {"편집기"}, {"기가", "편집기가"}},
        {"탐색기와", {"탐색기"}, {"기와", "탐색기와"}},
        // a noun and its particle, not the rarer noun of the same spelling
        {"배수로", {"배수"}, {"배수로"}},
        // adverbs give no index word
        {"무조건", {}, {"무조건"}},
        // no fragment of a word the vocabulary knows, nor of a predicate
        // form read as noun + 고
        {"참고", {"참고"}, {"참"}},
        {"가지고", {}, {"가지"}},
        {"열고", {}, {"열"}},
        // a particle cut off by a bracket, digits or Latin letters
        {"아이콘)를", {"아이콘"}, {"를"}},
        {"100%로", {"100"}, {"로"}},
        {"독(dock)의", {"독", "dock"}, {"의"}},
        {"파일'을", {"파일"}, {"을"}},
        {"기능(을)", {"기능"}, {"을"}},
        {"LibreOffice은(는)", {"libreoffice"}, {"은", "는"}},
        // ... or set off by a blank after a Latin word or a closing mark
        {"NPER 은 같은 단위", {"nper", "단위"}, {"은"}},
        {"항목 n 은(는)", {"항목", "n"}, {"은", "는"}},
        {"=DAYSINYEAR(A1) 은", {"daysinyear"}, {"은"}},
        {"아이콘 은", {"아이콘", "은"}, {}},
        {"90 도", {"90", "도"}, {}},
        // after digits or Latin letters only particles are cut: 기 is an
        // ending, and a counter after a number
        {"2기", {"2", "기"}, {}},
        // a noun and its particle, not a rarer noun of the same spelling;
        // compounds ending in a one-syllable noun
        {"열의", {"열"}, {"열의"}},
        {"결과값으로", {"결과값"}, {"결과값으로"}},
        {"스크롤하면", {"스크롤"}, {"스크롤하면"}},
        // bound nouns and adverbs give no index word
        {"첫 번째", {}, {"번째"}},
        {"직접", {}, {"직접"}},
        // a word of its own after a blank is analysed as before
        {"레", {"레"}, {}},
        {"학교 의", {"학교", "의"}, {}},
    };
    for (const Case& c : cases) {
        std::set<std::string> words;
        for (const std::string& t : Terms(106, c.written))
            if (t.find("(7777,") == std::string::npos) words.insert(t.substr(0, t.find('(')));
        for (const std::string& w : c.gives) EXPECT_TRUE(words.count(w)) << c.written << " gives " << w;
        for (const std::string& w : c.not_gives) EXPECT_FALSE(words.count(w)) << c.written << " gives no " << w;
    }
    // The cut particle keeps its word's place: the next word's number follows.
    EXPECT_EQ(Terms(106, "아이콘)를 클릭"), (V{"아이콘(1,1)", "클릭(1,3)"}));
    // One set off by a blank is still a word as written: its surface form stays.
    EXPECT_EQ(Terms(106, "NPER 은 단위"), (V{"nper(1,1)", "은(7777,2)", "단위(1,3)"}));
}

}  // namespace
