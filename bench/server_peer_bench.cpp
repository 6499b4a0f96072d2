// Retrieval through the server, as a client sees it, beside SQLite FTS5 and
// Xapian in process on the same documents and queries.
//
// Corpora (QUARVEL_BENCH_PEER_CORPUS picks one: "en" or "ko"; both when
// unset; QUARVEL_BENCH_DOCS caps the documents of each):
//   English  the large English corpus (bench_corpus.h), section B
//            INDEX_BY_TOKEN; FTS5 with unicode61, Xapian's term generator.
//   Korean   the Korean help pages (ko.txt of scripts/bench-corpus.sh, one
//            document a line), section B INDEX_BY_MA, the query words
//            analysed (term expansion 1). The peers index the very index
//            words the section holds, at their word numbers
//            (bench_ma_terms.h), so the same query asks the same terms of
//            all three; query words are Hangul index words that the
//            analyser gives back unchanged.
// A corpus that is not there is skipped.
//
// Not timed: the volume (table T, section B), the FTS5 table (in memory),
// the Xapian database (positions, the text as the document data), the
// server's start with 8 workers.
//
// An op: for the server, RETRIEVE under the vector-boolean model and
// GET_DOCUMENTS_FROM_RESULT of the first 10 without highlighting (top-10),
// or a Boolean RETRIEVE's total (count); for the peers, the 10 best ids with
// their stored text, or the count. Query types: term, AND, OR, phrase,
// NEAR (5) and a prefix (four letters; two Hangul syllables). Every timed
// retrieval is the first of its key in the run (distinct queries); the
// repeats of the top-10 queries are reported apart. With 8 clients: ops a
// second over distinct term and AND queries, Xapian with one database
// object per thread. Beside each type: how many of its queries gave the
// server the count FTS5 gave.
//
// The round trip of CHECK_STATUS is printed beside the codec cost of that
// exchange (both sides, a fresh message each) and a bare loopback
// connection whose accepted descriptor is passed to a second process; the
// 8 clients' CHECK_STATUS rate beside the 8-client figure shows what the
// exchanges alone allow.
//
// Goals, English: each type's top-10 and count median and p95 at most the
// better peer's plus the CHECK_STATUS median; 8-client ops at least
// Xapian's. Korean: each type's top-10 median at most 2x and count median
// at most 3x the better peer's; 8-client ops at least 0.3x Xapian's. Both:
// CHECK_STATUS within 1.5x of codec + bare connection. "NOT met" otherwise.
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xapian.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench_corpus.h"
#include "bench_dictionaries.h"
#include "bench_ma_terms.h"
#include "bench_stats.h"
#include "server_bench_volume.h"
#include "dm/data_manager.h"
#include "protocol/Message.h"
#include "protocol/Transport.h"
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

// Hangul syllables only, at least two, that the analyser gives back as the
// one index word of the query (so the server and the peers ask one term).
bool korean_query_word(const std::string& w) {
    static std::map<std::string, bool> known;
    const auto hit = known.find(w);
    if (hit != known.end()) return hit->second;
    bool ok = w.size() >= 6 && w.size() % 3 == 0;
    for (std::size_t i = 0; ok && i < w.size(); i += 3) {
        const unsigned cp = (static_cast<unsigned char>(w[i]) & 0x0Fu) << 12 |
                            (static_cast<unsigned char>(w[i + 1]) & 0x3Fu) << 6 |
                            (static_cast<unsigned char>(w[i + 2]) & 0x3Fu);
        ok = (static_cast<unsigned char>(w[i]) & 0xF0u) == 0xE0u && cp >= 0xAC00 && cp <= 0xD7A3;
    }
    if (ok) {
        const MaTerms self = MaIndexTerms(w);
        ok = self.size() == 1 && self[0].text == w;
    }
    return known[w] = ok;
}

Words Corpus::at(std::size_t i) const {
    if (!korean) return words(docs[i]);
    const MaTerms& t = terms[i];
    Words out(t.empty() ? 0 : t.back().position + 1);
    for (std::size_t k = 0; k < t.size(); ++k) {
        const bool alone = (k == 0 || t[k - 1].position != t[k].position) &&
                           (k + 1 == t.size() || t[k + 1].position != t[k].position);
        if (alone && korean_query_word(t[k].text)) out[t[k].position] = t[k].text;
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

// Korean: the mid-frequency index words (see MidFrequencyWords) that are
// query words.
Words korean_mid(const std::vector<MaTerms>& terms) {
    std::map<std::string, unsigned> df;
    for (const MaTerms& d : terms) {
        std::set<std::string> once;
        for (const MaTerm& t : d) once.insert(t.text);
        for (const std::string& x : once) ++df[x];
    }
    Words mid;
    for (const auto& [x, n] : df)
        if (n >= terms.size() / 2000 && n <= terms.size() / 20 && korean_query_word(x)) mid.push_back(x);
    return mid;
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

std::string fts_query(int t, const Words& w) {
    switch (t) {
        case TERM: return w[0];
        case AND2: return w[0] + " AND " + w[1];
        case OR2: return w[0] + " OR " + w[1];
        case PHRASE: return "\"" + w[0] + " " + w[1] + "\"";
        case NEAR5: return "NEAR(" + w[0] + " " + w[1] + ", 4)";
        default: return w[0] + "*";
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

// An FTS5 table of the documents: `indexed` is what is indexed (under
// `tokenizer`), `stored` the text an answer gives (empty: the indexed text).
struct Fts {
    sqlite3* db = nullptr;
    sqlite3_stmt* top = nullptr;
    sqlite3_stmt* count = nullptr;
    bool build(const std::vector<std::string>& indexed, const std::vector<std::string>& stored,
               const std::string& tokenizer) {
        if (sqlite3_open(":memory:", &db) != SQLITE_OK) return false;
        if (tokenizer == "ma" && !RegisterMaTokenizer(db)) return false;
        const bool apart = !stored.empty();
        const std::string create = "CREATE VIRTUAL TABLE d USING fts5(body" + std::string(apart ? ", text UNINDEXED" : "") +
                                   ", tokenize='" + tokenizer + "'); BEGIN";
        sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db, apart ? "INSERT INTO d(rowid, body, text) VALUES(?, ?, ?)" : "INSERT INTO d(rowid, body) VALUES(?, ?)",
                           -1, &ins, nullptr);
        for (std::size_t i = 0; i < indexed.size(); ++i) {
            sqlite3_bind_int64(ins, 1, static_cast<sqlite3_int64>(i + 1));
            sqlite3_bind_text(ins, 2, indexed[i].c_str(), -1, SQLITE_STATIC);
            if (apart) sqlite3_bind_text(ins, 3, stored[i].c_str(), -1, SQLITE_STATIC);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        const std::string select = std::string("SELECT rowid, ") + (apart ? "text" : "body") +
                                   " FROM d WHERE d MATCH ? ORDER BY rank LIMIT 10";
        sqlite3_prepare_v2(db, select.c_str(), -1, &top, nullptr);
        sqlite3_prepare_v2(db, "SELECT count(*) FROM d WHERE d MATCH ?", -1, &count, nullptr);
        return top && count;
    }
    double top10(const std::string& q) {
        const auto t0 = Clock::now();
        sqlite3_bind_text(top, 1, q.c_str(), -1, SQLITE_TRANSIENT);
        std::size_t bytes = 0;
        while (sqlite3_step(top) == SQLITE_ROW) bytes += static_cast<std::size_t>(sqlite3_column_bytes(top, 1));
        sqlite3_reset(top);
        if (bytes == ~std::size_t(0)) std::printf("-");
        return since(t0);
    }
    double counted(const std::string& q, unsigned long long& n) {
        const auto t0 = Clock::now();
        sqlite3_bind_text(count, 1, q.c_str(), -1, SQLITE_TRANSIENT);
        n = sqlite3_step(count) == SQLITE_ROW ? static_cast<unsigned long long>(sqlite3_column_int64(count, 0)) : 0;
        sqlite3_reset(count);
        return since(t0);
    }
    ~Fts() {
        sqlite3_finalize(top);
        sqlite3_finalize(count);
        sqlite3_close(db);
    }
};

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

double xapian_count(Xapian::Database& db, const Xapian::Query& q) {
    const auto t0 = Clock::now();
    Xapian::Enquire e(db);
    e.set_query(q);
    e.set_weighting_scheme(Xapian::BoolWeight());
    Xapian::MSet m = e.get_mset(0, 0, db.get_doccount());
    if (m.get_matches_estimated() == ~Xapian::doccount(0)) std::printf("-");
    return since(t0);
}

// The codec of one CHECK_STATUS exchange: request and answer, each
// assembled and parsed by a fresh message.
double codec_check_status() {
    std::vector<double> t;
    for (int i = 0; i < 2000; ++i) {
        const auto t0 = Clock::now();
        for (const char* name : {"CHECK_STATUS", "CHECK_STATUS_RESPONSE"}) {
            Message w;
            w.body.process = name;
            w.AssembleMessage(Cparameter_t());
            char* text = nullptr;
            w.GetOutdata(text);
            Message r;
            r.ParseMessage(text, "XML_BUFFER");
            Cparameter_t p;
            r.GetParameter(p);
            std::free(text);
        }
        t.push_back(since(t0));
    }
    return percentile(t, 0.5);
}

// A bare loopback connection: connect, accept, the accepted descriptor
// passed over a socket pair to a second process, which answers one byte
// and closes; the client reads the byte.
double bare_connection() {
    const int ls = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(ls, 64) != 0 ||
        getsockname(ls, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return 0;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 0;
    const pid_t child = fork();
    if (child == 0) {
        close(pair[0]);
        for (;;) {
            char b;
            int fd = -1;
            if (Read_fd(pair[1], &b, 1, &fd) <= 0 || fd < 0) _exit(0);
            const char one = 1;
            if (write(fd, &one, 1) != 1) _exit(1);
            close(fd);
            if (write(pair[1], &one, 1) != 1) _exit(1);
        }
    }
    close(pair[1]);
    std::vector<double> t;
    for (int i = 0; i < 2000; ++i) {
        const auto t0 = Clock::now();
        const int c = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) break;
        const int s = accept(ls, nullptr, nullptr);
        char b = 0;
        Write_fd(pair[0], &b, 1, s);
        close(s);
        if (read(c, &b, 1) != 1) break;
        close(c);
        if (read(pair[0], &b, 1) != 1) break;  // the second process idle again
        t.push_back(since(t0));
    }
    close(pair[0]);
    waitpid(child, nullptr, 0);
    close(ls);
    return t.empty() ? 0 : percentile(t, 0.5);
}

struct Figures {
    double med = 0, p95 = 0;
};
Figures figures(std::vector<double> v) { return {percentile(v, 0.5) * 1e3, percentile(v, 0.95) * 1e3}; }

// One corpus through the three engines; false when something could not be
// built or started. `codecMs` and `bareMs` are the CHECK_STATUS references.
bool run(Corpus& c, double codecMs, double bareMs) {
    const std::size_t perType = 40;
    const int expansion = c.korean ? 1 : 0;
    Volume v(8);
    auto t0 = Clock::now();
    if (int rc = LoadServerBenchVolume(v, c.docs, c.korean ? "INDEX_BY_MA" : "INDEX_BY_TOKEN")) {
        std::fprintf(stderr, "volume load failed: %d\n", rc);
        return false;
    }
    const double loadSeconds = since(t0);
    std::vector<std::string> peerText;
    if (c.korean) {
        for (const std::string& d : c.docs) c.terms.push_back(MaIndexTerms(d));
        for (const MaTerms& t : c.terms) peerText.push_back(MaPeerText(t));
    }
    Fts fts;
    if (!(c.korean ? fts.build(peerText, c.docs, "ma") : fts.build(c.docs, {}, "unicode61"))) {
        std::fprintf(stderr, "fts5 build failed\n");
        return false;
    }
    TempDir xdir;
    {
        Xapian::WritableDatabase w(xdir.file("xapian"), Xapian::DB_CREATE_OR_OVERWRITE);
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
    Xapian::Database xdb(xdir.file("xapian"));
    std::printf("\n== %s: %zu documents; server volume loaded in %.1f s\n", c.name, c.docs.size(), loadSeconds);

    c.mid = c.korean ? korean_mid(c.terms) : MidFrequencyWords(c.docs);
    std::vector<Words> queries[TYPES];
    pick_queries(c, perType, queries);
    // The mix of every type, top-10 and count of each query, as a client
    // runs a query file: once by one client, and by 8 clients at once in
    // the same order (so equal queries meet in the workers, as they do when
    // users ask the same things). Each run has queries of its own, so every
    // first ask is evaluated.
    std::vector<std::string> mixOne, mixEight;
    for (unsigned seed : {11u, 12u}) {
        std::vector<Words> m[TYPES];
        pick_queries(c, perType, m, seed);
        std::vector<std::string>& to = seed == 11u ? mixOne : mixEight;
        for (std::size_t i = 0; i < perType; ++i)
            for (int t = 0; t < TYPES; ++t)
                if (i < m[t].size()) to.push_back(server_query(t, m[t][i]));
    }
    // Distinct term and AND queries for the 8-client runs.
    std::vector<std::string> many;
    std::vector<Xapian::Query> manyX;
    {
        const Words& mid = c.mid;
        std::set<std::string> seen;
        std::mt19937 rng(7);
        std::uniform_int_distribution<std::size_t> pick(0, mid.size() - 1);
        // Bounded: a small vocabulary runs out of distinct term queries.
        for (std::size_t tries = 0; many.size() < 4000 && tries < 400000; ++tries) {
            Words w = {mid[pick(rng)], mid[pick(rng)]};
            const int t = many.size() % 2 ? AND2 : TERM;
            const std::string q = server_query(t, w);
            if (!seen.insert(q).second) continue;
            many.push_back(q);
            manyX.push_back(xapian_query(t, w));
        }
    }

    Server s(v);
    if (!s.WaitReady()) {
        std::fprintf(stderr, "server did not start:\n%s\n", s.Drain().c_str());
        return false;
    }
    // CHECK_STATUS round trips.
    std::vector<double> rtt;
    for (int i = 0; i < 300; ++i) {
        const auto c0 = Clock::now();
        Cparameter_t r, a;
        if (Request(v.port, "CHECK_STATUS", r, a) == "CHECK_STATUS_RESPONSE") rtt.push_back(since(c0));
    }
    const double checkMs = percentile(rtt, 0.5) * 1e3;

    std::vector<double> top[3][TYPES], cnt[3][TYPES], repeats;
    unsigned failed = 0, same[TYPES] = {};
    for (int t = 0; t < TYPES; ++t) {
        for (const Words& w : queries[t]) {
            double sec = 0;
            unsigned long long n = 0, peer = 0;
            const std::string q = server_query(t, w);
            if (server_top10(v.port, q, expansion, sec)) top[0][t].push_back(sec); else ++failed;
            if (server_top10(v.port, q, expansion, sec)) repeats.push_back(sec);
            if (server_count(v.port, q, expansion, sec, n)) cnt[0][t].push_back(sec); else ++failed;
            top[1][t].push_back(fts.top10(fts_query(t, w)));
            cnt[1][t].push_back(fts.counted(fts_query(t, w), peer));
            if (n == peer) ++same[t];
            const Xapian::Query xq = xapian_query(t, w);
            top[2][t].push_back(xapian_top10(xdb, xq));
            cnt[2][t].push_back(xapian_count(xdb, xq));
        }
    }

    // 8 clients: each takes the next distinct query (top-10 ops).
    const int clients = 8;
    const double seconds = 5;
    std::atomic<std::size_t> next{0};
    std::atomic<unsigned> served{0};
    auto runFor = [&](auto op) {
        next = 0;
        served = 0;
        const auto began = Clock::now();
        const Clock::time_point end =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        std::vector<std::thread> threads;
        for (int k = 0; k < clients; ++k)
            threads.emplace_back([&, k] {
                op(k, end);
            });
        for (std::thread& th : threads) th.join();
        // The server's clients stop early when the distinct queries run out.
        return served / since(began);
    };
    const double serverRate = runFor([&](int, Clock::time_point end) {
        while (Clock::now() < end) {
            const std::size_t i = next++;
            if (i >= many.size()) return;
            double sec = 0;
            if (server_top10(v.port, many[i], expansion, sec)) ++served;
        }
    });
    // The same 8 clients asking CHECK_STATUS: the rate of exchanges that the
    // connection per request and the parent's hand-over allow by
    // themselves (a top-10 op takes two).
    const double checkRate = runFor([&](int, Clock::time_point end) {
        while (Clock::now() < end) {
            Cparameter_t r, a;
            if (Request(v.port, "CHECK_STATUS", r, a) == "CHECK_STATUS_RESPONSE") ++served;
        }
    });
    // The mix: an op is one top-10 or one count.
    auto mixOp = [&](const std::string& q) {
        double sec = 0;
        unsigned long long n = 0;
        if (server_top10(v.port, q, expansion, sec)) ++served;
        if (server_count(v.port, q, expansion, sec, n)) ++served;
    };
    const double mixOneRate = runFor([&](int k, Clock::time_point end) {
        if (k != 0) return;
        for (std::size_t i = 0; i < mixOne.size() && Clock::now() < end; ++i) mixOp(mixOne[i]);
    });
    const double mixEightRate = runFor([&](int, Clock::time_point end) {
        for (std::size_t i = 0; i < mixEight.size() && Clock::now() < end; ++i) mixOp(mixEight[i]);
    });
    const double xapianRate = runFor([&](int, Clock::time_point end) {
        Xapian::Database own(xdir.file("xapian"));
        while (Clock::now() < end) {
            const std::size_t i = next++ % manyX.size();
            xapian_top10(own, manyX[i]);
            ++served;
        }
    });
    s.Stop(SIGUSR1);

    std::printf("CHECK_STATUS round trip median %.3f ms; codec of the exchange %.3f ms, bare connection with the "
                "descriptor passed %.3f ms: ratio %.2f (goal <= 1.5): %s\n",
                checkMs, codecMs, bareMs, checkMs / (codecMs + bareMs),
                checkMs <= 1.5 * (codecMs + bareMs) ? "met" : "NOT met");
    // The goal of a type: English, median and p95 within the better peer's
    // plus a round trip; Korean, the median within a multiple of the better
    // peer's (2 for top-10, 3 for count).
    bool all = true;
    for (int kind = 0; kind < 2; ++kind) {
        const double times = kind == 0 ? 2 : 3;
        char goal[96];
        if (c.korean)
            std::snprintf(goal, sizeof goal, "median <= %.0f x better peer's", times);
        else
            std::snprintf(goal, sizeof goal, "median and p95 <= better peer's + %.3f", checkMs);
        std::printf("\n%s (ms)   %-8s %9s %9s %9s %9s %9s %9s  ratio  same count  goal: %s\n",
                    kind == 0 ? "top-10" : "count ", "type", "ours med", "ours p95", "fts5 med", "fts5 p95",
                    "xap med", "xap p95", goal);
        for (int t = 0; t < TYPES; ++t) {
            auto& set = kind == 0 ? top : cnt;
            const Figures o = figures(set[0][t]), f = figures(set[1][t]), x = figures(set[2][t]);
            const double bestMed = std::min(f.med, x.med), bestP95 = std::min(f.p95, x.p95);
            const bool met = c.korean ? o.med <= times * bestMed
                                      : o.med <= bestMed + checkMs && o.p95 <= bestP95 + checkMs;
            all = all && met;
            std::printf("           %-8s %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f  %5.2f  %4u/%-4zu   %s\n", kTypeNames[t],
                        o.med, o.p95, f.med, f.p95, x.med, x.p95, o.med / bestMed, same[t], queries[t].size(),
                        met ? "met" : "NOT met");
        }
    }
    const double rateGoal = c.korean ? 0.3 : 1;
    const Figures r = figures(repeats);
    std::printf("\nrepeated top-10 (served from the set store): median %.3f ms, p95 %.3f ms\n", r.med, r.p95);
    std::printf("8 clients, 8 workers, top-10 of distinct queries: ours %.0f ops/s, xapian (8 threads) %.0f ops/s: "
                "ratio %.2f (goal >= %g): %s\n",
                serverRate, xapianRate, serverRate / xapianRate, rateGoal,
                serverRate >= rateGoal * xapianRate ? "met" : "NOT met");
    std::printf("mix of every type (top-10 and count), the same query file: one client %.0f ops/s, 8 clients %.0f "
                "ops/s (%.2fx one client)\n",
                mixOneRate, mixEightRate, mixEightRate / mixOneRate);
    std::printf("8 clients, 8 workers, CHECK_STATUS alone: %.0f exchanges/s (%.0f top-10 ops/s at two exchanges each)\n",
                checkRate, checkRate / 2);
    std::printf("failed server ops: %u\ngoal (%s): every type %s: %s\n", failed, c.name,
                c.korean ? "within its multiple of the better peer" : "within the better peer plus a round trip",
                all ? "met" : "NOT met");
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
    const bool haveKo = (only.empty() || only == "ko") && LoadCorpusLines("ko.txt", 250000, 1, ko.docs);
    if (!haveEn && !haveKo) {
        std::printf("server_peer_bench: no corpus (set QUARVEL_BENCH_CORPUS, see scripts/bench-corpus-en.sh and "
                    "scripts/bench-corpus.sh); skipped\n");
        return 0;
    }
    if (!haveEn) std::printf("English corpus not read; skipped\n");
    if (!haveKo) std::printf("Korean corpus not read; skipped\n");
    const double codecMs = codec_check_status() * 1e3;
    const double bareMs = bare_connection() * 1e3;
    bool ok = true;
    if (haveEn) ok = run(en, codecMs, bareMs);
    if (ok && haveKo) {
        // The volume's appends and the peers' terms analyse in this process;
        // the server's workers share the same segments.
        const std::string root = BenchInstallRoot();
        if (IDX_InitIDX(root.c_str()) != 0) {
            std::fprintf(stderr, "the dictionaries of %s/lib/q_dic cannot be loaded\n", root.c_str());
            ok = false;
        } else {
            ok = run(ko, codecMs, bareMs);
            IDX_CloseIDX();
        }
    }
    RemoveSegments();
    return ok ? 0 : 1;
}
