// The REVO requests on a running server: schema views, refused statements,
// results of one table (set, order, distinct), aggregates, joins and their
// pages, the document-list limit, the row limit of a join step, several
// workers sharing the temporary database, and many clients paging their
// own join and aggregate results at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/requests.h"

using namespace server_test;

namespace {

// Sends SQL-like statements to a live server and checks the rows, their order, the result kinds
// and the refusals. The fixture creates two tables, lets a derived class write more rows, starts
// the server and then appends a small fixed set of rows by request. A test sends a statement first
// and then hands the fields of its answer back to fetch pages, so a page depends on the result the
// server still keeps. The load tests compute the rows of a statement beforehand and compare them
// with what many threads are served at the same time.
const std::string kTables =
    "<CreateTableSchema name=\"staff\" use-aux-db=\"no\"><PrimaryKey sections=\"id\"/>"
    "<BasicSection name=\"id\" data-type=\"QCHAR[16]\" index-type=\"INDEX_AS_IS\"/>"
    "<BasicSection name=\"dept\" data-type=\"QSTRING\" index-type=\"INDEX_AS_IS\"/>"
    "<BasicSection name=\"pay\" data-type=\"QINT\" index-type=\"INDEX_AS_NUMERIC\"/>"
    "<BasicSection name=\"name\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
    "</CreateTableSchema>"
    "<CreateTableSchema name=\"unit\" use-aux-db=\"no\"><PrimaryKey sections=\"code\"/>"
    "<BasicSection name=\"code\" data-type=\"QSTRING\" index-type=\"INDEX_AS_IS\"/>"
    "<BasicSection name=\"title\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
    "</CreateTableSchema>"
    "<CreateTable table-name=\"emp\" with-schema=\"staff\"/>"
    "<CreateTable table-name=\"dpt\" with-schema=\"unit\"/>";

using Texts = std::vector<std::string>;

// emp (table 1): ann a 10, zed a 30, cid b 5, bob c 30; dpt (table 2): a
// alpha, b beta.
void Load(const Volume& v) {
    // The rows are chosen for their edges: dept "a" occurs twice, dept "c" has no dpt row and so
    // drops out of joins, and zed and bob tie at pay 30. Their order here matters too, since
    // unsorted pages are expected in append order.
    const std::vector<Pairs> emp = {{{"id", "e1"}, {"dept", "a"}, {"pay", "10"}, {"name", "ann"}},
                                    {{"id", "e2"}, {"dept", "a"}, {"pay", "30"}, {"name", "zed"}},
                                    {{"id", "e3"}, {"dept", "b"}, {"pay", "5"}, {"name", "cid"}},
                                    {{"id", "e4"}, {"dept", "c"}, {"pay", "30"}, {"name", "bob"}}};
    // A failed ASSERT leaves only Load, not its caller. Load is the last step of SetUp, and gtest
    // skips the test body after a fatal failure there, so no test runs on half the rows.
    for (const Pairs& p : emp)
        ASSERT_EQ(Documents(v, "APPEND_DOCUMENT", {Document(1, 0, p)}).process, "APPEND_DOCUMENT_RESPONSE");
    for (const Pairs& p : std::vector<Pairs>{{{"code", "a"}, {"title", "alpha"}}, {{"code", "b"}, {"title", "beta"}}})
        ASSERT_EQ(Documents(v, "APPEND_DOCUMENT", {Document(2, 0, p)}).process, "APPEND_DOCUMENT_RESPONSE");
}

// A refused statement also comes back as an Answer, with process "ERROR" and the code and text in
// its record, so callers check process before they use the other fields.
Answer Revo(const Volume& v, const std::string& statement) {
    Cparameter_t r;
    r.query = statement;
    return Send(v, "REVO_RETRIEVE", r);
}

// A page of what REVO_RETRIEVE answered, sent back as a client does.
Answer Page(const Volume& v, const Cparameter_t& result, uint32_t start, uint32_t counter) {
    // The fields go back whatever the kind of result, so a caller need not know whether the server
    // finds it by set_id or by result_table_name.
    Cparameter_t r;
    r.query_type = result.query_type;
    r.set_id = result.set_id;
    r.total_df = result.total_df;
    r.result_table_name = result.result_table_name;
    r.section_namelist = result.section_namelist;
    r.start_position = start;
    r.counter = counter;
    return Send(v, "REVO_GET_DOCUMENTS_FROM_RESULT", r);
}

std::string Value(const Cdocument_t& d, const std::string& name) {
    for (const Csection_t& s : d.sections)
        if (s.section_name == name) return s.section_value;
    return "<none>";
}

// One entry for each document, in the order of the answer, so comparing the list also checks the
// length and the order of the page.
Texts Column(const Answer& a, const std::string& name) {
    Texts out;
    for (const Cdocument_t& d : a.record.documents) out.push_back(Value(d, name));
    return out;
}

// SetUp keeps a fixed order: tables, Prepare, server start, Load. Prepare writes straight to the
// volume and so has to be done before the server runs, while Load needs a server that is ready.
// Derived classes pick the number of workers and extra settings through the constructor.
class RevoServer : public ::testing::Test {
protected:
    explicit RevoServer(int workers = 2, const std::string& extra = "") : v(workers, extra) {}
    void SetUp() override {
        ASSERT_EQ(CreateTables(v, kTables), 0);
        // Prepare can fail with an ASSERT, which returns only from Prepare; this check stops SetUp
        // as well, before a server is started on an unfinished volume.
        ASSERT_NO_FATAL_FAILURE(Prepare());
        server = std::make_unique<Server>(v);
        ASSERT_TRUE(server->WaitReady()) << server->Drain();
        Load(v);
    }
    // What the volume holds before the server starts (besides Load's rows).
    virtual void Prepare() {}
    // Declared before server and therefore destroyed after it, so the volume outlives the server
    // that works on it.
    Volume v;
    std::unique_ptr<Server> server;
};

// The limit of 2 is below the four rows of emp, so an aggregate over the whole table goes past it.
class RevoServerWithLimit : public RevoServer {
protected:
    RevoServerWithLimit() : RevoServer(1, "<RETRIEVE MAX_DOCUMENT_LIST_SIZE=\"2\"/>") {}
};

class RevoServerFourWorkers : public RevoServer {
protected:
    RevoServerFourWorkers() : RevoServer(4) {}
};

}  // namespace

TEST_F(RevoServer, SchemaViewsAndRefusals) {
    Answer a = Revo(v, "SHOW TABLES");
    ASSERT_EQ(a.process, "REVO_RETRIEVE_RESPONSE") << a.record.errmsg;
    // Schema views are of query_type 4. Further down, 1 is expected for rows of one table, 2 for
    // joins, 3 for aggregates and 0 for EXIT.
    EXPECT_EQ(a.record.query_type, 4);
    EXPECT_EQ(a.record.table_namelist, (Texts{"emp", "dpt"}));

    a = Revo(v, "DESC dpt");
    ASSERT_EQ(a.process, "REVO_RETRIEVE_RESPONSE") << a.record.errmsg;
    EXPECT_EQ(a.record.query_type, 4);
    EXPECT_EQ(a.record.result_table_name, "dpt");
    ASSERT_EQ(a.record.schemas.size(), 1u);
    EXPECT_EQ(a.record.schemas[0].schema_name, "unit");

    // The code tells the kind of refusal: DESC of an unknown table has its own, statements that
    // cannot be accepted as written share -9021, and SUM over the text section name fails on the
    // type with -9001.
    const struct {
        std::string statement;
        int code;
        std::string text;
    } cases[] = {
        {"DESC zz", -9022, "REVO - Wrong table name"},
        {"SELECT FROM emp", -9021, "syntax error at FROM"},
        {"SELECT * FROM zz", -9021, "Table does not exist: zz"},
        {"SELECT dept, COUNT(*) FROM emp", -9021, "GROUP BY clause is needed."},
        {"SELECT SUM(name) FROM emp", -9001, "Unsupported Type for Sum or Avg"},
    };
    for (const auto& c : cases) {
        a = Revo(v, c.statement);
        EXPECT_EQ(a.process, "ERROR") << c.statement;
        EXPECT_EQ(a.record.errcode, c.code) << c.statement;
        EXPECT_EQ(a.record.errmsg, c.text) << c.statement;
    }
    a = Revo(v, "EXIT");
    EXPECT_EQ(a.process, "REVO_RETRIEVE_RESPONSE");
    EXPECT_EQ(a.record.query_type, 0);
}

TEST_F(RevoServer, ResultsOfOneTable) {
    Answer all = Revo(v, "SELECT * FROM emp");
    ASSERT_EQ(all.process, "REVO_RETRIEVE_RESPONSE") << all.record.errmsg;
    EXPECT_EQ(all.record.query_type, 1);
    EXPECT_EQ(all.record.total_df, 4u);
    EXPECT_NE(all.record.set_id, 0u);
    // "*" stands for the sections in the order the schema declares them.
    EXPECT_EQ(all.record.section_namelist, (Texts{"id", "dept", "pay", "name"}));
    Answer page = Page(v, all.record, 1, 2);
    ASSERT_EQ(page.process, "REVO_GET_DOCUMENTS_FROM_RESULT_RESPONSE") << page.record.errmsg;
    // start counts from 0, so a page from 1 with two rows skips ann.
    EXPECT_EQ(Column(page, "name"), (Texts{"zed", "cid"}));

    Answer found = Revo(v, "SELECT name FROM emp WHERE pay > 6");
    ASSERT_EQ(found.process, "REVO_RETRIEVE_RESPONSE") << found.record.errmsg;
    EXPECT_EQ(found.record.query_type, 1);
    // 10, 30 and 30 pass and 5 does not. The comparison has to be numeric: as texts, "10" and "30"
    // both sort before "6" and nothing would be found.
    EXPECT_EQ(found.record.total_df, 3u);

    // One key, then two: the second key orders the rows the first leaves
    // equal, also after the one-key order was made and kept.
    Answer one = Revo(v, "SELECT name, pay FROM emp ORDER BY pay DESC");
    ASSERT_EQ(one.process, "REVO_RETRIEVE_RESPONSE") << one.record.errmsg;
    // zed and bob tie at 30 and stay in append order; the second statement below turns them round
    // by name.
    EXPECT_EQ(Column(Page(v, one.record, 0, 4), "name"), (Texts{"zed", "bob", "ann", "cid"}));
    Answer two = Revo(v, "SELECT name, pay FROM emp ORDER BY pay DESC, name");
    ASSERT_EQ(two.process, "REVO_RETRIEVE_RESPONSE") << two.record.errmsg;
    EXPECT_EQ(Column(Page(v, two.record, 0, 4), "name"), (Texts{"bob", "zed", "ann", "cid"}));
    EXPECT_EQ(Column(Page(v, two.record, 0, 4), "pay"), (Texts{"30", "30", "10", "5"}));

    Answer distinct = Revo(v, "SELECT DISTINCT dept FROM emp");
    ASSERT_EQ(distinct.process, "REVO_RETRIEVE_RESPONSE") << distinct.record.errmsg;
    EXPECT_EQ(distinct.record.total_df, 3u);
    Texts depts = Column(Page(v, distinct.record, 0, 10), "dept");
    // Sorted here because this test expects no particular order from DISTINCT, only its three
    // values.
    std::sort(depts.begin(), depts.end());
    EXPECT_EQ(depts, (Texts{"a", "b", "c"}));
}

TEST_F(RevoServer, AggregatesAreAnsweredWhole) {
    Answer a = Revo(v, "SELECT dept, COUNT(*) FROM emp GROUP BY dept");
    ASSERT_EQ(a.process, "REVO_RETRIEVE_RESPONSE") << a.record.errmsg;
    EXPECT_EQ(a.record.query_type, 3);
    EXPECT_EQ(a.record.total_df, 3u);
    EXPECT_FALSE(a.record.result_table_name.empty());
    // The position and count are ignored for an aggregate: asking for one row from 2, or for none
    // from 7, still answers the three groups.
    for (const auto& [start, counter] : {std::pair{0u, 3u}, {2u, 1u}, {7u, 0u}}) {
        const Answer page = Page(v, a.record, start, counter);
        ASSERT_EQ(page.process, "REVO_GET_DOCUMENTS_FROM_RESULT_RESPONSE") << page.record.errmsg;
        EXPECT_EQ(Column(page, "dept"), (Texts{"a", "b", "c"})) << start;
        EXPECT_EQ(Column(page, "COUNT(*)"), (Texts{"2", "1", "1"})) << start;
    }
    a = Revo(v, "SELECT dept, SUM(pay), COUNT(*) FROM emp GROUP BY dept ORDER BY dept DESC");
    ASSERT_EQ(a.process, "REVO_RETRIEVE_RESPONSE") << a.record.errmsg;
    const Answer page = Page(v, a.record, 0, 3);
    // Descending by dept: c has 30, b has 5 and a has 10 + 30 = 40.
    EXPECT_EQ(Column(page, "SUM(pay)"), (Texts{"30", "5", "40"}));
    EXPECT_EQ(Column(page, "COUNT(*)"), (Texts{"1", "1", "2"}));
    // Groups by a number come in numeric order; by two sections, the first
    // decides.
    a = Revo(v, "SELECT pay, COUNT(*) FROM emp GROUP BY pay");
    ASSERT_EQ(a.process, "REVO_RETRIEVE_RESPONSE") << a.record.errmsg;
    // As texts the order would be "10", "30", "5".
    EXPECT_EQ(Column(Page(v, a.record, 0, 3), "pay"), (Texts{"5", "10", "30"}));
    EXPECT_EQ(Column(Page(v, a.record, 0, 3), "COUNT(*)"), (Texts{"1", "1", "2"}));
    a = Revo(v, "SELECT pay, dept, COUNT(*) FROM emp GROUP BY pay, dept");
    ASSERT_EQ(a.process, "REVO_RETRIEVE_RESPONSE") << a.record.errmsg;
    const Answer byTwo = Page(v, a.record, 0, 4);
    EXPECT_EQ(Column(byTwo, "pay"), (Texts{"5", "10", "30", "30"}));
    EXPECT_EQ(Column(byTwo, "dept"), (Texts{"b", "a", "a", "c"}));
    a = Revo(v, "SELECT MAX(pay) FROM emp");
    ASSERT_EQ(a.process, "REVO_RETRIEVE_RESPONSE") << a.record.errmsg;
    EXPECT_EQ(Column(Page(v, a.record, 0, 1), "MAX(pay)"), (Texts{"30"}));
}

TEST_F(RevoServer, Joins) {
    Answer a = Revo(v, "SELECT emp.name, dpt.title FROM emp, dpt WHERE emp.dept = dpt.code");
    ASSERT_EQ(a.process, "REVO_RETRIEVE_RESPONSE") << a.record.errmsg;
    EXPECT_EQ(a.record.query_type, 2);
    // bob's dept "c" matches no code, so three of the four emp rows are joined.
    EXPECT_EQ(a.record.total_df, 3u);
    Answer page = Page(v, a.record, 1, 5);
    ASSERT_EQ(page.process, "REVO_GET_DOCUMENTS_FROM_RESULT_RESPONSE") << page.record.errmsg;
    // Five rows are asked for from 1 and two are left, so the page is simply shorter. A start
    // equal to the total, as below, gives an empty page and no error.
    EXPECT_EQ(Column(page, "emp.name"), (Texts{"zed", "cid"}));
    EXPECT_EQ(Column(page, "dpt.title"), (Texts{"alpha", "beta"}));
    EXPECT_TRUE(Page(v, a.record, 3, 5).record.documents.empty());

    a = Revo(v, "SELECT emp.name FROM emp, dpt WHERE emp.dept = dpt.code AND dpt.title = 'beta'");
    ASSERT_EQ(a.process, "REVO_RETRIEVE_RESPONSE") << a.record.errmsg;
    EXPECT_EQ(Column(Page(v, a.record, 0, 5), "emp.name"), (Texts{"cid"}));

    a = Revo(v, "SELECT emp.name FROM emp, dpt WHERE emp.dept = dpt.code AND dpt.title = 'zzz'");
    ASSERT_EQ(a.process, "REVO_RETRIEVE_RESPONSE") << a.record.errmsg;
    // A join that finds nothing is still a result of type 2 and can be paged like one; its page is
    // a normal response without documents.
    EXPECT_EQ(a.record.query_type, 2);
    EXPECT_EQ(a.record.total_df, 0u);
    page = Page(v, a.record, 0, 5);
    EXPECT_EQ(page.process, "REVO_GET_DOCUMENTS_FROM_RESULT_RESPONSE") << page.record.errmsg;
    EXPECT_TRUE(page.record.documents.empty());

    a = Revo(v, "SELECT dpt.title, COUNT(*) FROM emp, dpt WHERE emp.dept = dpt.code GROUP BY dpt.title");
    ASSERT_EQ(a.process, "REVO_RETRIEVE_RESPONSE") << a.record.errmsg;
    EXPECT_EQ(a.record.query_type, 3);
    page = Page(v, a.record, 0, 1);
    // This result is of type 3, so both groups come back although the page asks for one row.
    EXPECT_EQ(Column(page, "dpt.title"), (Texts{"alpha", "beta"}));
    EXPECT_EQ(Column(page, "COUNT(*)"), (Texts{"2", "1"}));

    // A table name the store does not have is refused.
    Cparameter_t forged = a.record;
    forged.result_table_name = "../x";
    page = Page(v, forged, 0, 1);
    EXPECT_EQ(page.process, "ERROR");
    EXPECT_EQ(page.record.errcode, -6412);
}

// An aggregate reads every document of its set as one document list.
TEST_F(RevoServerWithLimit, AggregateOverTheDocumentListLimit) {
    // The set has four documents against a limit of 2. The statement is refused as a whole; it
    // must not answer counts made from the first two.
    const Answer a = Revo(v, "SELECT dept, COUNT(*) FROM emp GROUP BY dept");
    EXPECT_EQ(a.process, "ERROR");
    EXPECT_EQ(a.record.errcode, -2200);
}

TEST_F(RevoServerFourWorkers, WorkersShareTheResults) {
    const std::string join = "SELECT emp.name, dpt.title FROM emp, dpt WHERE emp.dept = dpt.code";
    const Answer a = Revo(v, join);
    ASSERT_EQ(a.process, "REVO_RETRIEVE_RESPONSE") << a.record.errmsg;
    const Texts expected = {"ann", "zed", "cid"};
    // Held requests keep the first workers inside them, so worker `busy`
    // answers the page: each of the four in turn.
    for (int busy = 0; busy < 4; ++busy) {
        // Starting from idle workers makes the count below exact: requests held in the round
        // before must have left their workers first. The second wait then makes sure that the new
        // ones are really inside before the page is asked for.
        ASSERT_TRUE(server->WaitWorkers(0)) << server->Drain();
        std::vector<std::unique_ptr<HeldRequest>> held;
        for (int k = 0; k < busy; ++k) held.push_back(std::make_unique<HeldRequest>(v.port));
        ASSERT_TRUE(server->WaitWorkers(busy)) << busy << server->Drain();
        const Answer page = Page(v, a.record, 0, 3);
        // The held requests are released before the page is asserted on, and with EXPECT, so a
        // failure does not keep the others from being released.
        for (const auto& h : held) EXPECT_NE(h->Release().find("CHECK_STATUS_RESPONSE"), std::string::npos) << busy;
        ASSERT_EQ(page.process, "REVO_GET_DOCUMENTS_FROM_RESULT_RESPONSE") << busy;
        EXPECT_EQ(Column(page, "emp.name"), expected) << busy;
    }

    // Two clients joining at once get their own rows.
    auto client = [&](const std::string& title, Texts& names) {
        for (int round = 0; round < 5; ++round) {
            const Answer r =
                Revo(v, "SELECT emp.name FROM emp, dpt WHERE emp.dept = dpt.code AND dpt.title = '" + title + "'");
            if (r.process != "REVO_RETRIEVE_RESPONSE") return;
            const Texts got = Column(Page(v, r.record, 0, 5), "emp.name");
            // The first round has nothing to compare with. A later round with other rows leaves
            // "differs", which cannot equal the rows expected after the threads have ended.
            if (round > 0 && got != names) {
                names = {"differs"};
                return;
            }
            names = got;
        }
    };
    // Each thread writes its own list and the lists are read after both joins, so they need no
    // lock.
    Texts alpha, beta;
    std::thread one(client, "alpha", std::ref(alpha));
    std::thread other(client, "beta", std::ref(beta));
    one.join();
    other.join();
    EXPECT_EQ(alpha, (Texts{"ann", "zed"}));
    EXPECT_EQ(beta, (Texts{"cid"}));
}

namespace {

// Two dpt rows titled "zz" (codes z1, z2) and 5,533 emp rows of dept "zz"
// ("m0000" ...), before Load's rows: dpt.title = emp.dept pairs 2 x 5,533.
class RevoServerBigJoin : public RevoServer {
protected:
    // 2 x 5,533 = 11,066 pairs, more than the 10,000 a join step keeps. z1 takes 5,533 of them,
    // which leaves 10,000 - 5,533 = 4,467 for z2, so the cut falls inside the second code.
    void Prepare() override {
        std::vector<Pairs> many;
        for (int i = 0; i < 5533; ++i) {
            // "m", four digits and the closing zero take 6 of the 8 bytes. The padding with zeros
            // makes the order of the names as texts the same as the order of i.
            char name[8];
            snprintf(name, sizeof name, "m%04d", i);
            many.push_back({{"id", std::string("x") + name}, {"dept", "zz"}, {"pay", "1"}, {"name", name}});
        }
        ASSERT_EQ(AppendDocuments(v, "emp", many), 0);
        ASSERT_EQ(AppendDocuments(v, "dpt", {{{"code", "z1"}, {"title", "zz"}}, {{"code", "z2"}, {"title", "zz"}}}), 0);
    }
};

// Puts two sections of each row into one text, such as "z1/m0000", so that a wrong pairing shows
// even when each column alone would look right.
Texts Rows(const Answer& a, const std::string& first, const std::string& second) {
    Texts out;
    for (const Cdocument_t& d : a.record.documents) out.push_back(Value(d, first) + "/" + Value(d, second));
    return out;
}

}  // namespace

TEST_F(RevoServerBigJoin, AJoinStepKeepsItsFirstTenThousandRows) {
    const Answer a = Revo(v, "SELECT dpt.code, emp.name FROM dpt, emp WHERE dpt.title = emp.dept");
    ASSERT_EQ(a.process, "REVO_RETRIEVE_RESPONSE") << a.record.errmsg;
    EXPECT_EQ(a.record.query_type, 2);
    EXPECT_EQ(a.record.total_df, 10000u);
    // Left-major merge order: z1 with every m row, then z2 with the first
    // 4,467 of them.
    const struct {
        // The pages sit on the edges. Row 5532 is the last of z1 and 5533 the first of z2. Row
        // 9998 is z2 with 9998 - 5533 = 4465; five rows are asked for from there, but only 9998
        // and 9999 remain after the cut.
        uint32_t start, counter;
        Texts rows;
    } pages[] = {
        {0, 2, {"z1/m0000", "z1/m0001"}},
        {5532, 2, {"z1/m5532", "z2/m0000"}},
        {9998, 5, {"z2/m4465", "z2/m4466"}},
    };
    for (const auto& p : pages) {
        const Answer page = Page(v, a.record, p.start, p.counter);
        ASSERT_EQ(page.process, "REVO_GET_DOCUMENTS_FROM_RESULT_RESPONSE") << page.record.errmsg;
        EXPECT_EQ(Rows(page, "dpt.code", "emp.name"), p.rows) << p.start;
    }
    // The answer has no message element: the cut is said on the console.
    EXPECT_NE(server->Drain().find("SortMergeJoin: the join step finds more than 10000 rows; the first 10000 are kept"),
              std::string::npos);
}

namespace {

// Six departments k0 .. k5 (titles t0 .. t5); department K has K + 1
// employees nK_0 ... with pay 100 K + i. Every statement of a client names
// one department, so its rows tell whose they are.
constexpr int kDepartments = 6;

class RevoServerUnderLoad : public RevoServer {
protected:
    explicit RevoServerUnderLoad(const std::string& extra = "") : RevoServer(3, extra) {}
    // Department 2, for example, gets n2_0, n2_1 and n2_2 with pay 200, 201 and 202. Statement
    // computes its expected rows from the same formulas, so the two have to change together. The
    // "j" ids and "k" codes keep clear of the rows that Load appends later.
    void Prepare() override {
        std::vector<Pairs> emp, dpt;
        for (int k = 0; k < kDepartments; ++k) {
            const std::string K = std::to_string(k);
            dpt.push_back({{"code", "k" + K}, {"title", "t" + K}});
            for (int i = 0; i <= k; ++i)
                emp.push_back({{"id", "j" + K + "_" + std::to_string(i)},
                               {"dept", "k" + K},
                               {"pay", std::to_string(100 * k + i)},
                               {"name", "n" + K + "_" + std::to_string(i)}});
        }
        ASSERT_EQ(AppendDocuments(v, "emp", emp), 0);
        ASSERT_EQ(AppendDocuments(v, "dpt", dpt), 0);
    }

    // `clients` threads, each running `rounds` statements (a join, an
    // aggregate over a join, an aggregate over one table, in turn) and
    // paging each result at once: every page must hold exactly the rows of
    // its own statement, or be refused as a result that is gone.
    void Run(int clients, int rounds);
};

// With two temporary tables for twelve clients, a result can be gone before its pages are read.
// This is the case in which Run's accepted refusals matter.
class RevoServerFewTables : public RevoServerUnderLoad {
protected:
    RevoServerFewTables() : RevoServerUnderLoad("<RESULTSET TEMPORARY_TABLES=\"2\"/>") {}
};

// One request, asked again while the busy checker answers (for up to a
// minute: 64 clients share three workers).
Answer Patient(int port, const std::string& name, const Cparameter_t& request) {
    Answer a;
    a.process = Ask(port, name, request, a.record, "127.0.0.1", 1200);
    return a;
}

// What one statement must answer. The rows stand in the order of the answer, because pages are
// compared as slices of them, and their number must equal total_df.
struct Expected {
    std::string statement;
    int query_type;
    std::string first, second;  // the two sections of every row
    Texts rows;                 // "first/second" of every row
};

// Kind 0 is a join, 1 an aggregate over a join, and any other value an aggregate over one table.
// The department k appears in the statement and in its rows, so a row served from another
// department's result cannot match.
Expected Statement(int kind, int k) {
    const std::string K = std::to_string(k);
    Expected e;
    if (kind == 0) {
        e = {"SELECT emp.name, dpt.title FROM emp, dpt WHERE emp.dept = dpt.code AND dpt.code = 'k" + K + "'",
             2,
             "emp.name",
             "dpt.title",
             {}};
        // For k = 2 the rows are n2_0/t2, n2_1/t2 and n2_2/t2.
        for (int i = 0; i <= k; ++i) e.rows.push_back("n" + K + "_" + std::to_string(i) + "/t" + K);
    } else if (kind == 1) {
        e = {"SELECT dpt.title, COUNT(*) FROM emp, dpt WHERE emp.dept = dpt.code AND dpt.code = 'k" + K +
                 "' GROUP BY dpt.title",
             3,
             "dpt.title",
             "COUNT(*)",
             {"t" + K + "/" + std::to_string(k + 1)}};
    } else {
        // The sum of 100k + i for i from 0 to k is 100k(k + 1) + k(k + 1)/2. For k = 2 that is 600
        // + 3 = 603, the same as 200 + 201 + 202.
        e = {"SELECT dept, SUM(pay) FROM emp WHERE dept = 'k" + K + "' GROUP BY dept",
             3,
             "dept",
             "SUM(pay)",
             {"k" + K + "/" + std::to_string(100 * k * (k + 1) + k * (k + 1) / 2)}};
    }
    return e;
}

// Shared by the client threads. They hold m while they change a counter, but fault takes m itself
// and must be called without it, since a std::mutex cannot be locked twice by one thread.
struct LoadTally {
    std::mutex m;
    int statements = 0, served = 0, refused = 0;
    std::vector<std::string> bad;
    void fault(const std::string& what) {
        std::lock_guard<std::mutex> lock(m);
        // At most 20 texts are kept, so a reported 20 means 20 or more.
        if (bad.size() < 20) bad.push_back(what);
    }
};

// The rows of a page as "first/second", or a description of what is wrong
// with its sections.
std::string PageFault(const Answer& page, const Expected& e, uint32_t start, uint32_t counter) {
    Texts got;
    for (const Cdocument_t& d : page.record.documents) {
        // The sections in any order, but no other.
        std::vector<std::string> names, want = {e.first, e.second};
        // Both lists are sorted and compared whole, so an extra, missing or repeated section is a
        // fault while the order is left free.
        for (const Csection_t& s : d.sections) names.push_back(s.section_name);
        std::sort(names.begin(), names.end());
        std::sort(want.begin(), want.end());
        if (names != want) {
            std::string text = "sections of another statement:";
            for (const Csection_t& s : d.sections) text += " " + s.section_name + "=" + s.section_value;
            return text;
        }
        got.push_back(Value(d, e.first) + "/" + Value(d, e.second));
    }
    // Both ends are cut to the number of rows, which keeps the iterators in range. With five rows,
    // start 4 and counter 2 give 4 to 5, so a single row is expected.
    const std::size_t from = std::min<std::size_t>(start, e.rows.size());
    const std::size_t to = std::min<std::size_t>(from + counter, e.rows.size());
    const Texts want(e.rows.begin() + static_cast<std::ptrdiff_t>(from),
                     e.rows.begin() + static_cast<std::ptrdiff_t>(to));
    // Content, order and number of rows must all agree; an empty text is the sign of a good page.
    if (got == want) return "";
    std::string text = "rows";
    for (const std::string& g : got) text += " " + g;
    return text;
}

void RevoServerUnderLoad::Run(int clients, int rounds) {
    LoadTally tally;
    auto client = [&](int c) {
        for (int round = 0; round < rounds; ++round) {
            // Both values repeat after six rounds, so a client has six different statements.
            // Clients c and c + 6 go through the same sequence: clients 1 and 7 both begin with
            // kind 1 and department 5. Equal statements therefore run side by side with different
            // ones.
            const int kind = (c + round) % 3, k = (c * 5 + round) % kDepartments;
            const Expected e = Statement(kind, k);
            Cparameter_t r;
            r.query = e.statement;
            const Answer a = Patient(v.port, "REVO_RETRIEVE", r);
            {
                // The block ends the lock before the checks below, which may call fault and lock
                // the same mutex.
                std::lock_guard<std::mutex> lock(tally.m);
                ++tally.statements;
            }
            // A wrong answer is recorded and its pages are skipped, as there is no usable result
            // to page.
            if (a.process != "REVO_RETRIEVE_RESPONSE" || a.record.query_type != e.query_type ||
                a.record.total_df != e.rows.size()) {
                tally.fault(e.statement + ": " + a.process + " " + std::to_string(a.record.errcode) + " " +
                            a.record.errmsg + " total " + std::to_string(a.record.total_df));
                continue;
            }
            // A join in pages of two; an aggregate is answered whole.
            for (uint32_t start = 0; start < (kind == 0 ? e.rows.size() : 1); start += 2) {
                Cparameter_t p;
                p.query_type = a.record.query_type;
                p.set_id = a.record.set_id;
                p.total_df = a.record.total_df;
                p.result_table_name = a.record.result_table_name;
                p.section_namelist = a.record.section_namelist;
                p.start_position = start;
                p.counter = 2;
                const Answer page = Patient(v.port, "REVO_GET_DOCUMENTS_FROM_RESULT", p);
                // Just this code with this text counts as a result that is gone. Any other error
                // is a fault. The remaining pages are still asked for after a refusal.
                if (page.process == "ERROR" && page.record.errcode == -6412 &&
                    page.record.errmsg == "Cannot find temporary table") {
                    std::lock_guard<std::mutex> lock(tally.m);
                    ++tally.refused;
                    continue;
                }
                // An aggregate is compared from 0 with one row, because its statement names one
                // department and so has one group, whatever counter was sent.
                const std::string fault =
                    page.process == "REVO_GET_DOCUMENTS_FROM_RESULT_RESPONSE"
                        ? PageFault(page, e, kind == 0 ? start : 0, kind == 0 ? 2 : 1)
                        : page.process + " " + std::to_string(page.record.errcode) + " " + page.record.errmsg;
                if (!fault.empty()) {
                    tally.fault(e.statement + " page " + std::to_string(start) + " of " + a.record.result_table_name +
                                ": " + fault);
                    continue;
                }
                std::lock_guard<std::mutex> lock(tally.m);
                ++tally.served;
            }
        }
    };
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) threads.emplace_back(client, c);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(tally.statements, clients * rounds);
    // gtest builds the message only when the check fails, so front() is not reached while the list
    // is empty.
    EXPECT_TRUE(tally.bad.empty()) << tally.bad.size() << " faults, the first: " << tally.bad.front();
    // Refusals are accepted, so without this check a run in which no page was ever served would
    // pass.
    EXPECT_GT(tally.served, 0);
    std::cout << clients << " clients: " << tally.served << " pages served, " << tally.refused << " refused"
              << std::endl;
}

}  // namespace

// 24 rounds take each client through its six statements four times, 288 statements in all.
TEST_F(RevoServerUnderLoad, TwelveClientsPageTheirOwnResults) { Run(12, 24); }

// More clients with fewer rounds: each client runs its six statements once, 384 in all, and three
// workers have to serve 64 clients.
TEST_F(RevoServerUnderLoad, SixtyFourClientsPageTheirOwnResults) { Run(64, 6); }

// Two tables for three workers: results are taken again all the time, and
// every page is still its own statement's or refused.
TEST_F(RevoServerFewTables, TwelveClientsWithTwoTables) { Run(12, 12); }
