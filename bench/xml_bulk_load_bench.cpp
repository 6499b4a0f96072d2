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
Documents readDocuments()
{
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


std::string groupFile(const Documents& d)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf8\"?>\n<DOCGRP>\n";
    for (std::size_t i = 0; i < d.bodies.size(); ++i)
        text += "<DOCUMENT action=\"insert\" table=\"docs\">\n<ID>" + std::to_string(i + 1) + "</ID>\n<BODY>" +
                d.bodies[i] + "</BODY>\n</DOCUMENT>\n";
    return text + "</DOCGRP>\n";
}



void BM_XmlBulkLoadKoreanHelpPages(benchmark::State& state)
{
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

}  // namespace

BENCHMARK_MAIN();
