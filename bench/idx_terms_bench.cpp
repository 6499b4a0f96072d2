// Term extraction throughput of the indexer (INDEX_BY_TOKEN, INDEX_BY_CHAR)
// on English and Korean text, beside SQLite FTS5's unicode61 tokenizer on the
// same values when libsqlite3 is present (loaded at run time).
//
// Corpus: QUARVEL_BENCH_CORPUS names a directory holding en.txt and ko.txt
// (made by scripts/bench-corpus.sh); without it the benchmark skips.
// The text is cut into section values of about 2 KB at line ends; the
// reported bytes/s are value bytes through one request each.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "idx/IDX_user.h"

#if __has_include(<sqlite3.h>)
#include <sqlite3.h>
// Depends only on the header at build time; whether the library itself loads is checked
// separately, when Sqlite::Init runs.
#define IDX_BENCH_FTS5 1
#endif

namespace {

struct Corpus {
    std::vector<std::vector<char>> values;
    // Text bytes summed without the terminating NUL each value carries, so throughput counts text
    // only.
    size_t bytes = 0;
};

// Gives false for a file that can't be opened and for an empty one; main then registers nothing
// for that language.
bool LoadCorpus(const std::string& path, Corpus& c) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::string value, line;
    auto flush = [&] {
        if (value.empty()) return;
        c.bytes += value.size();
        c.values.emplace_back(value.begin(), value.end());
        // The indexer gets a bare pointer with no length, so the value needs a terminator. It is
        // added after the size is counted, and the FTS5 run takes it off again with size() - 1.
        c.values.back().push_back('\0');
        value.clear();
    };
    while (std::getline(f, line)) {
        value += line;
        // getline drops the newline, so it is put back to keep lines apart.
        value += '\n';
        // Lines are never split, so a value can pass the limit: 2000 bytes plus a 99-byte line and
        // its newline gives one value of 2100. Only the last value can be shorter than 2048.
        if (value.size() >= 2048) flush();
    }
    flush();
    return !c.values.empty();
}

// Allocated on the first call and shared by every indexer benchmark; each request is handed the
// same buffer.
POSTINFO* Terms() {
    static POSTINFO* t = IDX_AllocPostInfo(IDX_MAX_TERMS);
    return t;
}

void BM_Indexer(benchmark::State& state, const Corpus* c, unsigned char req) {
    STRUCT_OPTION_IDX opt{};
    POSTINFO* terms = Terms();
    std::vector<std::vector<char>> values = c->values;  // requests may edit values
    size_t n = 0;
    for (auto _ : state) {
        for (auto& v : values) n += IDX_MainProcN(req, v.data(), terms, IDX_MAX_TERMS, 1, opt);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c->bytes));
    // n runs over all iterations, hence the division by both counts: 60000 over 3 iterations of
    // 100 values gives 200.
    state.counters["terms/value"] = static_cast<double>(n) / static_cast<double>(state.iterations() * values.size());
}

#ifdef IDX_BENCH_FTS5
// The few SQLite entry points the comparison needs, resolved with dlopen so
// that the benchmark builds and runs without linking SQLite.
struct Sqlite {
    void* lib = nullptr;
    // decltype takes just the signature from the header and never evaluates the name, so no
    // link-time reference to SQLite arises.
    decltype(&sqlite3_open) open = nullptr;
    decltype(&sqlite3_prepare_v2) prepare = nullptr;
    decltype(&sqlite3_bind_pointer) bindPointer = nullptr;
    decltype(&sqlite3_step) step = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    decltype(&sqlite3_close) close = nullptr;
    sqlite3* db = nullptr;
    fts5_tokenizer tokenizer{};
    Fts5Tokenizer* tok = nullptr;

    // Any false return makes main leave out the FTS5 benchmarks while the indexer ones still run.
    bool Init() {
        lib = dlopen("libsqlite3.so.0", RTLD_NOW);
        if (!lib) return false;
        open = reinterpret_cast<decltype(open)>(dlsym(lib, "sqlite3_open"));
        prepare = reinterpret_cast<decltype(prepare)>(dlsym(lib, "sqlite3_prepare_v2"));
        bindPointer = reinterpret_cast<decltype(bindPointer)>(dlsym(lib, "sqlite3_bind_pointer"));
        step = reinterpret_cast<decltype(step)>(dlsym(lib, "sqlite3_step"));
        finalize = reinterpret_cast<decltype(finalize)>(dlsym(lib, "sqlite3_finalize"));
        close = reinterpret_cast<decltype(close)>(dlsym(lib, "sqlite3_close"));
        if (!open || !prepare || !bindPointer || !step || !finalize || !close) return false;
        if (open(":memory:", &db) != SQLITE_OK) return false;
        fts5_api* api = nullptr;
        sqlite3_stmt* st = nullptr;
        // FTS5 hands out its API through this SQL function, which writes to the pointer bound as
        // ?1. Preparing fails if the library was built without FTS5.
        if (prepare(db, "SELECT fts5(?1)", -1, &st, nullptr) != SQLITE_OK) return false;
        // The type string must match exactly, or FTS5 ignores the pointer and api stays null,
        // which is tested after the step.
        bindPointer(st, 1, &api, "fts5_api_ptr", nullptr);
        step(st);
        finalize(st);
        if (!api) return false;
        void* ud = nullptr;
        if (api->xFindTokenizer(api, "unicode61", &ud, &tokenizer) != SQLITE_OK) return false;
        // No arguments are passed, so unicode61 runs with its default options.
        return tokenizer.xCreate(ud, nullptr, 0, &tok) == SQLITE_OK;
    }
};

// xTokenize calls this once per token with the address of n as ctx; any result other than
// SQLITE_OK would stop the tokenizing early.
int CountToken(void* ctx, int, const char*, int, int, int) {
    ++*static_cast<size_t*>(ctx);
    return SQLITE_OK;
}

void BM_Fts5Unicode61(benchmark::State& state, const Corpus* c, Sqlite* s) {
    size_t n = 0;
    for (auto _ : state) {
        for (const auto& v : c->values)
            s->tokenizer.xTokenize(s->tok, &n, FTS5_TOKENIZE_DOCUMENT, v.data(), static_cast<int>(v.size() - 1),
                                   CountToken);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c->bytes));
    state.counters["terms/value"] = static_cast<double>(n) / static_cast<double>(state.iterations() * c->values.size());
}
#endif

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* dir = std::getenv("QUARVEL_BENCH_CORPUS");
    // The registered benchmarks keep pointers into this array, so its elements must stay in place
    // until the run ends.
    static Corpus corpora[2];
    const char* names[2] = {"en", "ko"};
    bool any = false;
    // Without the variable the loop body never runs, and the skip message below follows.
    for (int i = 0; dir && i < 2; ++i) {
        if (!LoadCorpus(std::string(dir) + "/" + names[i] + ".txt", corpora[i])) continue;
        any = true;
        std::string lang = names[i];
        benchmark::RegisterBenchmark(("IDX_BY_TOKEN/" + lang).c_str(), BM_Indexer, &corpora[i],
                                     static_cast<unsigned char>(IDX_REQ_BY_TOKEN));
        benchmark::RegisterBenchmark(("IDX_BY_CHAR/" + lang).c_str(), BM_Indexer, &corpora[i],
                                     static_cast<unsigned char>(IDX_REQ_BY_CHAR));
#ifdef IDX_BENCH_FTS5
        // Both statics are set up once, on the first language that loads, and the second language
        // reuses the same tokenizer and result.
        static Sqlite sqlite;
        static bool sqliteOk = sqlite.Init();
        if (sqliteOk)
            benchmark::RegisterBenchmark(("FTS5_unicode61/" + lang).c_str(), BM_Fts5Unicode61, &corpora[i], &sqlite);
#endif
    }
    if (!any) {
        std::fprintf(stderr,
                     "idx_terms_bench: set QUARVEL_BENCH_CORPUS to the directory made by "
                     "scripts/bench-corpus.sh; skipped\n");
        // A missing corpus counts as a skip, not a failure, so the exit status is 0.
        return 0;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
