// The XML bulk load (the -b command of quarvel_dbadmin, without indexing)
// against SQLite inserting the same documents into a plain table.
//
// Documents: the Korean LibreOffice help pages (QUARVEL_BENCH_CORPUS/ko.txt,
// one paragraph a line; scripts/bench-corpus.sh) gathered into documents of
// 1 to 4 KB, written as one UTF-8 document-group file with an ID and a BODY
// section each. One table: ID (QSTRING, the primary key) and BODY (QSTRING,
// indexed by token; the load only stores). Timed: ProcessXMLBulkLoaderSchema
// over the file (the schema parse, reading, splitting, checking, storing
// every document and its key, closing the volume); making the volume is
// not. Against: a SQLite table (id TEXT PRIMARY KEY, body TEXT) filled with
// the same documents in one transaction, the close included. Counters: MB/s
// of the file, docs/s and vs_sqlite (our MB/s over SQLite's of the same
// run). Goal: at least half SQLite's rate.
//
// Load and index: the same documents loaded with -b and indexed with -x
// (ProcessXMLBulkLoaderSchema, then ProcessXMLBulkIndexSchema with a 500 MB
// budget; the dictionaries loaded from the build tree under a key base of
// this process), beside -l then -i (ProcessLoaderSchema, then
// ProcessIndexSchema) on the same documents as tagged text, and beside a
// SQLite FTS5 table (id UNINDEXED, body; unicode61) filled in one
// transaction, all three in the same run, each on a fresh volume or file.
// Counters: MB/s of the XML file through -b and -x, li_MB/s of the tagged
// file through -l and -i, fts5_MB/s of the bodies, and the time ratios
// vs_fts5 (FTS5's seconds over ours) and vs_li (-l with -i over ours).
// Goals: vs_fts5 >= 1, and -b with -x within 20% of -l with -i
// (vs_li >= 1/1.2).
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

#include "bench_dictionaries.h"
#include "load_bench_support.h"
#include "admin/index_commands.h"
#include "admin/load_commands.h"
#include "admin/schema_commands.h"
#include "admin/xml_bulk_commands.h"

namespace {

using namespace load_bench;

struct Documents {
    std::vector<std::string> bodies;
    std::string error;
};

// Paragraphs gathered until a document holds at least 1 KB (at most 4 KB,
// one over-long paragraph cut there).
Documents readDocuments() {
    Documents d;
    const char* dir = std::getenv("QUARVEL_BENCH_CORPUS");
    if (dir == nullptr || *dir == '\0') {
        d.error = "QUARVEL_BENCH_CORPUS not set (run scripts/bench-corpus.sh)";
        return d;
    }
    std::ifstream in(std::string(dir) + "/ko.txt", std::ios::binary);
    if (!in) {
        d.error = std::string("cannot read ") + dir + "/ko.txt";
        return d;
    }
    std::string line, body;
    while (std::getline(in, line)) {
        // The section scan takes '<' as a tag and "&" stays as it is.
        for (char& c : line)
            if (c == '<' || c == '>') c = ' ';
        if (line.empty()) continue;
        if (!body.empty()) body += ' ';
        body += line;
        if (body.size() >= 1024) {
            if (body.size() > 4096) body.resize(4096);
            d.bodies.push_back(body);
            body.clear();
        }
    }
    if (body.size() >= 1024) d.bodies.push_back(body);
    return d;
}

std::string groupFile(const Documents& d) {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf8\"?>\n<DOCGRP>\n";
    for (std::size_t i = 0; i < d.bodies.size(); ++i)
        text += "<DOCUMENT action=\"insert\" table=\"docs\">\n<ID>" + std::to_string(i + 1) + "</ID>\n<BODY>" +
                d.bodies[i] + "</BODY>\n</DOCUMENT>\n";
    return text + "</DOCGRP>\n";
}

void BM_XmlBulkLoadKoreanHelpPages(benchmark::State& state) {
    static const Documents docs = readDocuments();
    if (!docs.error.empty() || docs.bodies.empty()) {
        state.SkipWithError(docs.error.empty() ? "no documents" : docs.error.c_str());
        return;
    }
    const std::string text = groupFile(docs);
    auto schema_text = [](const std::string& vol, const std::string& data) {
        return "<?xml version=\"1.0\"?>\n<XMLBulkLoaderSchema database-name=\"bench\" volume-dir=\"" + vol +
               "\" quarvel-root=\"/\">\n<XMLBulkLoaderMap table=\"docs\" file=\"" + data +
               "\"/>\n</XMLBulkLoaderSchema>\n";
    };
    const double ratio = runLoads(state, "docs.xml", text, docs.bodies, schema_text, [](const std::string& schema) {
        std::string desc;
        return ProcessXMLBulkLoaderSchema(schema, true, desc);
    });
    if (ratio > 0)
        std::cout << "goal: -b at least half SQLite's rate (vs_sqlite >= 0.5): " << (ratio >= 0.5 ? "met" : "NOT met")
                  << std::endl;
}

BENCHMARK(BM_XmlBulkLoadKoreanHelpPages)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

const long kIndexBudget = 500 * 1000;  // units of 1,000 bytes

// The seconds of `run(schema path)` on a fresh volume with its files;
// negative when a step fails.
template <typename SchemaText, typename Run>
double timedOnFreshVolume(const std::string& data_name, const std::string& text, SchemaText schema_text, Run run) {
    ScratchDir dir;
    const std::string schema = prepareLoad(dir, data_name, text, schema_text);
    if (schema.empty()) return -1;
    Quiet quiet;
    const auto start = std::chrono::steady_clock::now();
    const int rc = run(schema);
    return rc == 0 ? seconds_since(start) : -1;
}

void BM_XmlBulkLoadAndIndexKoreanHelpPages(benchmark::State& state) {
    static const Documents docs = readDocuments();
    if (!docs.error.empty() || docs.bodies.empty()) {
        state.SkipWithError(docs.error.empty() ? "no documents" : docs.error.c_str());
        return;
    }
    const int base = 0x46000000 + (getpid() % 0x7FFF) * 0x200;
    setenv("QUARVEL_SHM_KEY_BASE", std::to_string(base).c_str(), 1);
    const std::string root = BenchInstallRoot();
    const std::string xml = groupFile(docs);
    std::string tagged;
    for (std::size_t i = 0; i < docs.bodies.size(); ++i)
        tagged += "@DOCUMENT\n#ID=" + std::to_string(i + 1) + "\n#BODY=" + docs.bodies[i] + "\n";
    std::size_t body_bytes = 0;
    for (const std::string& b : docs.bodies) body_bytes += b.size();

    double bx = 0, li = 0, fts5 = 0;
    for (auto _ : state) {
        const double b = timedOnFreshVolume(
            "docs.xml", xml,
            [&](const std::string& vol, const std::string& data) {
                return "<?xml version=\"1.0\"?>\n<XMLBulkLoaderSchema database-name=\"bench\" volume-dir=\"" + vol +
                       "\" quarvel-root=\"" + root + "\">\n<XMLBulkLoaderMap table=\"docs\" file=\"" + data +
                       "\"/>\n</XMLBulkLoaderSchema>\n";
            },
            [](const std::string& schema) {
                std::string desc;
                int rc = ProcessXMLBulkLoaderSchema(schema, true, desc);
                return rc != 0 ? rc : ProcessXMLBulkIndexSchema(schema, kIndexBudget, desc);
            });
        const double l = timedOnFreshVolume(
            "docs.txt", tagged,
            [&](const std::string& vol, const std::string& data) {
                return load_bench::docsLoaderSchema(vol, data, root);
            },
            [](const std::string& schema) {
                std::string desc;
                int rc = ProcessLoaderSchema(schema, true, desc);
                return rc != 0 ? rc : ProcessIndexSchema(schema, kIndexBudget, desc, 0);
            });
        if (b < 0 || l < 0) {
            RemoveBenchDicSegments(base);
            state.SkipWithError(b < 0 ? "-b/-x failed" : "-l/-i failed");
            return;
        }
        bx += b;
        li += l;
#ifdef LOAD_BENCH_SQLITE
        ScratchDir dir;
        fts5 += sqliteFts5Seconds(docs.bodies, dir.path);
#endif
    }
    RemoveBenchDicSegments(base);
    const double n = static_cast<double>(state.iterations());
    state.counters["docs"] = static_cast<double>(docs.bodies.size());
    state.counters["MB"] = static_cast<double>(xml.size()) / 1e6;
    state.counters["MB/s"] = static_cast<double>(xml.size()) / 1e6 * n / bx;
    state.counters["li_MB/s"] = static_cast<double>(tagged.size()) / 1e6 * n / li;
    state.counters["vs_li"] = li / bx;
    const double goal_li = 1 / 1.2;
    std::cout << "goal: -b with -x within 20% of -l with -i (vs_li >= " << goal_li
              << "): " << (li / bx >= goal_li ? "met" : "NOT met") << std::endl;
    if (fts5 > 0) {
        state.counters["fts5_MB/s"] = static_cast<double>(body_bytes) / 1e6 * n / fts5;
        state.counters["vs_fts5"] = fts5 / bx;
        std::cout << "goal: -b with -x at least FTS5's rate (vs_fts5 >= 1): " << (fts5 >= bx ? "met" : "NOT met")
                  << std::endl;
    }
}

BENCHMARK(BM_XmlBulkLoadAndIndexKoreanHelpPages)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
