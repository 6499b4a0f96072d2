// The boolean model against two other evaluators over one generated corpus
// of 2,000 documents in an INDEX_BY_TOKEN section: a plain in-memory
// evaluator written here (AND, OR, NOT, phrases, WITHIN, NEAR and a nested
// query), and SQLite FTS5 with its unicode61 tokenizer where the two
// languages mean the same thing (AND, OR, NOT, phrases, NEAR).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <random>
#include <set>

#include "support/postings.h"
#include "support/query_nodes.h"
#include "varivuz/Boolean.h"

using namespace engine_test;

namespace {

using Docs = std::vector<std::vector<std::string>>;  // document id - 1 -> words
using Ids = std::set<unsigned>;

// Positions (1-based) of a word in a document.
std::vector<int> positions(const std::vector<std::string>& d, const std::string& w) {
    // Ascending, and counted from 1: "wa" in "wa wb wa" gives 1 and 3. A word the document lacks
    // gives an empty list, which the callers take as no match.
    std::vector<int> p;
    for (std::size_t i = 0; i < d.size(); ++i)
        if (d[i] == w) p.push_back(static_cast<int>(i) + 1);
    return p;
}

// The in-memory evaluator: a query is a list of words with an operator.
struct Plain {
    const Docs& docs;
    Ids with(const std::string& w) const {
        Ids out;
        for (std::size_t i = 0; i < docs.size(); ++i)
            if (!positions(docs[i], w).empty()) out.insert(static_cast<unsigned>(i + 1));
        return out;
    }
    // Documents where the words follow one another within `gap` words each
    // (ordered), or around one another (near, two words).
    Ids proximity(const std::vector<std::string>& ws, int gap, bool ordered) const {
        // For each document `at` holds the positions of the latest word that are in reach of the
        // word before it. With the words a b c, a gap of 2 and the text "a x b c", it goes from
        // {1} to {3} (3 - 1 = 2) to {4}, so the document is in.
        Ids out;
        for (std::size_t i = 0; i < docs.size(); ++i) {
            std::vector<int> at = positions(docs[i], ws[0]);
            for (std::size_t k = 1; k < ws.size() && !at.empty(); ++k) {
                std::vector<int> next;
                for (int q : positions(docs[i], ws[k]))
                    for (int p : at) {
                        // In order, a q before p gives a negative distance and fails the test
                        // below; near drops the sign, so positions 2 and 5 are 3 apart either way.
                        const int d = ordered ? q - p : std::abs(q - p);
                        if (d >= 0 && d <= gap) {
                            next.push_back(q);
                            break;
                        }
                    }
                at = next;
            }
            if (!at.empty()) out.insert(static_cast<unsigned>(i + 1));
        }
        return out;
    }
};

// The corpus is built once and shared by the tests, which only read it. Each document goes to
// three places under one id: the engine's table, `docs` and the FTS5 table, so the id sets of the
// evaluators can be compared directly.
class BooleanDifferential : public ::testing::Test {
protected:
    static constexpr unsigned kDocs = 2000;
    static constexpr unsigned kVocab = 300;

    static void SetUpTestSuite() {
        g = new EngineGlobals(
            "<CreateTableSchema name=\"s\" use-aux-db=\"no\">"
            "<BasicSection name=\"B\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
            "</CreateTableSchema><CreateTable table-name=\"t\" with-schema=\"s\"/>");
        ASSERT_EQ(g->vol.status(), 0);
        docs = new Docs;
        std::mt19937 rng(20261219);
        // Zipf-like word choice: a few frequent words, a long tail.
        std::vector<double> zipf;
        // Word i gets the weight 1 / (i + 1). The 300 weights add up to about 6.28, so word 0 is
        // drawn about once in six times and word 299 about once in 1,900.
        for (unsigned i = 1; i <= kVocab; ++i) zipf.push_back(1.0 / i);
        std::discrete_distribution<unsigned> pick(zipf.begin(), zipf.end());
        std::uniform_int_distribution<int> len(3, 25);
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE VIRTUAL TABLE d USING fts5(body, tokenize='unicode61')", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        sqlite3_stmt* ins = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO d(rowid, body) VALUES(?, ?)", -1, &ins, nullptr), SQLITE_OK);
        ASSERT_EQ(g->vol.dm().OpenTable("t", true), 0);
        for (unsigned i = 0; i < kDocs; ++i) {
            std::vector<std::string> d;
            std::string text;
            for (int k = len(rng); k > 0; --k) {
                d.push_back(word(pick(rng)));
                text += (text.empty() ? "" : " ") + d.back();
            }
            q_rec_t did = 0;
            ASSERT_EQ(g->vol.dm().OnlineAppendDocument({section_t("B", text)}, did), 0);
            // `Plain` takes a document's id from its place in `docs`, index plus one, so the
            // engine has to number the documents 1, 2, 3 in the order of insertion.
            ASSERT_EQ(did, i + 1);
            docs->push_back(d);
            sqlite3_bind_int64(ins, 1, did);
            sqlite3_bind_text(ins, 2, text.c_str(), -1, SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(ins), SQLITE_DONE);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        ASSERT_EQ(g->vol.dm().CloseTable(), 0);
        g->refresh();
    }
    static void TearDownTestSuite() {
        sqlite3_close(db);
        delete docs;
        delete g;
        g = nullptr;
    }

    Ids engine(const std::vector<RureDavar>& q) {
        // `q` is in postfix order: the operands first, then their operator.
        Boolean m({"t"}, q);
        EXPECT_EQ(m.Evaluate(), 0);
        ZEZORerevoVuri_v r;
        // The 0 sets no limit on the hits; a cut list could not equal the full sets it is compared
        // with.
        EXPECT_EQ(m.Result(0, r, false), 0);
        Ids out;
        for (const RUVEVezideViriv_e& grp : r.m_groupList)
            for (const set_post_t& h : grp.m_didList) out.insert(h.DID);
        // The set folds a document listed twice into one, so a repeat that the total counts shows
        // up here.
        EXPECT_EQ(out.size(), r.m_totalDF);
        return out;
    }
    Ids fts(const std::string& match) {
        sqlite3_stmt* st = nullptr;
        // The match text is bound, not pasted in, so the double quotes of a phrase need no
        // escaping in the SQL; FTS5 still parses the text in its own query language.
        EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT rowid FROM d WHERE d MATCH ?", -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_text(st, 1, match.c_str(), -1, SQLITE_TRANSIENT);
        Ids out;
        while (sqlite3_step(st) == SQLITE_ROW) out.insert(static_cast<unsigned>(sqlite3_column_int64(st, 0)));
        sqlite3_finalize(st);
        return out;
    }
    // Pairs of distinct words, frequent and rare mixed.
    std::vector<std::pair<std::string, std::string>> pairs(unsigned n) {
        // The seed depends on `n` alone, so both tests that ask for 25 pairs get the same ones.
        std::mt19937 rng(n * 7919);
        std::uniform_int_distribution<unsigned> w(0, 60);
        std::vector<std::pair<std::string, std::string>> out;
        while (out.size() < n) {
            const unsigned a = w(rng), b = w(rng);
            // A word paired with itself is passed over: `proximity` would let one occurrence match
            // itself at distance 0, where a phrase in FTS5 needs two.
            if (a != b) out.emplace_back(word(a), word(b));
        }
        return out;
    }

    static EngineGlobals* g;
    static Docs* docs;
    static sqlite3* db;
};

EngineGlobals* BooleanDifferential::g = nullptr;
Docs* BooleanDifferential::docs = nullptr;
sqlite3* BooleanDifferential::db = nullptr;

Ids both(const Ids& a, const Ids& b) {
    Ids out;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}
Ids either(Ids a, const Ids& b) {
    a.insert(b.begin(), b.end());
    return a;
}
Ids without(const Ids& a, const Ids& b) {
    Ids out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

TEST_F(BooleanDifferential, BooleanOperators) {
    Plain plain{*docs};
    EXPECT_GT(plain.with(word(0)).size(), 500u);  // the corpus is not trivial
    EXPECT_EQ(fts(word(0)), plain.with(word(0)));
    for (const auto& [a, b] : pairs(25)) {
        const Ids A = plain.with(a), B = plain.with(b);
        const RureDavar ta = term("B", a), tb = term("B", b);
        EXPECT_EQ(engine({ta}), A) << a;
        EXPECT_EQ(engine({ta, tb, op(QOPERATOR_AND)}), both(A, B)) << a << " AND " << b;
        EXPECT_EQ(engine({ta, tb, op(QOPERATOR_OR)}), either(A, B)) << a << " OR " << b;
        EXPECT_EQ(engine({ta, tb, op(QOPERATOR_NOT)}), without(A, B)) << a << " NOT " << b;
        EXPECT_EQ(fts(a + " AND " + b), both(A, B));
        EXPECT_EQ(fts(a + " OR " + b), either(A, B));
        EXPECT_EQ(fts(a + " NOT " + b), without(A, B));
    }
}

TEST_F(BooleanDifferential, PhrasesWithinAndNear) {
    Plain plain{*docs};
    int nonEmpty = 0;
    for (const auto& [a, b] : pairs(25)) {
        const RureDavar ta = term("B", a), tb = term("B", b);
        // a phrase: each word at most one word after the one before
        const Ids phrase = plain.proximity({a, b}, 1, true);
        // The words of a pair differ, so they cannot share a position, and a gap of at most 1
        // means the very next word.
        EXPECT_EQ(engine({ta, tb, op(QOPERATOR_WITHIN, 1)}), phrase) << '"' << a << ' ' << b << '"';
        EXPECT_EQ(fts("\"" + a + " " + b + "\""), phrase) << a << ' ' << b;
        // Counts the pairs with a phrase hit: evaluators that agree on nothing but empty sets
        // would show little.
        nonEmpty += !phrase.empty();
        for (int d : {2, 5}) {
            EXPECT_EQ(engine({ta, tb, op(QOPERATOR_WITHIN, d)}), plain.proximity({a, b}, d, true))
                << a << " W/" << d << ' ' << b;
            const Ids near = plain.proximity({a, b}, d, false);
            EXPECT_EQ(engine({ta, tb, op(QOPERATOR_NEAR, d)}), near) << a << " N/" << d << ' ' << b;
            // FTS5 counts the words between the two
            EXPECT_EQ(fts("NEAR(" + a + " " + b + ", " + std::to_string(d - 1) + ")"), near) << a << ' ' << b;
        }
    }
    EXPECT_GT(nonEmpty, 3);  // the corpus holds phrases to find
}

TEST_F(BooleanDifferential, ThreeWordPhrasesAndNestedQueries) {
    Plain plain{*docs};
    const std::vector<std::string> w{word(0), word(1), word(2)};
    const Ids phrase = plain.proximity(w, 1, true);
    // The second WITHIN takes the result of the first as its left operand, and its gap must count
    // from the second word. With the words at 4, 5 and 6 the steps are 5 - 4 and 6 - 5; counted
    // from the first word, 6 - 4 = 2 would miss the phrase.
    EXPECT_EQ(
        engine({term("B", w[0]), term("B", w[1]), op(QOPERATOR_WITHIN, 1), term("B", w[2]), op(QOPERATOR_WITHIN, 1)}),
        phrase);
    EXPECT_EQ(fts("\"" + w[0] + " " + w[1] + " " + w[2] + "\""), phrase);
    for (const auto& [a, b] : pairs(10)) {
        const std::string c = word(3);
        const Ids expect = both(either(plain.with(a), plain.with(b)), plain.with(c));
        EXPECT_EQ(engine({term("B", a), term("B", b), op(QOPERATOR_OR), term("B", c), op(QOPERATOR_AND)}), expect);
        // The parentheses are needed, as FTS5 binds AND tighter than OR; the postfix form above
        // gets the grouping from the order of its nodes.
        EXPECT_EQ(fts("(" + a + " OR " + b + ") AND " + c), expect);
    }
}

}  // namespace
