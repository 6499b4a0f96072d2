// Online document writes through the data manager: append, update and
// delete of small keyed documents with a token-indexed body, in logging
// (transactional) and concurrent-store mode. Each run uses a fresh volume
// in its own temporary directory.
#include <benchmark/benchmark.h>
#include <ftw.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "dm/data_manager.h"
#include "schema/database_schema.h"

namespace {

const char* const kSchema =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DATABASESCHEMA>"
    "<CreateTableSchema name=\"s\" use-aux-db=\"no\"><PrimaryKey sections=\"ID\"/>"
    "<BasicSection name=\"ID\" data-type=\"QCHAR[16]\" index-type=\"INDEX_AS_IS\"/>"
    "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
    "</CreateTableSchema></DATABASESCHEMA>";

// Owns the directory and the data manager. A null dm is the sign that setup failed, and callers
// must test it before use.
struct BenchVolume {
    std::string dir;
    DataManager* dm = nullptr;

    explicit BenchVolume(bool logging) {
        char tmpl[] = "/tmp/dm_bench_XXXXXX";
        if (mkdtemp(tmpl) == nullptr) return;
        dir = tmpl;
        dm = new DataManager(dir, logging);
        Q_TABLE_SCHEMA schema;
        // The order matters, since || stops at the first non-zero code: the schema is parsed
        // before it is registered, and the database is opened before the table is made.
        if (ParseTableSchemaText(kSchema, schema) != 0 || dm->CreateDatabase("db") != 0 ||
            dm->OpenDatabase("db") != 0 || dm->CreateTableSchema("s", schema) != 0 ||
            dm->CreateTable("t", "s", "") != 0 || dm->OpenTable("t", true) != 0) {
            delete dm;
            dm = nullptr;
        }
    }
    ~BenchVolume() {
        // The data manager goes before its files are removed; deleting a null dm does nothing.
        delete dm;
        if (!dir.empty())
            nftw(
                dir.c_str(), [](const char* f, const struct stat*, int, struct FTW*) { return remove(f); }, 8,
                FTW_DEPTH | FTW_PHYS);
    }
};

// Draws from 16 words times 50 numbers, so at most 800 different words such as "river7". The
// callers seed rng with a constant, which repeats the same sequence from run to run.
std::string body(std::mt19937& rng, int words) {
    static const char* vocab[] = {"river", "stone", "light", "cloud", "field", "glass", "night", "paper",
                                  "smoke", "water", "metal", "earth", "flame", "grass", "storm", "voice"};
    std::string b;
    for (int i = 0; i < words; ++i) b += std::string(i ? " " : "") + vocab[rng() % 16] + std::to_string(rng() % 50);
    return b;
}

// The counter n makes every key new: K0, K1 and so on. Building the text is inside the timed loop.
void BM_OnlineAppend(benchmark::State& state) {
    BenchVolume v(state.range(0) != 0);
    if (v.dm == nullptr) {
        state.SkipWithError("volume");
        return;
    }
    std::mt19937 rng(1);
    long n = 0;
    for (auto _ : state) {
        std::vector<section_t> doc{section_t("ID", "K" + std::to_string(n++)), section_t("BODY", body(rng, 40))};
        q_rec_t did = 0;
        if (v.dm->OnlineAppendDocument(doc, did) != 0) state.SkipWithError("append");
    }
    state.SetItemsProcessed(n);
}

// Each pass appends a document, replaces its body and deletes it again, using the did that the
// append filled in. One item in the reported rate is this whole cycle, not a single write.
void BM_OnlineUpdateDelete(benchmark::State& state) {
    BenchVolume v(state.range(0) != 0);
    if (v.dm == nullptr) {
        state.SkipWithError("volume");
        return;
    }
    std::mt19937 rng(2);
    long n = 0;
    for (auto _ : state) {
        q_rec_t did = 0;
        v.dm->OnlineAppendDocument({section_t("ID", "K" + std::to_string(n++)), section_t("BODY", body(rng, 40))}, did);
        if (v.dm->OnlineUpdateDocument(did, {section_t("BODY", body(rng, 40))}) != 0 ||
            v.dm->OnlineDeleteDocument(did) != 0)
            state.SkipWithError("update/delete");
    }
    state.SetItemsProcessed(n);
}

}  // namespace

// Arg 1 is logging mode and 0 is concurrent-store. The fixed iteration count gives both modes the
// same number of documents, so the table grows to the same size in each.
BENCHMARK(BM_OnlineAppend)->Arg(1)->Arg(0)->Iterations(500);
BENCHMARK(BM_OnlineUpdateDelete)->Arg(1)->Arg(0)->Iterations(200);
BENCHMARK_MAIN();
