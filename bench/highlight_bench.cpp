// Highlighting of retrieved documents against SQLite FTS5's highlight().
//
// Ten documents of about 5 KB each (Korean help pages) and a three-term
// query. Our side tags every hit of the three terms in each document with
// Highlight::highlightByTag, under the byte matching of INDEX_BY_TOKEN and
// under the character matching of INDEX_BY_MIX_CHAR. FTS5's side answers
// `SELECT highlight(t, 0, '<b>', '</b>') FROM t WHERE t MATCH 'a OR b OR c'`
// over an in-memory FTS5 table (unicode61 tokenizer) holding the same ten
// documents, each of which holds all three terms. Timed: the highlighting
// of the ten documents (for FTS5 the whole statement, as a user would run
// it); loading the table is not. Counter: docs/s. The summary gives our
// rates over FTS5's; the goal is the byte matching at least as fast as
// FTS5 (ratio >= 1).
//
// Corpus: QUARVEL_BENCH_CORPUS names a directory holding ko.txt (one
// paragraph a line; scripts/bench-corpus.sh). Without it the benchmarks
// skip.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "query/Highlight.h"

namespace {

constexpr std::size_t kDocBytes = 5000;
constexpr std::size_t kDocs = 10;
constexpr std::size_t kScanBytes = 4u << 20;

struct Sample {
    std::vector<std::string> docs;
    std::vector<std::string> terms;
    std::string error;
};

bool hangul_word(const std::string& w) {
    if (w.size() < 6) return false;
    for (unsigned char c : w)
        if (c < 0x80) return false;
    return true;
}

// Documents of whole lines, each at least kDocBytes; the terms are three
// frequent Hangul words (ranks 5, 10 and 20 of the scanned text), and the
// documents the first ten that hold all three.
Sample load() {
    Sample s;
    const char* dir = std::getenv("QUARVEL_BENCH_CORPUS");
    if (dir == nullptr || *dir == '\0') {
        s.error = "QUARVEL_BENCH_CORPUS not set (run scripts/bench-corpus.sh)";
        return s;
    }
    std::ifstream in(std::string(dir) + "/ko.txt", std::ios::binary);
    if (!in) {
        s.error = std::string("cannot read ") + dir + "/ko.txt";
        return s;
    }
    std::vector<std::string> docs;
    std::map<std::string, std::size_t> freq;
    std::string doc, line;
    std::size_t read = 0;
    while (read < kScanBytes && std::getline(in, line)) {
        read += line.size() + 1;
        std::istringstream words(line);
        for (std::string w; words >> w;)
            if (hangul_word(w)) ++freq[w];
        doc += line;
        doc += '\n';
        if (doc.size() >= kDocBytes) {
            docs.push_back(std::move(doc));
            doc.clear();
        }
    }
    std::vector<std::pair<std::size_t, std::string>> ranked;
    for (const auto& [w, n] : freq) ranked.emplace_back(n, w);
    std::sort(ranked.rbegin(), ranked.rend());
    if (ranked.size() < 20) {
        s.error = "corpus too small";
        return s;
    }
    s.terms = {ranked[4].second, ranked[9].second, ranked[19].second};
    for (const std::string& d : docs) {
        if (std::all_of(s.terms.begin(), s.terms.end(),
                        [&](const std::string& t) { return d.find(t) != std::string::npos; }))
            s.docs.push_back(d);
        if (s.docs.size() == kDocs) break;
    }
    if (s.docs.size() < kDocs) s.error = "fewer than ten documents hold the three terms";
    return s;
}

const Sample& sample() {
    static const Sample s = load();
    return s;
}

double g_fts5 = 0, g_token = 0, g_mixed = 0;

void BM_Fts5Highlight(benchmark::State& state) {
    const Sample& s = sample();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    char* err = nullptr;
    if (sqlite3_exec(db, "CREATE VIRTUAL TABLE t USING fts5(body, tokenize='unicode61')", nullptr, nullptr, &err) !=
        SQLITE_OK) {
        state.SkipWithError(err != nullptr ? err : "fts5");
        sqlite3_free(err);
        sqlite3_close(db);
        return;
    }
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(body) VALUES (?1)", -1, &ins, nullptr);
    for (const std::string& d : s.docs) {
        sqlite3_bind_text(ins, 1, d.data(), static_cast<int>(d.size()), SQLITE_STATIC);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    const std::string match = "\"" + s.terms[0] + "\" OR \"" + s.terms[1] + "\" OR \"" + s.terms[2] + "\"";
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT highlight(t, 0, '<b>', '</b>') FROM t WHERE t MATCH ?1", -1, &q, nullptr);
    std::size_t rows = 0;
    for (auto _ : state) {
        sqlite3_bind_text(q, 1, match.data(), static_cast<int>(match.size()), SQLITE_STATIC);
        while (sqlite3_step(q) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(q, 0));
            ++rows;
        }
        sqlite3_reset(q);
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    state.counters["docs/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
    state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}

void BM_Highlight(benchmark::State& state) {
    const Sample& s = sample();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const bool mixed = state.range(0) != 0;
    Highlight h;
    std::size_t docs = 0;
    for (auto _ : state) {
        for (const std::string& d : s.docs) {
            h.setIndexType(mixed ? "INDEX_BY_MIX_CHAR" : "INDEX_BY_TOKEN", false, false);
            std::string tagged = h.highlightByTag(d, HL_PLAIN_TYPE, s.terms, "<b>", "</b>");
            benchmark::DoNotOptimize(tagged.data());
            ++docs;
        }
    }
    state.counters["docs/s"] = benchmark::Counter(static_cast<double>(docs), benchmark::Counter::kIsRate);
}

// Reads the docs/s of each run as the reporter hands it over.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto it = r.counters.find("docs/s");
            if (it == r.counters.end() || r.error_occurred) continue;
            const std::string name = r.benchmark_name();
            double& slot = name.find("Fts5") != std::string::npos      ? g_fts5
                           : name.find("mixed:1") != std::string::npos ? g_mixed
                                                                       : g_token;
            slot = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK(BM_Fts5Highlight)->MinTime(0.3)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Highlight)->ArgName("mixed")->Arg(0)->Arg(1)->MinTime(0.3)->UseRealTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const Sample& s = sample();
    if (!s.error.empty()) return 0;
    std::printf("\n%zu documents of about %zu bytes, terms: %s %s %s\n", s.docs.size(), kDocBytes, s.terms[0].c_str(),
                s.terms[1].c_str(), s.terms[2].c_str());
    if (g_fts5 > 0) {
        std::printf("FTS5 highlight()              %12.0f docs/s\n", g_fts5);
        std::printf("byte matching (INDEX_BY_TOKEN) %11.0f docs/s = %.2f x FTS5 (goal >= 1.00: %s)\n", g_token,
                    g_token / g_fts5, g_token >= g_fts5 ? "met" : "NOT met");
        std::printf("character matching (MIX_CHAR) %12.0f docs/s = %.2f x FTS5\n", g_mixed, g_mixed / g_fts5);
    }
    return 0;
}
