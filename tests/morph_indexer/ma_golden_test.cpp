// A change detector, not a statement of what is right: the output of the
// analyser over a few hundred lines of Korean help text with the shipped
// dictionaries, as it was when the files were written: the terms of
// INDEX_BY_MA (plain, and with Hanja read as Hangul and English stemmed) and
// INDEX_BY_MIX_MA, one input line a value, and every analysis of each
// distinct Hangul word. Any change in keys, kinds, word numbers or analyses
// shows here, a mended analysis as much as a broken one: the files hold the
// analyser's mistakes too (시퀀스를 also kept whole as an unknown noun). What a
// person checked stands in HandCheckedAnalyses at the end of this file.
//
// The expected files were written by this test itself with
// QUARVEL_WRITE_GOLDEN=1 (then it passes trivially); review the diff of a
// regenerated file before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "idx/IDX_user.h"
#include "ma_fixture.h"

namespace {

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

class MaGolden : public ma_test::ShippedDicTest {
protected:
    static std::vector<std::string> Input() {
        return ReadLines(std::string(QUARVEL_TEST_DATA) + "/ma_golden_input.txt");
    }
    // Compares with data/<name>, line by line, or writes it when asked to.
    static void Check(const std::string& name, const std::vector<std::string>& got) {
        std::string path = std::string(QUARVEL_TEST_DATA) + "/" + name;
        if (getenv("QUARVEL_WRITE_GOLDEN")) {
            std::ofstream o(path);
            for (const std::string& l : got) o << l << "\n";
            return;
        }
        std::vector<std::string> want = ReadLines(path);
        ASSERT_EQ(got.size(), want.size()) << name;
        int shown = 0;
        for (size_t i = 0; i < got.size() && shown < 5; ++i)
            if (got[i] != want[i]) {
                ADD_FAILURE() << name << " line " << i + 1 << "\n got: " << got[i] << "\nwant: " << want[i];
                ++shown;
            }
    }
    // Terms of every input line as key(psgNum,wordNum), tab-separated.
    static std::vector<std::string> Terms(unsigned char req, const STRUCT_OPTION_IDX& o) {
        static std::vector<POSTINFO> t(IDX_MAX_TERMS);
        std::vector<std::string> out;
        for (const std::string& line : Input()) {
            std::string v = line;
            int n = IDX_MainProcN(req, v.data(), t.data(), int(t.size()), 1, o);
            std::string s;
            for (int i = 0; i < n; ++i) {
                const POSTINFO& p = t[size_t(i)];
                if (i) s += '\t';
                s += std::string(p.key, p.keyLen) + "(" + std::to_string(p.psgNum) + "," + std::to_string(p.wordNum) +
                     ")";
            }
            out.push_back(s);
        }
        return out;
    }
};

TEST_F(MaGolden, IndexByMaTerms) {
    Check("ma_golden_106.txt", Terms(106, STRUCT_OPTION_IDX{}));
    STRUCT_OPTION_IDX o{};
    o.hj_hg = 1;
    o.stem = 1;
    Check("ma_golden_106_hjhg_stem.txt", Terms(106, o));
}

TEST_F(MaGolden, IndexByMixMaTerms) { Check("ma_golden_113.txt", Terms(113, STRUCT_OPTION_IDX{})); }

TEST_F(MaGolden, AnalysesOfEveryWord) {
    // Distinct runs of Hangul syllables, in the order they first appear.
    std::vector<std::string> words;
    std::set<std::string> seen;
    for (const std::string& line : Input()) {
        UTF32 cp[4096];
        int n = IDX_UTF8toUTF32(line.c_str(), cp, 4096);
        for (int i = 0; i < n;) {
            int j = i;
            while (j < n && cp[j] >= 0xAC00 && cp[j] <= 0xD7A3) ++j;
            if (j > i && j - i <= 40) {
                char buf[512];
                int b = IDX_UTF32toUTF8(cp + i, j - i, buf, sizeof buf);
                std::string w(buf, size_t(b));
                if (seen.insert(w).second) words.push_back(w);
            }
            i = j > i ? j : i + 1;
        }
    }
    ASSERT_GT(words.size(), 500u);
    std::vector<std::string> out;
    for (const std::string& w : words) {
        std::vector<HANGUL> jo = ma_test::Jo(w);
        int n = int(jo.size());
        jo.resize(kScratch);
        std::string s = w + "\t" + std::to_string(MorpAnal_J(jo.data(), n));
        for (const std::string& a : ma_test::Analyses()) s += "\t" + a;
        out.push_back(s);
    }
    Check("ma_golden_analyses.txt", out);
}

// Words of the same text whose analyses were checked by hand: every reading
// listed is a right one and no right one is missing.
TEST_F(MaGolden, HandCheckedAnalyses) {
    const struct {
        const char* word;
        std::vector<std::string> analyses;
    } cases[] = {
        {"스크립트", {"스크립트/32"}},
        {"파일이", {"파일/32+이/J1"}},
        {"함수는", {"함수/32+는/J6"}},
        {"최근의", {"최근/32+의/J3"}},
        {"아래쪽에서", {"아래쪽/32+에서/J2"}},
        {"것으로", {"것/30+으로/J2"}},
        {"오류입니다", {"오류/32+이/IDA+ㅂ니다/E3"}},
        {"많습니다", {"많/50+습니다/E3"}},
        {"있습니다", {"있/52+습니다/E3"}},
        {"놓입니다", {"놓이/52+ㅂ니다/E3"}},
        {"사용하면", {"사용/33+하/HADA+면/E1"}},
        {"변경된", {"변경/33+되/DOIDA+ㄴ/E5"}},
        {"닫기", {"닫/52+기/MJUNSUNG"}},
        {"도움", {"도움/32", "돕/56+ㅁ/MJUNSUNG"}},  // the noun, and 돕다 made a noun
        {"들어", {"듣/55+어/E3", "들/52+어/E3"}},    // 듣다 (ㄷ irregular) and 들다
    };
    for (const auto& c : cases) {
        std::vector<HANGUL> jo = ma_test::Jo(c.word);
        const int n = int(jo.size());
        jo.resize(kScratch);
        MorpAnal_J(jo.data(), n);
        EXPECT_EQ(ma_test::Analyses(), c.analyses) << c.word;
    }
}

}  // namespace
