// How often the Korean help pages' words meet the analyser's capacity
// limits (dictionary results, compound-noun vertices and walk, analyses,
// index words ...), with the shipped dictionaries of the build tree.
//
// Corpus: QUARVEL_BENCH_CORPUS/ko.txt (scripts/bench-corpus.sh); without it
// the benchmark skips. Every distinct Hangul word of at most 40 syllables is
// analysed once a pass, the longest first; the report counts the words whose
// analysis cut something (a counted cut of the analyser), overall and among
// the longest words (the 5% longest), and the largest tables a word filled.
// Goal: no word is cut. The dictionaries are loaded under a key base of this
// process's own and their segments are removed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench_dictionaries.h"
#include "idx/IDX_user.h"
#include "idx_tokenizer.h"
#include "idx_utf.h"
#include "ma_limits.h"
#include "ma_result.h"

namespace {

std::vector<std::vector<JO_CHAR>> g_words;  // longest first

bool LoadWords(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::set<std::u32string> seen;
    for (std::string line; std::getline(f, line);) {
        std::vector<UTF32> cp(line.size() + 1);
        int n = IDX_UTF8toUTF32(line.c_str(), cp.data(), int(cp.size()));
        for (int i = 0; i < n;) {
            int j = i;
            while (j < n && cp[size_t(j)] >= 0xAC00 && cp[size_t(j)] <= 0xD7A3) ++j;
            if (j > i && j - i <= kMaxWordChars) seen.insert(std::u32string(cp.begin() + i, cp.begin() + j));
            i = j > i ? j : i + 1;
        }
    }
    std::vector<std::u32string> words(seen.begin(), seen.end());
    std::stable_sort(words.begin(), words.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    for (const std::u32string& w : words) {
        std::vector<JO_CHAR> jo(w.size());
        for (size_t i = 0; i < w.size(); ++i) jo[i].j_code = ucs2_to_johab(w[i]);
        g_words.push_back(jo);
    }
    return !g_words.empty();
}

struct Report {
    size_t words = 0, longest = 0, min_long_len = 0;
    size_t hit[kLimCount] = {}, hit_long[kLimCount] = {};
    int max_analyses = 0, max_index = 0, max_len = 0;
};

void BM_Limits(benchmark::State& state, Report* rep) {
    if (g_words.empty()) {
        state.SkipWithError("QUARVEL_BENCH_CORPUS/ko.txt not found (scripts/bench-corpus.sh)");
        return;
    }
    static JO_INDEX_WORD out;
    size_t n_long = std::max<size_t>(1, g_words.size() / 20);
    for (auto _ : state) {
        *rep = Report{};
        rep->min_long_len = g_words[n_long - 1].size();
        for (size_t k = 0; k < g_words.size(); ++k) {
            std::vector<JO_CHAR> w = g_words[k];
            MaResetCuts();
            int r = GetIndexFromOneWord(w.data(), int(w.size()), &out, 1);
            ++rep->words;
            bool is_long = w.size() >= rep->min_long_len;
            rep->longest += is_long;
            for (int l = 0; l < kLimCount; ++l)
                if (MaCuts(MaLimit(l))) {
                    ++rep->hit[l];
                    if (is_long) ++rep->hit_long[l];
                }
            rep->max_analyses = std::max(rep->max_analyses, int(MorpResult_Index));
            if (r) rep->max_index = std::max(rep->max_index, int(out.nIndex));
            rep->max_len = std::max(rep->max_len, int(w.size()));
        }
    }
    state.counters["words"] = double(rep->words);
    size_t cut = 0;
    for (size_t h : rep->hit) cut += h;
    state.counters["cut"] = double(cut);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* dir = getenv("QUARVEL_BENCH_CORPUS");
    if (dir) LoadWords(std::string(dir) + "/ko.txt");
    int base = 0x3D000000 + (getpid() % 0x7FFF) * 0x200;
    setenv("QUARVEL_SHM_KEY_BASE", std::to_string(base).c_str(), 1);
    const std::string root = BenchInstallRoot();
    if (IDX_InitIDX(root.c_str()) != 0) {
        fprintf(stderr, "the dictionaries of %s/lib/q_dic cannot be loaded\n", root.c_str());
        return 1;
    }
    static Report rep;
    benchmark::RegisterBenchmark("AnalyserLimits/ko", BM_Limits, &rep)->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (rep.words) {
        printf(
            "Analyser limits over %zu distinct words (longest %d syllables; the %zu longest, %zu syllables or more):\n",
            rep.words, rep.max_len, rep.longest, rep.min_long_len);
        size_t cut = 0;
        for (int l = 0; l < kLimCount; ++l) {
            printf("  %-28s %6zu words cut, %6zu of the longest\n", MaLimitName(MaLimit(l)), rep.hit[l],
                   rep.hit_long[l]);
            cut += rep.hit[l];
        }
        printf("  largest tables filled: %d analyses of a word (room for %d), %d index words (room for 255)\n",
               rep.max_analyses, kMaxAnalyses, rep.max_index);
        printf("Goal: no word cut: %s\n", cut == 0 ? "met" : "NOT met");
    }
    IDX_CloseIDX();
    RemoveBenchDicSegments(base);
    return 0;
}
