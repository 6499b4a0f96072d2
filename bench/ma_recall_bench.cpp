// Noun recall of INDEX_BY_MA against Lucene's Korean analyser (nori) on the
// Korean help pages, and the two throughputs of the same run.
//
// Run by scripts/bench-nori.sh, which runs nori first (bench/nori) and
// passes its output: QUARVEL_BENCH_CORPUS/ko.txt is the corpus (one value a
// line), QUARVEL_NORI_NOUNS the nouns nori found (one line per corpus line,
// tab-separated), QUARVEL_NORI_BPS nori's bytes per second. Without them the
// benchmark skips.
//
// Recall: of the nouns nori gives for a line (every occurrence counts), the
// share that INDEX_BY_MA also gives as an index word of that line (the
// surface forms appended after the index words do not count). The
// throughput is one pass over the lines with freshly loaded dictionaries, as
// indexing new text. Goals: recall at least 95%, INDEX_BY_MA at least 5
// times as fast as nori.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench_dictionaries.h"
#include "idx/IDX_user.h"

namespace {

std::vector<std::string> g_lines;
std::vector<std::vector<std::string>> g_nori;
std::string g_root;

std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> out;
    size_t a = 0;
    while (a <= s.size()) {
        size_t b = s.find('\t', a);
        if (b == std::string::npos) b = s.size();
        if (b > a) out.push_back(s.substr(a, b - a));
        a = b + 1;
    }
    return out;
}

bool Load(const std::string& corpus, const std::string& nouns) {
    std::ifstream c(corpus), n(nouns);
    if (!c || !n) return false;
    for (std::string l; std::getline(c, l);) g_lines.push_back(l);
    for (std::string l; std::getline(n, l);) g_nori.push_back(Split(l));
    return !g_lines.empty() && g_lines.size() == g_nori.size();
}

void BM_Recall(benchmark::State& state) {
    if (g_lines.empty()) {
        state.SkipWithError("run scripts/bench-nori.sh (QUARVEL_BENCH_CORPUS, QUARVEL_NORI_NOUNS)");
        return;
    }
    static POSTINFO* terms = IDX_AllocPostInfo(IDX_MAX_TERMS);
    STRUCT_OPTION_IDX opt{};
    std::string work;
    double seconds = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (IDX_InitIDX(g_root.c_str()) != 0) {
            state.SkipWithError("the dictionaries cannot be loaded");
            return;
        }
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        for (const std::string& l : g_lines) {
            work = l;
            benchmark::DoNotOptimize(IDX_MainProc(106, work.data(), terms, 1, opt));
            bytes += l.size() + 1;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // The index words of every line (untimed; the analyser remembers them).
    size_t found = 0, total = 0, inside = 0, inside_by_len[5] = {};
    std::map<std::string, int> missed;
    for (size_t i = 0; i < g_lines.size(); ++i) {
        work = g_lines[i];
        int n = IDX_MainProc(106, work.data(), terms, 1, opt);
        std::set<std::string> words;
        for (int k = 0; k < n; ++k)
            if (terms[k].psgNum != 7777) words.insert(std::string(terms[k].key, terms[k].keyLen));
        for (const std::string& noun : g_nori[i]) {
            ++total;
            if (words.count(noun)) {
                ++found;
                continue;
            }
            ++missed[noun];
            for (const std::string& w : words)
                if (w.size() > noun.size() && w.find(noun) != std::string::npos) {
                    ++inside;  // part of a compound that INDEX_BY_MA keeps whole
                    ++inside_by_len[std::min<size_t>(w.size() / 3, 4)];
                    break;
                }
        }
    }
    double recall = total ? 100.0 * double(found) / double(total) : 0;
    double ma_bps = double(bytes) / seconds;
    const char* nb = getenv("QUARVEL_NORI_BPS");
    double nori_bps = nb ? atof(nb) : 0;
    state.counters["recall%"] = recall;
    state.SetBytesProcessed(int64_t(bytes));
    std::vector<std::pair<int, std::string>> top;
    for (const auto& [w, c] : missed) top.emplace_back(c, w);
    std::sort(top.rbegin(), top.rend());
    printf("Noun recall: INDEX_BY_MA gives %zu of the %zu nouns nori finds: %.1f%% (goal 95%%: %s)\n", found, total,
           recall, recall >= 95.0 ? "met" : "NOT met");
    printf(
        "  %zu of the %zu missed lie inside a longer index word of the line (a compound kept whole): %zu in one of "
        "two syllables, %zu of three, %zu of four or more\n",
        inside, total - found, inside_by_len[2], inside_by_len[3], inside_by_len[4]);
    printf("  most missed:");
    for (size_t k = 0; k < top.size() && k < 20; ++k) printf(" %s(%d)", top[k].second.c_str(), top[k].first);
    printf("\n");
    if (nori_bps > 0) {
        double ratio = ma_bps / nori_bps;
        printf("Throughput: INDEX_BY_MA %.0f bytes/s, nori %.0f bytes/s: %.1fx (goal 5x: %s)\n", ma_bps, nori_bps,
               ratio, ratio >= 5.0 ? "met" : "NOT met");
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* dir = getenv("QUARVEL_BENCH_CORPUS");
    const char* nouns = getenv("QUARVEL_NORI_NOUNS");
    if (dir && nouns) Load(std::string(dir) + "/ko.txt", nouns);
    int base = 0x3E000000 + (getpid() % 0x7FFF) * 0x200;
    setenv("QUARVEL_SHM_KEY_BASE", std::to_string(base).c_str(), 1);
    g_root = BenchInstallRoot();
    benchmark::RegisterBenchmark("NounRecallVsNori/ko", BM_Recall)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    IDX_CloseIDX();
    RemoveBenchDicSegments(base);
    return 0;
}
