// The evaluation's reads per query type, in process, for profiling and for
// old/new comparisons: the vector-boolean model (a top-10) and the Boolean
// model (a count) over English queries, term, AND, OR, phrase (/W1), NEAR
// (/N5) and a four-letter prefix, 20 of each drawn from the corpus; with
// QUARVEL_READS_KO the Korean help pages (ko.txt) in an INDEX_BY_MA section,
// Hangul query words analysed, through the engine core only.
//
// QUARVEL_BENCH_CORPUS names the directory of en-large.txt
// (QUARVEL_BENCH_DOCS caps the documents); QUARVEL_READS_VOLUME a directory
// that keeps the volume between runs (built there when it holds none).
// Arguments: the type to run ("all" or one name), the rounds. Prints each
// type's median milliseconds of both models; under callgrind
// (--instr-atstart=no) only the queries are counted, after a first round
// that warms the caches when there are more rounds than one;
// QUARVEL_READS_MODEL (0 or 2) counts one model's queries only;
// QUARVEL_READS_SEGMENT cuts a new volume's posting lists into links of
// that many documents.
#include <valgrind/callgrind.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_corpus.h"
#include "bench_dictionaries.h"
#include "bench_query_nodes.h"
#include "bench_volume.h"
#include "stores/set_m.h"
#include "idx/IDX_user.h"
#include "varivuz/Boolean.h"
#include "varivuz/Redo.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/VectorBoolean.h"
#include "varivuz/engine_state.h"

namespace {

const char* const kNames[TYPES] = {"term", "and", "or", "phrase", "near", "prefix"};

// The query text a client sends for the type.
std::string text(int type, const std::vector<std::string>& w) {
    switch (type) {
        case SINGLE: return "B:" + w[0];
        case AND2: return "B:" + w[0] + " AND B:" + w[1];
        case OR2: return "B:" + w[0] + " OR B:" + w[1];
        case PHRASE: return "B:" + w[0] + " /W1 B:" + w[1];
        case NEAR5: return "B:" + w[0] + " /N5 B:" + w[1];
        default: return "B:" + w[0] + "*";
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "all";
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const char* keep = std::getenv("QUARVEL_READS_VOLUME");
    std::vector<std::string> docs;
    // Korean: the help pages (ko.txt), section B INDEX_BY_MA, query words
    // of Hangul (two syllables for a prefix), analysed (expansion 1).
    const bool korean = std::getenv("QUARVEL_READS_KO") != nullptr;
    const int expansion = korean ? 1 : 0;
    if (korean) {
        if (!std::getenv("QUARVEL_SHM_KEY_BASE"))
            setenv("QUARVEL_SHM_KEY_BASE", std::to_string(0x5A000000 + (getpid() % 0x7FFF) * 0x200).c_str(), 1);
        if (IDX_InitIDX(BenchInstallRoot().c_str()) != 0) return 1;
    }
    const auto split = [korean](const std::string& d) {
        if (!korean) return words(d);
        std::vector<std::string> out;
        std::string w;
        for (char c : d + " ") {
            if (static_cast<unsigned char>(c) >= 0x80) {
                w += c;
            } else {
                if (w.size() >= 6) out.push_back(w);
                w.clear();
            }
        }
        return out;
    };
    if (!keep || !(korean ? LoadCorpusLines("ko.txt", 250000, 1, docs) : LoadEnglishCorpus(docs))) {
        std::printf("engine_reads_driver: set QUARVEL_BENCH_CORPUS and QUARVEL_READS_VOLUME; skipped\n");
        return 0;
    }
    std::unique_ptr<DataManager> dm;
    struct stat st;
    const bool built = stat((std::string(keep) + "/data").c_str(), &st) == 0;
    if (built) {
        dm = std::make_unique<DataManager>(keep, false);
        if (dm->OpenDatabase("db") != 0) return 1;
    } else if (BuildBenchVolume(keep, korean ? "INDEX_BY_MA" : "INDEX_BY_TOKEN", docs, dm,
                                std::getenv("QUARVEL_READS_SEGMENT")
                                    ? "use-aux-db=\"yes\" segment-size=\"" +
                                          std::string(std::getenv("QUARVEL_READS_SEGMENT")) + "\""
                                    : "use-aux-db=\"no\"") != 0) {
        std::fprintf(stderr, "volume build failed\n");
        return 1;
    }
    VadeZuvido reg(*dm->rm);
    tablesInfo = &reg;
    rm = dm->rm;
    // A new set store for every round of every type, removed at its end: no
    // set stored before answers a query.
    const std::string setDir = std::string(keep) + "/sets-" + std::to_string(getpid());
    std::unique_ptr<set_m> sets;
    const auto dropSets = [&] {
        sm = nullptr;
        if (sets) sets->CloseSetDB();
        sets.reset();
        nftw(
            setDir.c_str(), [](const char* path, const struct stat*, int, FTW*) { return remove(path); }, 16,
            FTW_DEPTH | FTW_PHYS);
    };
    const auto newSets = [&] {
        dropSets();
        mkdir(setDir.c_str(), 0700);
        sets = std::make_unique<set_m>("db", setDir, 0, false);
        if (sets->CreateSetDB() != 0 || sets->OpenSetDB() != 0) return false;
        sm = sets.get();
        return true;
    };
    // Through the engine core as a worker runs a RETRIEVE: parse, evaluate,
    // keep the best hits, store the set.
    const bool core = std::getenv("QUARVEL_READS_CORE") != nullptr;
    // QUARVEL_READS_MODEL=0 or 2: callgrind counts that model's queries only.
    const int countedModel = std::getenv("QUARVEL_READS_MODEL") ? std::atoi(std::getenv("QUARVEL_READS_MODEL")) : -1;

    const std::vector<std::string> mid = MidFrequencyWords(docs, split, korean ? 6 : 4);
    std::mt19937 rng(20261219);
    auto any = [&](const std::vector<std::string>& v) {
        return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)];
    };
    std::uniform_int_distribution<std::size_t> docPick(0, docs.size() - 1);
    std::vector<std::vector<std::string>> queries[TYPES];
    for (int i = 0; i < 20; ++i) {
        queries[SINGLE].push_back({any(mid)});
        queries[AND2].push_back({any(mid), any(mid)});
        queries[OR2].push_back({any(mid), any(mid)});
        queries[PREFIX].push_back({any(mid).substr(0, korean ? 6 : 4)});
        for (int kind : {PHRASE, NEAR5})
            for (;;) {
                std::vector<std::string> ws = split(docs[docPick(rng)]);
                if (ws.size() < (korean ? 6u : 8u)) continue;
                const std::size_t at = std::uniform_int_distribution<std::size_t>(0, ws.size() - 6)(rng);
                const std::string& a = ws[at];
                const std::string& b = ws[at + (kind == PHRASE ? 1 : 4)];
                if (a.size() < 3 || b.size() < 3 || a == b) continue;
                queries[kind].push_back({a, b});
                break;
            }
    }
    const unsigned total = static_cast<unsigned>(docs.size());
    for (int t = 0; t < TYPES; ++t) {
        if (only != "all" && only != kNames[t]) continue;
        std::vector<double> top, count;
        unsigned long long hits = 0;
        for (int r = 0; r < rounds; ++r) {
            if (!newSets()) return 1;
            for (const auto& q : queries[t]) {
                // With more than one round the first warms the caches and
                // callgrind counts the others.
                const bool counted = rounds == 1 || r > 0;
                const std::vector<RureDavar> n = BenchNodes(t, q);
                if (core) {
                    const std::string qt = text(t, q);
                    double ms[2];
                    for (int model : {2, 0}) {
                        auto a = std::chrono::steady_clock::now();
                        if (counted) CALLGRIND_START_INSTRUMENTATION;
                        {
                            Redo redo;
                            std::vector<RureDavar> parsed;
                            std::string extended;
                            std::vector<high_section_t> highTerms;
                            std::vector<section_t> stops;
                            ZEZORerevoVuri_v res;
                            if (redo.MakeQuery(model, {"t"}, 0, expansion, 0, qt, parsed, extended, highTerms, stops) == 0 &&
                                redo.IR(model, {"t"}, parsed, qt, extended, highTerms, stops, 0, expansion, 0, 0, false, res,
                                        true, false, REDOFirstPage_t(), false) == 0)
                                hits += res.m_totalDF;
                        }
                        if (counted) CALLGRIND_STOP_INSTRUMENTATION;
                        ms[model ? 0 : 1] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
                    }
                    top.push_back(ms[0]);
                    count.push_back(ms[1]);
                    continue;
                }
                auto t0 = std::chrono::steady_clock::now();
                if (counted && countedModel != 0) CALLGRIND_START_INSTRUMENTATION;
                {
                    VectorBoolean m({"t"}, n, total, false);
                    ZEZORerevoVuri_v res;
                    if (m.Evaluate() == 0 && m.Result(res, 0.0) == 0) hits += res.m_totalDF;
                }
                if (counted) CALLGRIND_STOP_INSTRUMENTATION;
                auto t1 = std::chrono::steady_clock::now();
                if (counted && countedModel != 2) CALLGRIND_START_INSTRUMENTATION;
                {
                    Boolean m({"t"}, n);
                    ZEZORerevoVuri_v res;
                    if (m.Evaluate() == 0 && m.Result(0, res, false) == 0) hits += res.m_totalDF;
                }
                if (counted) CALLGRIND_STOP_INSTRUMENTATION;
                auto t2 = std::chrono::steady_clock::now();
                top.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                count.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
            }
        }
        std::printf("%-7s top-10 (model 2) %.3f ms  count (model 0) %.3f ms  hits %llu\n", kNames[t], median(top),
                    median(count), hits);
    }
    dropSets();
    tablesInfo = nullptr;
    rm = nullptr;
    if (korean) {
        IDX_CloseIDX();
        RemoveBenchDicSegments(std::atoi(std::getenv("QUARVEL_SHM_KEY_BASE")));
    }
    return 0;
}
