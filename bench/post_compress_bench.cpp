// The posting block codec (qsm_m::compressRankInfo and companions) beside
// zlib on real and synthetic posting blocks: how small the blocks get and
// how fast they decode. No goal: the figures inform whether a later change
// should store compressed blocks; the posting store keeps plain ones.
//
// Data sets, each as its rank blocks (12 bytes a posting) and location
// blocks (4 bytes a position), one block per link:
//   corpus     every block of the BODY index (INDEX_BY_TOKEN) of a volume
//              loaded through the data manager with the Korean help pages
//              (QUARVEL_BENCH_CORPUS/ko.txt, lines grouped into documents of
//              about 2 KB, at most kMaxCorpusBytes); skipped without it.
//   synthetic  one term of 1,000,000 postings in links of 1,000: document
//              ids with gaps of 1 to 16, tf 1 to 8 (mostly small), ascending
//              word numbers.
// Sizes (printed first): compressed / raw for the codec and for zlib's
// compress2 at levels 1 and 6, block by block. Decode benchmarks: raw bytes
// restored per second by decompressRankInfo / decompressLocInfo, by zlib's
// uncompress (of the level-6 blocks) and by memcpy of the plain blocks.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "dm/data_manager.h"
#include "qsm/bdb_dbt.h"
#include "qsm/qsm.h"
#include "schema/database_schema.h"

namespace {

constexpr std::size_t kMaxCorpusBytes = 4u << 20;
constexpr std::size_t kDocBytes = 2048;
constexpr std::uint32_t kSyntheticPostings = 1000000;
constexpr std::uint32_t kSyntheticLink = 1000;

// One kind of block of one data set, in every form.
struct Blocks {
    std::vector<std::string> raw, codec, zlib1, zlib6;
    std::size_t rawBytes = 0, maxRaw = 0;
};

struct DataSet {
    std::string name;
    Blocks rank, loc;
    std::string error;
};

std::size_t total(const std::vector<std::string>& v) {
    std::size_t n = 0;
    for (const std::string& s : v) n += s.size();
    return n;
}

std::string zlib(const std::string& raw, int level) {
    uLongf n = compressBound(static_cast<uLong>(raw.size()));
    std::string out(n, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), level) != Z_OK)
        return std::string();
    out.resize(n);
    return out;
}

// Compresses every raw block in the three ways and checks that the codec
// gives each block back unchanged; false (with `error`) when one does not.
bool finish(Blocks& b, bool rank, std::string& error) {
    std::vector<char> back;
    for (const std::string& raw : b.raw) {
        const std::size_t entries = raw.size() / (rank ? 12 : 4);
        std::string c(entries * (rank ? qsm_m::kPackedRankBytes : qsm_m::kPackedLocBytes), '\0');
        const auto n32 = static_cast<std::uint32_t>(entries);
        c.resize(rank ? qsm_m::compressRankInfo(raw.data(), n32, c.data())
                      : qsm_m::compressLocInfo(raw.data(), n32, c.data()));
        back.assign(raw.size(), '\0');
        const auto csize = static_cast<std::uint32_t>(c.size());
        const std::uint32_t got = rank ? qsm_m::decompressRankInfo(c.data(), csize, back.data(), back.size())
                                       : qsm_m::decompressLocInfo(c.data(), csize, back.data(), back.size());
        if (got != raw.size() || std::memcmp(back.data(), raw.data(), raw.size()) != 0) {
            error = "codec round trip differs";
            return false;
        }
        b.codec.push_back(std::move(c));
        b.zlib1.push_back(zlib(raw, 1));
        b.zlib6.push_back(zlib(raw, 6));
        b.rawBytes += raw.size();
        if (raw.size() > b.maxRaw) b.maxRaw = raw.size();
    }
    return true;
}

DataSet synthetic() {
    DataSet d;
    d.name = "synthetic";
    std::mt19937 rng(112);
    q_rec_t did = 0;
    for (std::uint32_t first = 0; first < kSyntheticPostings; first += kSyntheticLink) {
        std::vector<rankinfo_t> ranks;
        std::vector<locinfo_t> locs;
        for (std::uint32_t i = 0; i < kSyntheticLink; ++i) {
            did += 1 + rng() % 16;
            const std::uint32_t tf = 1 + (rng() % 8) * (rng() % 8) / 7;
            ranks.emplace_back(did, tf, 50 + rng() % 450);
            std::int16_t word = 0;
            for (std::uint32_t k = 0; k < tf; ++k) {
                word = static_cast<std::int16_t>(word + 1 + rng() % 60);
                locs.emplace_back(0, word);
            }
        }
        d.rank.raw.emplace_back(reinterpret_cast<const char*>(ranks.data()), 12 * ranks.size());
        d.loc.raw.emplace_back(reinterpret_cast<const char*>(locs.data()), 4 * locs.size());
    }
    if (finish(d.rank, true, d.error)) finish(d.loc, false, d.error);
    return d;
}

int removeEntry(const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }

const char* const kSchemaText =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<DatabaseSchema>\n"
    "  <CreateTableSchema name=\"help\">\n"
    "    <BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>\n"
    "  </CreateTableSchema>\n"
    "</DatabaseSchema>\n";

// Loads the corpus into a fresh concurrent-store volume in `dir`.
std::string loadVolume(const std::string& dir, const std::vector<std::string>& docs) {
    DataManager dm(dir, false);
    Q_TABLE_SCHEMA schema;
    std::string detail;
    int rc = ParseTableSchemaText(kSchemaText, schema, &detail);
    if (rc != 0) return "schema text " + std::to_string(rc) + " " + detail;
    if ((rc = dm.CreateDatabase("bench")) != 0 || (rc = dm.OpenDatabase("bench")) != 0 ||
        (rc = dm.CreateTableSchema("help", schema)) != 0 || (rc = dm.CreateTable("pages", "help", "")) != 0 ||
        (rc = dm.OpenTable("pages", true)) != 0)
        return "volume setup " + std::to_string(rc) + " " + dm.m_errmsg;
    // The data manager's per-document trace lines are dropped meanwhile.
    std::streambuf* saved = std::cout.rdbuf(nullptr);
    for (const std::string& body : docs) {
        q_rec_t did = 0;
        if ((rc = dm.OnlineAppendDocument({{"BODY", body}}, did)) != 0) break;
    }
    std::cout.rdbuf(saved);
    std::cout.clear();
    if (rc != 0) return "append " + std::to_string(rc) + " " + dm.m_errmsg;
    rc = dm.CloseDatabase();
    return rc == 0 ? "" : "close database " + std::to_string(rc);
}

// Every rank and location block of the volume's BODY index, link by link.
std::string readBlocks(const std::string& dir, DataSet& d) {
    qsm_m q;
    Q_TABLE_SCHEMA sc;
    Q_TABLEHandler t;
    Q_IDXHandler idx;
    DBC* c = nullptr;
    int rc = q.OpenDatabase("bench", dir, false);
    if (rc != 0) return "open database " + std::to_string(rc);
    if ((rc = q.OpenTable(nullptr, "pages", sc, t)) == 0 &&
        (rc = q.OpenIndex(t, sc, "BODY", bt_compare_t(0), idx)) == 0) {
        if ((rc = q.CreateCursor(idx, &c)) == 0) {
            DBT k = bdb::dbt_out(), v = bdb::dbt_out();
            std::vector<char> buf;
            while (rc == 0 && (rc = c->get(c, &k, &v, DB_NEXT)) == 0) {
                postsize_t ps;
                if (!ps.parse(v.data, v.size)) rc = -1;
                for (const linksize_t& l : ps.linkList) {
                    if (rc != 0) break;
                    buf.assign(12 * static_cast<std::size_t>(l.df) + 1, '\0');
                    if ((rc = q.readRankInfo(nullptr, idx, l.rank_id, l.df, buf.data())) != 0) break;
                    d.rank.raw.emplace_back(buf.data(), 12 * static_cast<std::size_t>(l.df));
                    if (l.loc_id == 0) continue;
                    buf.assign(4 * static_cast<std::size_t>(l.ttf) + 1, '\0');
                    if ((rc = q.readLocInfo(nullptr, idx, l.loc_id, l.ttf, buf.data())) != 0) break;
                    d.loc.raw.emplace_back(buf.data(), 4 * static_cast<std::size_t>(l.ttf));
                }
            }
            if (rc == DB_NOTFOUND) rc = 0;
            q.CloseCursor(c);
        }
        q.CloseIndex(idx);
    }
    q.CloseTable(t);
    q.CloseDatabase(dir);
    return rc == 0 ? "" : "reading the index " + std::to_string(rc);
}

DataSet corpus() {
    DataSet d;
    d.name = "corpus";
    const char* cdir = std::getenv("QUARVEL_BENCH_CORPUS");
    std::ifstream in(std::string(cdir ? cdir : "") + "/ko.txt", std::ios::binary);
    if (cdir == nullptr || !in) {
        d.error = "QUARVEL_BENCH_CORPUS/ko.txt not found (scripts/bench-corpus.sh)";
        return d;
    }
    std::vector<std::string> docs;
    std::string doc, line;
    std::size_t bytes = 0;
    while (bytes < kMaxCorpusBytes && std::getline(in, line)) {
        doc += line + "\n";
        if (doc.size() >= kDocBytes) {
            bytes += doc.size();
            docs.push_back(std::move(doc));
            doc.clear();
        }
    }
    char tmpl[] = "/tmp/post_compress_bench_XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) {
        d.error = "mkdtemp";
        return d;
    }
    d.error = loadVolume(tmpl, docs);
    if (d.error.empty()) d.error = readBlocks(tmpl, d);
    ::nftw(tmpl, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    if (d.error.empty() && finish(d.rank, true, d.error)) finish(d.loc, false, d.error);
    return d;
}

std::vector<DataSet> g_sets;

enum Method { kCodec, kZlib, kMemcpy };

void BM_Decode(benchmark::State& state, const DataSet* d, bool rank, Method m) {
    const Blocks& b = rank ? d->rank : d->loc;
    std::vector<char> out(b.maxRaw + 1);
    for (auto _ : state) {
        for (std::size_t i = 0; i < b.raw.size(); ++i) {
            switch (m) {
                case kCodec: {
                    const std::string& c = b.codec[i];
                    const auto n = static_cast<std::uint32_t>(c.size());
                    benchmark::DoNotOptimize(rank ? qsm_m::decompressRankInfo(c.data(), n, out.data(), out.size())
                                                  : qsm_m::decompressLocInfo(c.data(), n, out.data(), out.size()));
                    break;
                }
                case kZlib: {
                    uLongf n = static_cast<uLongf>(out.size());
                    benchmark::DoNotOptimize(uncompress(reinterpret_cast<Bytef*>(out.data()), &n,
                                                        reinterpret_cast<const Bytef*>(b.zlib6[i].data()),
                                                        static_cast<uLong>(b.zlib6[i].size())));
                    break;
                }
                case kMemcpy: std::memcpy(out.data(), b.raw[i].data(), b.raw[i].size()); break;
            }
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(b.rawBytes));
}

void printSizes() {
    std::printf("post_compress_bench: compressed / raw size (no goal; informs whether to store compressed blocks)\n");
    std::printf("%-10s %-9s %8s %12s %7s %7s %7s\n", "data", "blocks", "count", "raw bytes", "codec", "zlib-1",
                "zlib-6");
    for (const DataSet& d : g_sets) {
        if (!d.error.empty()) {
            std::printf("%-10s skipped: %s\n", d.name.c_str(), d.error.c_str());
            continue;
        }
        for (bool rank : {true, false}) {
            const Blocks& b = rank ? d.rank : d.loc;
            const double raw = b.rawBytes > 0 ? static_cast<double>(b.rawBytes) : 1;
            std::printf("%-10s %-9s %8zu %12zu %7.3f %7.3f %7.3f\n", d.name.c_str(), rank ? "rank" : "location",
                        b.raw.size(), b.rawBytes, static_cast<double>(total(b.codec)) / raw,
                        static_cast<double>(total(b.zlib1)) / raw, static_cast<double>(total(b.zlib6)) / raw);
        }
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    g_sets.push_back(corpus());
    g_sets.push_back(synthetic());
    printSizes();
    const char* methods[] = {"codec", "zlib", "memcpy"};
    for (const DataSet& d : g_sets) {
        if (!d.error.empty()) continue;
        for (bool rank : {true, false})
            for (Method m : {kCodec, kZlib, kMemcpy})
                benchmark::RegisterBenchmark(
                    ("Decode/" + d.name + "/" + (rank ? "rank/" : "location/") + methods[m]).c_str(), BM_Decode, &d,
                    rank, m);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
