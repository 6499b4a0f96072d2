// Retrieval through the server, as a client sees it, beside the search
// servers a user would pick instead, each driven through its own client
// library over loopback (peer_servers.h starts and stops them): Sphinx's
// searchd (SphinxQL, one kept connection per client, ranker=bm25), Xapian's
// remote server (one database object per client), PostgreSQL 15 (tsvector
// under "simple", GIN, ts_rank; one kept connection per client), and
// Xapian in process; the floor program (a preforking C server, 64 bytes
// each way on a connection per exchange) beside CHECK_STATUS.
//
// Corpora (QUARVEL_BENCH_PEER_CORPUS picks one: "en" or "ko"; both when
// unset; QUARVEL_BENCH_DOCS caps the documents of each):
//   English  the large English corpus (bench_corpus.h), section B
//            INDEX_BY_TOKEN; the peers index the raw text.
//   Korean   the Korean help pages, one document a page (ko-pages.txt of
//            scripts/bench-corpus.sh), section B INDEX_BY_MA, the query
//            words analysed (term expansion 1). The peers index the very
//            index words the section holds (bench_ma_terms.h): Xapian at
//            their word numbers, Sphinx and PostgreSQL as plain words at
//            the same positions; query words are Hangul index words that
//            the analyser gives back unchanged.
// A corpus that is not there is skipped.
//
// Not timed: the volume (table T, section B), the peers' indexes, the
// servers' starts (ours with 8 workers). Ours runs in daemon mode ("-D"),
// as a user runs it: the parent then writes no console line for a
// connection (console mode writes its trace lines and the status block of
// every pass to the console).
//
// An op: for the server, RETRIEVE under the vector-boolean model and
// GET_DOCUMENTS_FROM_RESULT of the first 10 without highlighting (top-10),
// or a Boolean RETRIEVE's total (count); for the peers, the 10 best ids with
// their stored text, or the count. Query types: term, AND, OR, phrase,
// NEAR (5) and a prefix (four letters; two Hangul syllables). Every timed
// retrieval is the first of its key in the run (distinct queries); the
// repeats of the top-10 queries are reported apart. Sphinx's top-10 is
// also timed on a new connection per query. Every peer's count is checked
// against ours on every query; the agreeing ones are printed.
//
// 8 clients: every query of a mix of all types, top-10 and count each, run
// by each client in the same order; an op is one top-10 or one count. Ours
// is also run by one client (on a mix of its own, so that every first ask
// is evaluated).
//
// Goals, on both corpora: each type's top-10 median at most Sphinx's plus
// one exchange of the floor program (a top-10 is two exchanges here, one on
// a kept SphinxQL connection); each type's count median at most Sphinx's;
// the all-types top-10 p95 at most Sphinx's plus one exchange; with 8
// clients at least Sphinx's ops/s. CHECK_STATUS: a median within 1.1x the
// floor program's, and with 8 clients at least 0.8x its exchanges/s, the
// two measured in turns in the same stretch of each corpus's run (the floor
// program measured apart from them moved the ratio by a fifth between runs).
// "NOT met" otherwise.
#include <xapian.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench_corpus.h"
#include "bench_dictionaries.h"
#include "bench_ma_terms.h"
#include "bench_stats.h"
#include "peer_servers.h"
#include "server_bench_volume.h"
#include "dm/data_manager.h"
#include "support/requests.h"
#include "support/server_fixture.h"

using namespace server_test;

namespace {

using Clock = std::chrono::steady_clock;

// The benchmark's clients leave the source port to the connect: binding to
// 127.0.0.1 first (the fixture's default) makes the kernel search the port
// range at every connection, a cost of the client machine, not the server's.
std::string Request(int port, const std::string& name, const Cparameter_t& request, Cparameter_t& answer) {
    return Ask(port, name, request, answer, "");
}
double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

enum Type { TERM, AND2, OR2, PHRASE, NEAR5, PREFIX, TYPES };
const char* const kTypeNames[TYPES] = {"term", "and", "or", "phrase", "near", "prefix"};
using Words = std::vector<std::string>;

// A corpus's documents and what its queries are drawn from.
struct Corpus {
    const char* name = "";
    bool korean = false;
    std::vector<std::string> docs;
    std::vector<MaTerms> terms;  // Korean: each document's index words
    Words mid;                   // words of the term, AND, OR and prefix queries
    // The words of document i by position: "" where a position holds no
    // query word (Korean: none or more than one index word, or a word the
    // analyser would change).
    Words at(std::size_t i) const;
    // The prefix of a word a prefix query asks, "" when the word has none.
    std::string prefix(const std::string& w) const;
    // A word of a phrase or NEAR query.
    // English: not one of the query language's operator words (AND, OR and
    // NOT in any case), which would leave the operator without an operand.
    bool fits(const std::string& w) const;
};

std::size_t utf8_chars(const std::string& w) {
    return static_cast<std::size_t>(std::count_if(w.begin(), w.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

Words Corpus::at(std::size_t i) const {
    if (!korean) return words(docs[i]);
    const MaTerms& t = terms[i];
    Words out(t.empty() ? 0 : t.back().position + 1);
    for (std::size_t k = 0; k < t.size(); ++k) {
        const bool alone = (k == 0 || t[k - 1].position != t[k].position) &&
                           (k + 1 == t.size() || t[k + 1].position != t[k].position);
        if (alone && KoreanQueryWord(t[k].text)) out[t[k].position] = t[k].text;
    }
    return out;
}

bool Corpus::fits(const std::string& w) const {
    if (korean) return !w.empty();
    return w.size() >= 3 && w != "and" && w != "not";
}

std::string Corpus::prefix(const std::string& w) const {
    if (!korean) return w.substr(0, 4);
    return utf8_chars(w) >= 3 ? w.substr(0, 6) : std::string();
}

// Distinct queries of each type drawn from the corpus.
void pick_queries(const Corpus& c, std::size_t n, std::vector<Words> (&out)[TYPES], unsigned seed = 20261227) {
    const Words& mid = c.mid;
    std::mt19937 rng(seed);
    auto any = [&](const Words& v) { return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)]; };
    std::uniform_int_distribution<std::size_t> docPick(0, c.docs.size() - 1);
    std::set<std::pair<int, Words>> seen;
    auto add = [&](int t, const Words& w) {
        if (seen.insert({t, w}).second) out[t].push_back(w);
    };
    for (std::size_t tries = 0; tries < n * 50; ++tries) {
        for (int t : {TERM, AND2, OR2, PREFIX})
            if (out[t].size() < n) {
                if (t == TERM) add(t, {any(mid)});
                if (t == AND2 || t == OR2) add(t, {any(mid), any(mid)});
                if (t == PREFIX) {
                    const std::string p = c.prefix(any(mid));
                    if (!p.empty()) add(t, {p});
                }
            }
        for (int t : {PHRASE, NEAR5}) {
            if (out[t].size() >= n) continue;
            const Words ws = c.at(docPick(rng));
            if (ws.size() < 8) continue;
            const std::size_t at = std::uniform_int_distribution<std::size_t>(0, ws.size() - 6)(rng);
            const std::string& a = ws[at];
            const std::string& b = ws[at + (t == PHRASE ? 1 : 4)];
            if (c.fits(a) && c.fits(b) && a != b) add(t, {a, b});
        }
    }
}

std::string server_query(int t, const Words& w) {
    switch (t) {
        case TERM: return "B:" + w[0];
        case AND2: return "B:" + w[0] + " & B:" + w[1];
        case OR2: return "B:" + w[0] + " | B:" + w[1];
        case PHRASE: return "B:" + w[0] + " /W1 B:" + w[1];
        case NEAR5: return "B:" + w[0] + " /N5 B:" + w[1];
        default: return "B:" + w[0] + "*";
    }
}

// The SphinxQL MATCH text of a query (extended syntax; NEAR/5: at most 5
// positions apart, either order).
std::string sphinx_match(int t, const Words& w) {
    switch (t) {
        case TERM: return w[0];
        case AND2: return w[0] + " " + w[1];
        case OR2: return w[0] + " | " + w[1];
        case PHRASE: return "\"" + w[0] + " " + w[1] + "\"";
        case NEAR5: return w[0] + " NEAR/5 " + w[1];
        default: return w[0] + "*";
    }
}

// The to_tsquery text of a query; NEAR as every distance of 1 to 5 in
// either order (tsquery has only exact distances).
std::string pg_query(int t, const Words& w) {
    switch (t) {
        case TERM: return w[0];
        case AND2: return w[0] + " & " + w[1];
        case OR2: return w[0] + " | " + w[1];
        case PHRASE: return w[0] + " <-> " + w[1];
        case NEAR5: {
            std::string q;
            for (int k = 1; k <= 5; ++k)
                for (int o = 0; o < 2; ++o)
                    q += (q.empty() ? "" : " | ") + w[o] + " <" + std::to_string(k) + "> " + w[1 - o];
            return q;
        }
        default: return w[0] + ":*";
    }
}

Xapian::Query xapian_query(int t, const Words& w) {
    const std::vector<Xapian::Query> two = {Xapian::Query(w[0]), Xapian::Query(w.size() > 1 ? w[1] : w[0])};
    switch (t) {
        case TERM: return Xapian::Query(w[0]);
        case AND2: return Xapian::Query(Xapian::Query::OP_AND, two.begin(), two.end());
        case OR2: return Xapian::Query(Xapian::Query::OP_OR, two.begin(), two.end());
        case PHRASE: return Xapian::Query(Xapian::Query::OP_PHRASE, two.begin(), two.end(), 2);
        case NEAR5: return Xapian::Query(Xapian::Query::OP_NEAR, two.begin(), two.end(), 6);
        default: return Xapian::Query(Xapian::Query::OP_WILDCARD, w[0]);
    }
}

// A RETRIEVE of the query on table T under the model `method`; false when
// the answer was not the response. `expansion`: the request's term
// expansion (1: Korean words analysed).
bool retrieve(int port, const std::string& query, int method, int expansion, Cparameter_t& answer) {
    Cparameter_t r;
    r.table_namelist = {"T"};
    r.query = query;
    r.method = method;
    r.term_expansion = expansion;
    const std::string reply = Request(port, "RETRIEVE", r, answer);
    if (reply == "RETRIEVE_RESPONSE") return true;
    std::fprintf(stderr, "RETRIEVE \"%s\" (model %d): %s %d %s\n", query.c_str(), method,
                 reply.empty() ? "no answer" : reply.c_str(), answer.errcode, answer.errmsg.c_str());
    return false;
}

// Seconds of one server op; false when an answer was not the response.
bool server_top10(int port, const std::string& query, int expansion, double& seconds) {
    const auto t0 = Clock::now();
    Cparameter_t a;
    if (!retrieve(port, query, 2, expansion, a)) return false;
    if (a.total_df > 0) {
        Cparameter_t page;
        page.set_id = a.set_id;
        page.counter = 10;
        page.section_namelist = {"B"};
        Cparameter_t got;
        const std::string reply = Request(port, "GET_DOCUMENTS_FROM_RESULT", page, got);
        if (reply != "GET_DOCUMENTS_FROM_RESULT_RESPONSE") {
            std::fprintf(stderr, "GET_DOCUMENTS_FROM_RESULT of \"%s\": %s %d %s\n", query.c_str(),
                         reply.empty() ? "no answer" : reply.c_str(), got.errcode, got.errmsg.c_str());
            return false;
        }
    }
    seconds = since(t0);
    return true;
}

bool server_count(int port, const std::string& query, int expansion, double& seconds, unsigned long long& n) {
    const auto t0 = Clock::now();
    Cparameter_t a;
    if (!retrieve(port, query, 0, expansion, a)) return false;
    n = a.total_df;
    seconds = since(t0);
    return true;
}

// Seconds of a top-10 from Xapian (in process or remote).
double xapian_top10(Xapian::Database& db, const Xapian::Query& q) {
    const auto t0 = Clock::now();
    Xapian::Enquire e(db);
    e.set_query(q);
    Xapian::MSet m = e.get_mset(0, 10);
    std::size_t bytes = 0;
    for (Xapian::MSetIterator it = m.begin(); it != m.end(); ++it) bytes += it.get_document().get_data().size();
    if (bytes == ~std::size_t(0)) std::printf("-");
    return since(t0);
}

// Seconds of a count from Xapian; the count (exact: every match checked)
// in `n`.
double xapian_count(Xapian::Database& db, const Xapian::Query& q, unsigned long long& n) {
    const auto t0 = Clock::now();
    Xapian::Enquire e(db);
    e.set_query(q);
    e.set_weighting_scheme(Xapian::BoolWeight());
    Xapian::MSet m = e.get_mset(0, 0, db.get_doccount());
    n = m.get_matches_estimated();
    return since(t0);
}

struct Figures {
    double med = 0, p95 = 0;
};
Figures figures(std::vector<double> v) {
    if (v.empty()) return {};
    return {percentile(v, 0.5) * 1e3, percentile(v, 0.95) * 1e3};
}

// The floor program's figures, measured in each corpus's run between the
// CHECK_STATUS round trips they are compared with, so that both see the
// same machine.
struct Floor {
    int port = 0;
    double medMs = 0;  // one client, one exchange
    double rate8 = 0;  // exchanges a second with 8 clients
};

// Ops a second of `clients` threads each running op(k, end) until it
// returns; `served` is what they count.
double rate_of(int clients, double seconds, std::atomic<unsigned>& served,
               const std::function<void(int, Clock::time_point)>& op) {
    served = 0;
    const auto began = Clock::now();
    const Clock::time_point end =
        began + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    for (int k = 0; k < clients; ++k) threads.emplace_back([&, k] { op(k, end); });
    for (std::thread& th : threads) th.join();
    return served / since(began);
}

// Interleaved: a CHECK_STATUS round trip, then a floor exchange, a thousand
// times; then 8-client slices of one and the other in turn.
void measure_check_and_floor(int serverPort, Floor& floor, double& checkMs, double& checkRate) {
    std::vector<double> rtt, frtt;
    for (int i = 0; i < 1000; ++i) {
        auto c0 = Clock::now();
        Cparameter_t r, a;
        if (Request(serverPort, "CHECK_STATUS", r, a) == "CHECK_STATUS_RESPONSE") rtt.push_back(since(c0));
        c0 = Clock::now();
        if (peers::FloorExchange(floor.port)) frtt.push_back(since(c0));
    }
    checkMs = rtt.empty() ? 0 : percentile(rtt, 0.5) * 1e3;
    floor.medMs = frtt.empty() ? 0 : percentile(frtt, 0.5) * 1e3;
    std::atomic<unsigned> served{0};
    double check = 0, flo = 0;
    const int slices = 3;
    for (int k = 0; k < slices; ++k) {
        check += rate_of(8, 1, served, [&](int, Clock::time_point end) {
            while (Clock::now() < end) {
                Cparameter_t r, a;
                if (Request(serverPort, "CHECK_STATUS", r, a) == "CHECK_STATUS_RESPONSE") ++served;
            }
        });
        flo += rate_of(8, 1, served, [&](int, Clock::time_point end) {
            while (Clock::now() < end)
                if (peers::FloorExchange(floor.port)) ++served;
        });
    }
    checkRate = check / slices;
    floor.rate8 = flo / slices;
}

// The engines of the tables, in their columns' order.
enum Engine { OURS, SPHINX, SPHINX_NEW, XREMOTE, PG, XLOCAL, ENGINES };
const char* const kEngineNames[ENGINES] = {"ours", "sphinx", "sph new", "xap rem", "pg", "xap loc"};
// The engines whose counts are checked against ours.
const Engine kCounted[] = {SPHINX, XREMOTE, PG, XLOCAL};

// One corpus through every engine; false when something could not be
// built or started.
bool run(Corpus& c, Floor floor) {
    const std::size_t perType = 40;
    const int expansion = c.korean ? 1 : 0;
    std::vector<peers::PeerDoc> peerDocs;
    if (c.korean) {
        for (const std::string& d : c.docs) c.terms.push_back(MaIndexTerms(d));
        for (std::size_t i = 0; i < c.docs.size(); ++i) peerDocs.push_back({MaPlainPeerText(c.terms[i]), c.docs[i]});
    } else {
        for (const std::string& d : c.docs) peerDocs.push_back({d, ""});
    }
    TempDir dir;
    {
        Xapian::WritableDatabase w(dir.file("xapian"), Xapian::DB_CREATE_OR_OVERWRITE);
        Xapian::TermGenerator tg;
        for (std::size_t i = 0; i < c.docs.size(); ++i) {
            Xapian::Document d;
            d.set_data(c.docs[i]);
            if (c.korean) {
                AddMaPostings(c.terms[i], d);
            } else {
                tg.set_document(d);
                tg.index_text(c.docs[i]);
            }
            w.add_document(d);
        }
        w.commit();
    }
    Xapian::Database xdb(dir.file("xapian"));
    peers::XapianServer xsrv;
    peers::SphinxServer sphinx(dir.path());
    peers::PostgresServer pg(dir.path());
    auto t0 = Clock::now();
    if (!sphinx.Index(peerDocs) || !sphinx.Start()) return false;
    const double sphinxSeconds = since(t0);
    t0 = Clock::now();
    if (!pg.Start() || !pg.Load(peerDocs)) return false;
    const double pgSeconds = since(t0);
    if (!xsrv.Start(dir.file("xapian"), dir.file("xapian-tcpsrv.log"))) return false;
    // Our volume last: the peers fail (if they do) in seconds.
    Volume v(8);
    t0 = Clock::now();
    if (int rc = LoadServerBenchVolume(v, c.docs, c.korean ? "INDEX_BY_MA" : "INDEX_BY_TOKEN")) {
        std::fprintf(stderr, "volume load failed: %d\n", rc);
        return false;
    }
    const double loadSeconds = since(t0);
    std::printf("\n== %s: %zu documents; server volume loaded in %.1f s, Sphinx indexed in %.1f s, PostgreSQL "
                "loaded with its GIN index in %.1f s\n",
                c.name, c.docs.size(), loadSeconds, sphinxSeconds, pgSeconds);

    c.mid = c.korean ? KoreanMidWords(c.terms) : MidFrequencyWords(c.docs);
    std::vector<Words> queries[TYPES];
    pick_queries(c, perType, queries);
    // The mix of every type, top-10 and count of each query, as a client
    // runs a query file: once by one client, and by 8 clients at once in
    // the same order (so equal queries meet in the workers, as they do when
    // users ask the same things). Each run of ours has queries of its own,
    // so every first ask is evaluated; the peers run the 8 clients' mix.
    std::vector<std::pair<int, Words>> mixOne, mixEight;
    for (unsigned seed : {11u, 12u}) {
        std::vector<Words> m[TYPES];
        pick_queries(c, perType, m, seed);
        auto& to = seed == 11u ? mixOne : mixEight;
        for (std::size_t i = 0; i < perType; ++i)
            for (int t = 0; t < TYPES; ++t)
                if (i < m[t].size()) to.push_back({t, m[t][i]});
    }

    Server s(v, {"-D"});
    peers::StopOnExit(s.pid(), SIGUSR1);
    if (!s.WaitReady()) {
        peers::ForgetOnExit(s.pid());
        std::fprintf(stderr, "server did not start:\n%s\n", s.Drain().c_str());
        return false;
    }
    peers::SphinxClient sq;
    peers::PostgresClient pq;
    if (!sq.Connect(sphinx.port(), sphinx.text_attribute()) || !pq.Connect(pg.conninfo())) return false;
    Xapian::Database xrem = Xapian::Remote::open("127.0.0.1", static_cast<unsigned>(xsrv.port()));

    std::vector<double> top[ENGINES][TYPES], cnt[ENGINES][TYPES], repeats;
    unsigned failed = 0, agree[ENGINES][TYPES] = {};
    for (int t = 0; t < TYPES; ++t) {
        for (const Words& w : queries[t]) {
            double sec = 0;
            unsigned long long ours = 0, n = 0;
            const std::string q = server_query(t, w), sm = sphinx_match(t, w), pgq = pg_query(t, w);
            if (server_top10(v.port, q, expansion, sec)) top[OURS][t].push_back(sec); else ++failed;
            if (server_top10(v.port, q, expansion, sec)) repeats.push_back(sec);
            if (server_count(v.port, q, expansion, sec, ours)) cnt[OURS][t].push_back(sec); else ++failed;

            auto c0 = Clock::now();
            if (sq.Top10(sm) < 0) ++failed;
            top[SPHINX][t].push_back(since(c0));
            c0 = Clock::now();
            const long long sn = sq.Count(sm);
            cnt[SPHINX][t].push_back(since(c0));
            agree[SPHINX][t] += sn >= 0 && static_cast<unsigned long long>(sn) == ours;
            c0 = Clock::now();
            {
                peers::SphinxClient fresh;
                if (!fresh.Connect(sphinx.port(), sphinx.text_attribute()) || fresh.Top10(sm) < 0) ++failed;
            }
            top[SPHINX_NEW][t].push_back(since(c0));

            const Xapian::Query xq = xapian_query(t, w);
            top[XREMOTE][t].push_back(xapian_top10(xrem, xq));
            cnt[XREMOTE][t].push_back(xapian_count(xrem, xq, n));
            agree[XREMOTE][t] += n == ours;
            top[XLOCAL][t].push_back(xapian_top10(xdb, xq));
            cnt[XLOCAL][t].push_back(xapian_count(xdb, xq, n));
            agree[XLOCAL][t] += n == ours;

            c0 = Clock::now();
            if (pq.Top10(pgq) < 0) ++failed;
            top[PG][t].push_back(since(c0));
            c0 = Clock::now();
            const long long pn = pq.Count(pgq);
            cnt[PG][t].push_back(since(c0));
            agree[PG][t] += pn >= 0 && static_cast<unsigned long long>(pn) == ours;
        }
    }

    // CHECK_STATUS round trips and the floor program's, interleaved, then
    // their 8-client slices (just before ours run by one client and by 8).
    double checkMs = 0, checkRate = 0;
    measure_check_and_floor(v.port, floor, checkMs, checkRate);
    std::printf("floor program: one exchange %.3f ms; 8 clients %.0f exchanges/s\n", floor.medMs, floor.rate8);

    // 8 clients and 8 workers.
    const int clients = 8;
    const double seconds = 30;  // a bound; the mix normally ends first
    std::atomic<unsigned> served{0};
    auto oursMix = [&](const std::vector<std::pair<int, Words>>& mix) {
        return [&](int, Clock::time_point end) {
            for (std::size_t i = 0; i < mix.size() && Clock::now() < end; ++i) {
                double sec = 0;
                unsigned long long n = 0;
                const std::string q = server_query(mix[i].first, mix[i].second);
                if (server_top10(v.port, q, expansion, sec)) ++served;
                if (server_count(v.port, q, expansion, sec, n)) ++served;
            }
        };
    };
    double rate[ENGINES] = {};
    const double oursOne = rate_of(1, seconds, served, oursMix(mixOne));
    rate[OURS] = rate_of(clients, seconds, served, oursMix(mixEight));
    rate[SPHINX] = rate_of(clients, seconds, served, [&](int, Clock::time_point end) {
        peers::SphinxClient own;
        if (!own.Connect(sphinx.port(), sphinx.text_attribute())) return;
        for (std::size_t i = 0; i < mixEight.size() && Clock::now() < end; ++i) {
            const std::string m = sphinx_match(mixEight[i].first, mixEight[i].second);
            if (own.Top10(m) >= 0) ++served;
            if (own.Count(m) >= 0) ++served;
        }
    });
    rate[XREMOTE] = rate_of(clients, seconds, served, [&](int, Clock::time_point end) {
        Xapian::Database own = Xapian::Remote::open("127.0.0.1", static_cast<unsigned>(xsrv.port()));
        for (std::size_t i = 0; i < mixEight.size() && Clock::now() < end; ++i) {
            const Xapian::Query xq = xapian_query(mixEight[i].first, mixEight[i].second);
            unsigned long long n = 0;
            xapian_top10(own, xq);
            xapian_count(own, xq, n);
            served += 2;
        }
    });
    rate[PG] = rate_of(clients, seconds, served, [&](int, Clock::time_point end) {
        peers::PostgresClient own;
        if (!own.Connect(pg.conninfo())) return;
        for (std::size_t i = 0; i < mixEight.size() && Clock::now() < end; ++i) {
            const std::string q = pg_query(mixEight[i].first, mixEight[i].second);
            if (own.Top10(q) >= 0) ++served;
            if (own.Count(q) >= 0) ++served;
        }
    });
    peers::ForgetOnExit(s.pid());
    s.Stop(SIGUSR1);

    bool all = true;
    auto verdict = [&](bool met) {
        all = all && met;
        return met ? "met" : "NOT met";
    };
    std::printf("CHECK_STATUS round trip median %.3f ms, floor program %.3f ms: ratio %.2f (goal <= 1.1): %s\n",
                checkMs, floor.medMs, checkMs / floor.medMs, verdict(checkMs <= 1.1 * floor.medMs));
    std::printf("CHECK_STATUS with 8 clients %.0f exchanges/s, floor program %.0f: ratio %.2f (goal >= 0.8): %s\n",
                checkRate, floor.rate8, checkRate / floor.rate8, verdict(checkRate >= 0.8 * floor.rate8));
    for (int kind = 0; kind < 2; ++kind) {
        auto& set = kind == 0 ? top : cnt;
        std::printf("\n%s median ms %-7s", kind == 0 ? "top-10" : "count ", "type");
        for (int e = 0; e < ENGINES; ++e)
            if (kind == 0 || e != SPHINX_NEW) std::printf(" %8s", kEngineNames[e]);
        std::printf("  ours p95  ratio  goal: median <= sphinx's%s\n", kind == 0 ? " + one floor exchange" : "");
        std::vector<double> oursAll, sphinxAll;
        for (int t = 0; t < TYPES; ++t) {
            std::printf("                 %-7s", kTypeNames[t]);
            for (int e = 0; e < ENGINES; ++e)
                if (kind == 0 || e != SPHINX_NEW) std::printf(" %8.3f", figures(set[e][t]).med);
            const Figures o = figures(set[OURS][t]);
            const double bound = figures(set[SPHINX][t]).med + (kind == 0 ? floor.medMs : 0);
            std::printf("  %8.3f  %5.2f  %s\n", o.p95, o.med / bound, verdict(o.med <= bound));
            oursAll.insert(oursAll.end(), set[OURS][t].begin(), set[OURS][t].end());
            sphinxAll.insert(sphinxAll.end(), set[SPHINX][t].begin(), set[SPHINX][t].end());
        }
        if (kind == 0) {
            std::printf("                 %-7s", "all");
            std::vector<double> each[ENGINES];
            for (int e = 0; e < ENGINES; ++e) {
                for (int t = 0; t < TYPES; ++t) each[e].insert(each[e].end(), set[e][t].begin(), set[e][t].end());
                std::printf(" %8.3f", figures(each[e]).med);
            }
            std::printf("  (median)\n                 %-7s", "all p95");
            for (int e = 0; e < ENGINES; ++e) std::printf(" %8.3f", figures(each[e]).p95);
            const double o = figures(oursAll).p95, bound = figures(sphinxAll).p95 + floor.medMs;
            std::printf("  ratio %.2f  goal: p95 <= sphinx's + one floor exchange: %s\n", o / bound,
                        verdict(o <= bound));
        }
    }
    std::printf("\ncounts equal to ours  %-7s", "type");
    for (Engine e : kCounted) std::printf(" %9s", kEngineNames[e]);
    std::printf("\n");
    unsigned agreeAll[ENGINES] = {};
    std::size_t asked = 0;
    for (int t = 0; t < TYPES; ++t) {
        std::printf("                      %-7s", kTypeNames[t]);
        for (Engine e : kCounted) {
            std::printf("   %3u/%-3zu", agree[e][t], queries[t].size());
            agreeAll[e] += agree[e][t];
        }
        asked += queries[t].size();
        std::printf("\n");
    }
    std::printf("                      %-7s", "all");
    for (Engine e : kCounted) std::printf(" %4u/%-4zu", agreeAll[e], asked);
    std::printf("\n");

    const Figures r = figures(repeats);
    std::printf("\nrepeated top-10 (served from the set store): median %.3f ms, p95 %.3f ms\n", r.med, r.p95);
    std::printf("8 clients, ops/s over the mix of every type (top-10 and count): ours %.0f, sphinx %.0f, xapian "
                "remote %.0f, postgresql %.0f; ours with one client %.0f (8 clients: %.2fx one client)\n",
                rate[OURS], rate[SPHINX], rate[XREMOTE], rate[PG], oursOne, rate[OURS] / oursOne);
    std::printf("8 clients: ours / sphinx %.2f (goal >= 1): %s\n", rate[OURS] / rate[SPHINX],
                verdict(rate[OURS] >= rate[SPHINX]));
    std::printf("failed ops: %u\ngoal (%s): %s\n", failed, c.name, all ? "every goal met" : "NOT every goal met");
    return true;
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const char* pick = std::getenv("QUARVEL_BENCH_PEER_CORPUS");
    const std::string only = pick ? pick : "";
    Corpus en, ko;
    en.name = "English";
    ko.name = "Korean";
    ko.korean = true;
    const bool haveEn = (only.empty() || only == "en") && LoadEnglishCorpus(en.docs);
    const bool haveKo = (only.empty() || only == "ko") && LoadCorpusLines("ko-pages.txt", 250000, 1, ko.docs);
    if (!haveEn && !haveKo) {
        std::printf("server_peer_bench: no corpus (set QUARVEL_BENCH_CORPUS, see scripts/bench-corpus-en.sh and "
                    "scripts/bench-corpus.sh); skipped\n");
        return 0;
    }
    if (!haveEn) std::printf("English corpus not read; skipped\n");
    if (!haveKo) std::printf("Korean pages not read; skipped\n");
    TempDir logs;
    peers::FloorServer floorServer;
    if (!floorServer.Start(QUARVEL_FLOOR_SERVER, logs.file("floor.log"))) return 1;
    Floor floor;
    floor.port = floorServer.port();
    bool ok = true;
    if (haveEn) ok = run(en, floor);
    if (ok && haveKo) {
        // The volume's appends and the peers' terms analyse in this process;
        // the server's workers share the same segments.
        const std::string root = BenchInstallRoot();
        if (IDX_InitIDX(root.c_str()) != 0) {
            std::fprintf(stderr, "the dictionaries of %s/lib/q_dic cannot be loaded\n", root.c_str());
            ok = false;
        } else {
            ok = run(ko, floor);
            IDX_CloseIDX();
        }
    }
    floorServer.Stop();
    RemoveSegments();
    return ok ? 0 : 1;
}
