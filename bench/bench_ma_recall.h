// Noun recall of INDEX_BY_MA against Lucene's Korean analyser (nori) on the
// Korean help pages, and the throughput of the same run, shared by the
// recall and precision benchmarks. Header-only; the dictionaries are loaded
// from the installation root for each timed pass. Not thread-safe (the
// indexer's term array is process-wide).
//
// Inputs (scripts/bench-nori.sh sets them): QUARVEL_BENCH_CORPUS/ko.txt the
// corpus (one value a line), QUARVEL_NORI_NOUNS the nouns nori found (one
// line per corpus line, tab-separated), QUARVEL_NORI_BPS nori's bytes per
// second.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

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

struct MaRecallCorpus {
    std::vector<std::string> lines;
    std::vector<std::vector<std::string>> nori;  // empty without nori's side
};

inline std::vector<std::string> SplitTabs(const std::string& s) {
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

// The corpus lines, and nori's nouns when QUARVEL_NORI_NOUNS names them and
// they match the lines one for one.
inline MaRecallCorpus LoadMaRecallCorpus() {
    MaRecallCorpus c;
    const char* dir = getenv("QUARVEL_BENCH_CORPUS");
    if (!dir) return c;
    std::ifstream in(std::string(dir) + "/ko.txt");
    for (std::string l; std::getline(in, l);) c.lines.push_back(l);
    if (const char* nouns = getenv("QUARVEL_NORI_NOUNS")) {
        std::ifstream n(nouns);
        for (std::string l; std::getline(n, l);) c.nori.push_back(SplitTabs(l));
        if (c.nori.size() != c.lines.size()) c.nori.clear();
    }
    return c;
}

// One timed pass per iteration over the lines with freshly loaded
// dictionaries (as indexing new text), then the recall, untimed. Prints the
// recall, the compound-aware recall (a noun found inside a longer index word
// of the line counts) and the throughput beside nori's; false when the
// dictionaries cannot be loaded.
inline bool RunMaRecall(benchmark::State& state, const MaRecallCorpus& c, const std::string& root) {
    static POSTINFO* terms = IDX_AllocPostInfo(IDX_MAX_TERMS);
    STRUCT_OPTION_IDX opt{};
    std::string work;
    double seconds = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (IDX_InitIDX(root.c_str()) != 0) {
            state.SkipWithError("the dictionaries cannot be loaded");
            return false;
        }
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        for (const std::string& l : c.lines) {
            work = l;
            benchmark::DoNotOptimize(IDX_MainProc(106, work.data(), terms, 1, opt));
            bytes += l.size() + 1;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.SetBytesProcessed(int64_t(bytes));
    if (c.nori.empty()) return true;
    size_t found = 0, total = 0, inside = 0, inside_by_len[5] = {};
    std::map<std::string, int> missed, outside;  // outside: not inside a longer index word either
    for (size_t i = 0; i < c.lines.size(); ++i) {
        work = c.lines[i];
        int n = IDX_MainProc(106, work.data(), terms, 1, opt);
        std::set<std::string> words;
        for (int k = 0; k < n; ++k)
            if (terms[k].psgNum != 7777) words.insert(std::string(terms[k].key, terms[k].keyLen));
        for (const std::string& noun : c.nori[i]) {
            ++total;
            if (words.count(noun)) {
                ++found;
                continue;
            }
            ++missed[noun];
            bool in = false;
            for (const std::string& w : words)
                if (w.size() > noun.size() && w.find(noun) != std::string::npos) {
                    ++inside;  // part of a compound that INDEX_BY_MA keeps whole
                    ++inside_by_len[std::min<size_t>(w.size() / 3, 4)];
                    in = true;
                    break;
                }
            if (!in) ++outside[noun];
        }
    }
    const double recall = total ? 100.0 * double(found) / double(total) : 0;
    const double aware = total ? 100.0 * double(found + inside) / double(total) : 0;
    state.counters["recall%"] = recall;
    state.counters["compound_recall%"] = aware;
    std::vector<std::pair<int, std::string>> top;
    for (const auto& [w, k] : missed) top.emplace_back(k, w);
    std::sort(top.rbegin(), top.rend());
    printf("Noun recall: INDEX_BY_MA gives %zu of the %zu nouns nori finds: %.1f%% (goal 95%%: %s)\n", found, total,
           recall, recall >= 95.0 ? "met" : "NOT met");
    printf(
        "  %zu of the %zu missed lie inside a longer index word of the line (a compound kept whole): %zu in one of "
        "two syllables, %zu of three, %zu of four or more\n",
        inside, total - found, inside_by_len[2], inside_by_len[3], inside_by_len[4]);
    printf("  compound-aware recall: %.2f%% (goal 99%%: %s)\n", aware, aware >= 99.0 ? "met" : "NOT met");
    printf("  most missed:");
    for (size_t k = 0; k < top.size() && k < 20; ++k) printf(" %s(%d)", top[k].second.c_str(), top[k].first);
    printf("\n");
    top.clear();
    for (const auto& [w, k] : outside) top.emplace_back(k, w);
    std::sort(top.rbegin(), top.rend());
    printf("  most missed outside a longer index word:");
    for (size_t k = 0; k < top.size() && k < 30; ++k) printf(" %s(%d)", top[k].second.c_str(), top[k].first);
    printf("\n");
    const char* nb = getenv("QUARVEL_NORI_BPS");
    const double nori_bps = nb ? atof(nb) : 0;
    if (nori_bps > 0 && seconds > 0) {
        const double ratio = double(bytes) / seconds / nori_bps;
        printf("Throughput: INDEX_BY_MA %.0f bytes/s, nori %.0f bytes/s: %.1fx (goal 5x: %s)\n",
               double(bytes) / seconds, nori_bps, ratio, ratio >= 5.0 ? "met" : "NOT met");
    }
    return true;
}

// The corpus, the dictionaries' root and the shared-memory key base of a
// benchmark process over the corpus (set by RunMaCorpusBench).
struct MaBenchSetting {
    MaRecallCorpus corpus;
    std::string root;
};
inline MaBenchSetting& TheMaBench() {
    static MaBenchSetting s;
    return s;
}

// main() of a benchmark over the corpus: one run of `fn` under `name` with
// the dictionaries loaded under a key base of its own, removed at the end.
inline int RunMaCorpusBench(int argc, char** argv, const char* name, void (*fn)(benchmark::State&)) {
    benchmark::Initialize(&argc, argv);
    TheMaBench().corpus = LoadMaRecallCorpus();
    const int base = 0x3E000000 + (getpid() % 0x7FFF) * 0x200;
    setenv("QUARVEL_SHM_KEY_BASE", std::to_string(base).c_str(), 1);
    TheMaBench().root = BenchInstallRoot();
    benchmark::RegisterBenchmark(name, fn)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    IDX_CloseIDX();
    RemoveBenchDicSegments(base);
    return 0;
}
