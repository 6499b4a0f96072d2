// What the load benchmarks share: a scratch directory removed with its
// contents, the console silenced while a command runs, whole-file writes
// and a stopwatch reading. One benchmark thread uses them.
#pragma once

#include <benchmark/benchmark.h>
#include <ftw.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#ifdef LOAD_BENCH_SQLITE
#include "sqlite_docs.h"
#endif

#include "admin/schema_commands.h"

namespace load_bench {

inline int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

struct ScratchDir {
    std::string path;
    ScratchDir() {
        char tmpl[] = "/tmp/quarvel_load_bench_XXXXXX";
        if (mkdtemp(tmpl) != nullptr) path = tmpl;
    }
    ~ScratchDir() {
        if (!path.empty()) nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};

// The console output of the commands goes nowhere while they run.
struct Quiet {
    std::ostringstream sink;
    std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
    ~Quiet() { std::cout.rdbuf(old); }
};

inline void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

inline double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The schema command text of a volume with the database "bench" and its
// table "docs": ID (QSTRING, the primary key) and BODY (QSTRING, indexed
// by token).
inline std::string docsVolumeSchema(const std::string& vol) {
    return "<DatabaseSchema><CreateDatabase database-name=\"bench\" volume-dir=\"" + vol +
           "\"/>"
           "<CreateTableSchema name=\"doc\"><PrimaryKey sections=\"ID\"/>"
           "<BasicSection name=\"ID\" data-type=\"QSTRING\" index-type=\"INDEX_AS_IS\"/>"
           "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
           "</CreateTableSchema><CreateTable table-name=\"docs\" with-schema=\"doc\"/></DatabaseSchema>";
}

// The loader schema that reads the tagged-text file `data` ("@DOCUMENT"
// borders, "#ID=" and "#BODY=" tags, UTF-8) into table "docs" of database
// "bench" on volume `vol`, with the installation root `root`.
inline std::string docsLoaderSchema(const std::string& vol, const std::string& data, const std::string& root) {
    return "<?xml version=\"1.0\"?>\n<LoaderSchema database-name=\"bench\" volume-dir=\"" + vol +
           "\" quarvel-root=\"" + root +
           "\">\n<DocStructure name=\"d\" border-string=\"@DOCUMENT\">"
           "<Tag name=\"#ID=\" mapping-section=\"ID\"/><Tag name=\"#BODY=\" mapping-section=\"BODY\"/>"
           "</DocStructure>\n<LoaderMap table=\"docs\" doc-structure=\"d\" file=\"" +
           data + "\" encoding=\"UTF-8\"/>\n</LoaderSchema>\n";
}

#ifdef LOAD_BENCH_SQLITE
// A plain table (id TEXT PRIMARY KEY, body TEXT).
inline double sqlitePlainSeconds(const std::vector<std::string>& bodies, const std::string& dir) {
    return bench_sqlite::fillDocsSeconds(bodies, dir + "/plain.db", "CREATE TABLE docs(id TEXT PRIMARY KEY, body TEXT)");
}

// A full-text table: fts5(id UNINDEXED, body) with the unicode61 tokenizer.
inline double sqliteFts5Seconds(const std::vector<std::string>& bodies, const std::string& dir) {
    return bench_sqlite::fillDocsSeconds(bodies, dir + "/fts5.db",
                                         "CREATE VIRTUAL TABLE docs USING fts5(id UNINDEXED, body, tokenize='unicode61')");
}
#endif

// A fresh volume (docsVolumeSchema) in `dir`, the data file `data_name`
// holding `text` and the schema file `schema_text(vol, data path)`: the
// schema's path, or empty when the volume cannot be made.
template <typename SchemaText>
std::string prepareLoad(const ScratchDir& dir, const std::string& data_name, const std::string& text,
                        SchemaText schema_text) {
    const std::string vol = dir.path + "/vol";
    const std::string data = dir.path + "/" + data_name;
    write(data, text);
    const std::string schema = dir.path + "/load.xml";
    write(schema, schema_text(vol, data));
    Quiet quiet;
    return ProcessDatabaseSchemaBuffer(docsVolumeSchema(vol)) == 0 ? schema : std::string();
}

// The iterations of a load benchmark: each makes a fresh volume with its
// files (prepareLoad) and times `load(schema path)`,
// which gives 0 on success; SQLite's time for `bodies` is taken beside when
// it is built in. Sets the counters docs, MB, MB/s, docs/s and, with
// SQLite, sqlite_MB/s and vs_sqlite (our rate over SQLite's), which it
// returns (0 without SQLite or after a failure, which skips the benchmark).
template <typename SchemaText, typename Load>
double runLoads(benchmark::State& state, const std::string& data_name, const std::string& text,
                const std::vector<std::string>& bodies, SchemaText schema_text, Load load) {
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ScratchDir dir;
        const std::string schema = prepareLoad(dir, data_name, text, schema_text);
        if (schema.empty()) {
            state.SkipWithError("volume not created");
            return 0;
        }
        int rc = 0;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        {
            Quiet quiet;
            rc = load(schema);
        }
        ours += seconds_since(start);
        state.PauseTiming();
        if (rc != 0) {
            state.SkipWithError("load failed");
            return 0;
        }
#ifdef LOAD_BENCH_SQLITE
        theirs += sqlitePlainSeconds(bodies, dir.path);
#endif
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    const double mb = static_cast<double>(text.size()) / 1e6;
    state.counters["docs"] = static_cast<double>(bodies.size());
    state.counters["MB"] = mb;
    state.counters["MB/s"] = mb * n / ours;
    state.counters["docs/s"] = static_cast<double>(bodies.size()) * n / ours;
    if (theirs <= 0) return 0;
    state.counters["sqlite_MB/s"] = mb * n / theirs;
    state.counters["vs_sqlite"] = theirs / ours;
    return theirs / ours;
}

}  // namespace load_bench
