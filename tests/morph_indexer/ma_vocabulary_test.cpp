// The shipped main dictionary holds the open vocabulary (hunspell-ko) merged
// with the hand-written list: everyday words that the starter list missed
// are analysed with their noun or stem, irregular stems included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "idx/IDX_user.h"
#include "ma_fixture.h"

namespace {

class MaVocabulary : public ma_test::ShippedDicTest {
protected:
    // The first morpheme of every analysis of the word.
    static std::vector<std::string> Stems(const std::string& word) {
        std::vector<HANGUL> jo = ma_test::Jo(word);
        int n = int(jo.size());
        jo.resize(kScratch);
        std::vector<std::string> out;
        if (!MorpAnal_J(jo.data(), n)) return out;
        for (int a = 0; a < MorpResult_Index; ++a)
            out.push_back(ma_test::Utf(MorpResult[a].MI[0].Morpheme, MorphLen(MorpResult[a].MI[0])));
        return out;
    }
    static std::vector<std::string> Keys(const std::string& value) {
        static std::vector<POSTINFO> t(4000);
        std::string v = value;
        int n = IDX_MainProcN(106, v.data(), t.data(), int(t.size()), 1, STRUCT_OPTION_IDX{});
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back(std::string(t[size_t(i)].key, t[size_t(i)].keyLen));
        return out;
    }
    static bool Has(const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
};

TEST_F(MaVocabulary, EverydayWordsHaveTheirNounOrStem) {
    struct Case {
        const char* word;
        const char* stem;     // one analysis begins with it
        const char* noun;     // an INDEX_BY_MA term of the word ("" for a predicate)
        const char* or_noun;  // an acceptable alternative
    };
    const Case kCases[] = {
        {"도움을", "도움", "도움", ""},
        {"허가된", "허가", "허가", ""},
        {"부분적으로", "부분적", "부분적", "부분"},
        {"안내서를", "안내서", "안내서", ""},
        {"단축키는", "단축키", "단축키", "단축"},
        {"설치하여", "설치", "설치", ""},
        {"돌아가셨다", "돌아가", "", ""},
        {"아름다운", "아름답", "", ""},  // ㅂ-irregular: the stem is restored
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.word);
        EXPECT_TRUE(Has(Stems(c.word), c.stem));
        std::vector<std::string> keys = Keys(c.word);
        if (*c.noun) {
            EXPECT_TRUE(Has(keys, c.noun) || (*c.or_noun && Has(keys, c.or_noun)));
        }
    }
}

TEST_F(MaVocabulary, IrregularClassesComeFromTheSourceNotTheSpelling) {
    // 돕다 (도와) and 잡다 (잡아) end alike; 줍다 is ㅂ-irregular, 접다 is not.
    const char* const kCases[][2] = {
        {"도와서", "돕"},   {"잡아서", "잡"},   {"주워서", "줍"},
        {"접어서", "접"},   {"들어서", "듣"},  // ㄷ-irregular 듣다
        {"지어서", "짓"},                      // ㅅ-irregular 짓다
        {"파래서", "파랗"}, {"불러서", "부르"}, {"써서", "쓰"},
        {"마셔서", "마시"}, {"사는", "살"},
    };
    for (const auto& c : kCases) {
        EXPECT_TRUE(Has(Stems(c[0]), c[1])) << c[0] << ": " << testing::PrintToString(ma_test::Analyses());
    }
}

}  // namespace
