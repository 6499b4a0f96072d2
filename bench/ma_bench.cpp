// INDEX_BY_MA throughput (the Korean morphological analyser behind it) on
// Korean text, with the shipped dictionaries of the build tree.
//
// Corpus: QUARVEL_BENCH_CORPUS names a directory holding ko.txt (made by
// scripts/bench-corpus.sh); without it the benchmark skips. The text is cut
// into section values of about 2 KB at line ends; bytes/s are value bytes
// through one request each. The dictionaries are loaded under a key base of
// this process's own and their segments are removed at the end.
//
// The analyser remembers the index words of the words it has seen until the
// dictionaries are loaded again; each iteration reloads them (untimed), so
// every pass meets the corpus's words as new, as indexing fresh text does.
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_dictionaries.h"
#include "idx/IDX_user.h"

namespace {

std::vector<std::vector<char>> g_values;
size_t g_bytes = 0;
std::string g_root;

bool LoadCorpus(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::string value, line;
    auto flush = [&] {
        if (value.empty()) return;
        g_bytes += value.size();
        g_values.emplace_back(value.begin(), value.end());
        g_values.back().push_back('\0');
        value.clear();
    };
    while (std::getline(f, line)) {
        value += line;
        value += '\n';
        if (value.size() >= 2048) flush();
    }
    flush();
    return !g_values.empty();
}

void BM_IndexByMA(benchmark::State& state, unsigned char req) {
    if (g_values.empty()) {
        state.SkipWithError("QUARVEL_BENCH_CORPUS/ko.txt not found (scripts/bench-corpus.sh)");
        return;
    }
    static POSTINFO* terms = IDX_AllocPostInfo(IDX_MAX_TERMS);
    STRUCT_OPTION_IDX opt{};
    std::vector<char> work;
    size_t bytes = 0, count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (IDX_InitIDX(g_root.c_str()) != 0) {
            state.SkipWithError("the dictionaries cannot be reloaded");
            break;
        }
        state.ResumeTiming();
        for (const std::vector<char>& v : g_values) {
            work = v;
            count += size_t(IDX_MainProc(req, work.data(), terms, 1, opt));
            bytes += v.size() - 1;
        }
    }
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["terms"] = benchmark::Counter(double(count), benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* dir = getenv("QUARVEL_BENCH_CORPUS");
    if (dir) LoadCorpus(std::string(dir) + "/ko.txt");
    int base = 0x3C000000 + (getpid() % 0x7FFF) * 0x200;
    setenv("QUARVEL_SHM_KEY_BASE", std::to_string(base).c_str(), 1);
    const std::string root = BenchInstallRoot();
    g_root = root;
    if (IDX_InitIDX(root.c_str()) != 0) {
        fprintf(stderr, "the dictionaries of %s/lib/q_dic cannot be loaded\n", root.c_str());
        return 1;
    }
    benchmark::RegisterBenchmark("INDEX_BY_MA/ko", BM_IndexByMA, static_cast<unsigned char>(106));
    benchmark::RegisterBenchmark("INDEX_BY_MIX_MA/ko", BM_IndexByMA, static_cast<unsigned char>(113));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    IDX_CloseIDX();
    RemoveBenchDicSegments(base);
    return 0;
}
