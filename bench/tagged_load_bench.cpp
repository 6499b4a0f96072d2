// The tagged-text bulk load (the -l command of quarvel_dbadmin, without
// indexing) against SQLite inserting the same documents into a plain table.
//
// One table: ID (QSTRING, the primary key) and BODY (QSTRING, indexed by
// token, but a bulk load only stores). Each corpus line is one document,
// written as "@DOCUMENT\n#ID=<n>\n#BODY=<line>\n" into one data file. Timed:
// ProcessLoaderSchema over that file (parse of the loader schema, reading,
// splitting, checking, storing every document and its key, closing the
// volume); making the volume and the table is not. Against: a SQLite table
// (id TEXT PRIMARY KEY, body TEXT) filled with the same documents in one
// transaction, the close included. Counters: MB/s of the data file, docs/s,
// and vs_sqlite (our MB/s over SQLite's of the same run).
//
// Corpora: QUARVEL_BENCH_CORPUS names a directory with ko.txt (the Korean
// LibreOffice help pages, one paragraph a line; scripts/bench-corpus.sh)
// and en-large.txt (the 60 MB English corpus, one document a line;
// scripts/bench-corpus-en.sh). A missing corpus skips its benchmark.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "load_bench_support.h"
#include "admin/load_commands.h"
#include "admin/schema_commands.h"

namespace {

using namespace load_bench;

struct Corpus {
    std::vector<std::string> lines;
    std::size_t bytes = 0;
    std::string error;
};

Corpus readCorpus(const std::string& name) {
    Corpus c;
    const char* dir = std::getenv("QUARVEL_BENCH_CORPUS");
    if (dir == nullptr || *dir == '\0') {
        c.error = "QUARVEL_BENCH_CORPUS not set (run scripts/bench-corpus.sh and bench-corpus-en.sh)";
        return c;
    }
    std::ifstream in(std::string(dir) + "/" + name, std::ios::binary);
    if (!in) {
        c.error = std::string("cannot read ") + dir + "/" + name;
        return c;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        c.bytes += line.size();
        c.lines.push_back(line);
    }
    return c;
}

std::string dataFile(const Corpus& c, std::size_t& bytes) {
    std::string text;
    for (std::size_t i = 0; i < c.lines.size(); ++i)
        text += "@DOCUMENT\n#ID=" + std::to_string(i + 1) + "\n#BODY=" + c.lines[i] + "\n";
    bytes = text.size();
    return text;
}

void loadCorpus(benchmark::State& state, const char* corpus_name) {
    static std::vector<std::pair<std::string, Corpus>> cache;
    const Corpus* found = nullptr;
    for (const auto& [n, c] : cache)
        if (n == corpus_name) found = &c;
    if (found == nullptr) {
        cache.emplace_back(corpus_name, readCorpus(corpus_name));
        found = &cache.back().second;
    }
    const Corpus& corpus = *found;
    if (!corpus.error.empty() || corpus.lines.empty()) {
        state.SkipWithError(corpus.error.empty() ? "empty corpus" : corpus.error.c_str());
        return;
    }
    std::size_t bytes = 0;
    const std::string text = dataFile(corpus, bytes);
    auto schema_text = [](const std::string& vol, const std::string& data) {
        return "<?xml version=\"1.0\"?>\n<LoaderSchema database-name=\"bench\" volume-dir=\"" + vol +
               "\" quarvel-root=\"/\">\n<DocStructure name=\"d\" border-string=\"@DOCUMENT\">"
               "<Tag name=\"#ID=\" mapping-section=\"ID\"/><Tag name=\"#BODY=\" mapping-section=\"BODY\"/>"
               "</DocStructure>\n<LoaderMap table=\"docs\" doc-structure=\"d\" file=\"" +
               data + "\" encoding=\"UTF-8\"/>\n</LoaderSchema>\n";
    };
    runLoads(state, "docs.txt", text, corpus.lines, schema_text, [](const std::string& schema) {
        std::string desc;
        return ProcessLoaderSchema(schema, true, desc);
    });
}

void BM_LoadKoreanHelpPages(benchmark::State& state) { loadCorpus(state, "ko.txt"); }
void BM_LoadEnglishCorpus(benchmark::State& state) { loadCorpus(state, "en-large.txt"); }

BENCHMARK(BM_LoadKoreanHelpPages)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadEnglishCorpus)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
