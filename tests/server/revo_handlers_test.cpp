// The REVO requests on a running server: schema views, refused statements,
// results of one table (set, order, distinct), aggregates, joins and their
// pages, the document-list limit, and several workers sharing the
// temporary database.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/requests.h"

using namespace server_test;

namespace {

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
    const std::vector<Pairs> emp = {{{"id", "e1"}, {"dept", "a"}, {"pay", "10"}, {"name", "ann"}},
                                    {{"id", "e2"}, {"dept", "a"}, {"pay", "30"}, {"name", "zed"}},
                                    {{"id", "e3"}, {"dept", "b"}, {"pay", "5"}, {"name", "cid"}},
                                    {{"id", "e4"}, {"dept", "c"}, {"pay", "30"}, {"name", "bob"}}};
    for (const Pairs& p : emp)
        ASSERT_EQ(Documents(v, "APPEND_DOCUMENT", {Document(1, 0, p)}).process, "APPEND_DOCUMENT_RESPONSE");
    for (const Pairs& p : std::vector<Pairs>{{{"code", "a"}, {"title", "alpha"}}, {{"code", "b"}, {"title", "beta"}}})
        ASSERT_EQ(Documents(v, "APPEND_DOCUMENT", {Document(2, 0, p)}).process, "APPEND_DOCUMENT_RESPONSE");
}

Answer Revo(const Volume& v, const std::string& statement) {
    Cparameter_t r;
    r.query = statement;
    return Send(v, "REVO_RETRIEVE", r);
}

// A page of what REVO_RETRIEVE answered, sent back as a client does.
Answer Page(const Volume& v, const Cparameter_t& result, uint32_t start, uint32_t counter) {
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

Texts Column(const Answer& a, const std::string& name) {
    Texts out;
    for (const Cdocument_t& d : a.record.documents) out.push_back(Value(d, name));
    return out;
}

class RevoServer : public ::testing::Test {
protected:
    explicit RevoServer(int workers = 2, const std::string& extra = "") : v(workers, extra) {}
    void SetUp() override {
        ASSERT_EQ(CreateTables(v, kTables), 0);
        server = std::make_unique<Server>(v);
        ASSERT_TRUE(server->WaitReady()) << server->Drain();
        Load(v);
    }
    Volume v;
    std::unique_ptr<Server> server;
};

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
    EXPECT_EQ(a.record.query_type, 4);
    EXPECT_EQ(a.record.table_namelist, (Texts{"emp", "dpt"}));

    a = Revo(v, "DESC dpt");
    ASSERT_EQ(a.process, "REVO_RETRIEVE_RESPONSE") << a.record.errmsg;
    EXPECT_EQ(a.record.query_type, 4);
    EXPECT_EQ(a.record.result_table_name, "dpt");
    ASSERT_EQ(a.record.schemas.size(), 1u);
    EXPECT_EQ(a.record.schemas[0].schema_name, "unit");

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
    EXPECT_EQ(all.record.section_namelist, (Texts{"id", "dept", "pay", "name"}));
    Answer page = Page(v, all.record, 1, 2);
    ASSERT_EQ(page.process, "REVO_GET_DOCUMENTS_FROM_RESULT_RESPONSE") << page.record.errmsg;
    EXPECT_EQ(Column(page, "name"), (Texts{"zed", "cid"}));

    Answer found = Revo(v, "SELECT name FROM emp WHERE pay > 6");
    ASSERT_EQ(found.process, "REVO_RETRIEVE_RESPONSE") << found.record.errmsg;
    EXPECT_EQ(found.record.query_type, 1);
    EXPECT_EQ(found.record.total_df, 3u);

    // One key, then two: the second key orders the rows the first leaves
    // equal, also after the one-key order was made and kept.
    Answer one = Revo(v, "SELECT name, pay FROM emp ORDER BY pay DESC");
    ASSERT_EQ(one.process, "REVO_RETRIEVE_RESPONSE") << one.record.errmsg;
    EXPECT_EQ(Column(Page(v, one.record, 0, 4), "name"), (Texts{"zed", "bob", "ann", "cid"}));
    Answer two = Revo(v, "SELECT name, pay FROM emp ORDER BY pay DESC, name");
    ASSERT_EQ(two.process, "REVO_RETRIEVE_RESPONSE") << two.record.errmsg;
    EXPECT_EQ(Column(Page(v, two.record, 0, 4), "name"), (Texts{"bob", "zed", "ann", "cid"}));
    EXPECT_EQ(Column(Page(v, two.record, 0, 4), "pay"), (Texts{"30", "30", "10", "5"}));

    Answer distinct = Revo(v, "SELECT DISTINCT dept FROM emp");
    ASSERT_EQ(distinct.process, "REVO_RETRIEVE_RESPONSE") << distinct.record.errmsg;
    EXPECT_EQ(distinct.record.total_df, 3u);
    Texts depts = Column(Page(v, distinct.record, 0, 10), "dept");
    std::sort(depts.begin(), depts.end());
    EXPECT_EQ(depts, (Texts{"a", "b", "c"}));
}

TEST_F(RevoServer, AggregatesAreAnsweredWhole) {
    Answer a = Revo(v, "SELECT dept, COUNT(*) FROM emp GROUP BY dept");
    ASSERT_EQ(a.process, "REVO_RETRIEVE_RESPONSE") << a.record.errmsg;
    EXPECT_EQ(a.record.query_type, 3);
    EXPECT_EQ(a.record.total_df, 3u);
    EXPECT_FALSE(a.record.result_table_name.empty());
    for (const auto& [start, counter] : {std::pair{0u, 3u}, {2u, 1u}, {7u, 0u}}) {
        const Answer page = Page(v, a.record, start, counter);
        ASSERT_EQ(page.process, "REVO_GET_DOCUMENTS_FROM_RESULT_RESPONSE") << page.record.errmsg;
        EXPECT_EQ(Column(page, "dept"), (Texts{"a", "b", "c"})) << start;
        EXPECT_EQ(Column(page, "COUNT(*)"), (Texts{"2", "1", "1"})) << start;
    }
    a = Revo(v, "SELECT dept, SUM(pay), COUNT(*) FROM emp GROUP BY dept ORDER BY dept DESC");
    ASSERT_EQ(a.process, "REVO_RETRIEVE_RESPONSE") << a.record.errmsg;
    const Answer page = Page(v, a.record, 0, 3);
    EXPECT_EQ(Column(page, "SUM(pay)"), (Texts{"30", "5", "40"}));
    EXPECT_EQ(Column(page, "COUNT(*)"), (Texts{"1", "1", "2"}));
    // Groups by a number come in numeric order; by two sections, the first
    // decides.
    a = Revo(v, "SELECT pay, COUNT(*) FROM emp GROUP BY pay");
    ASSERT_EQ(a.process, "REVO_RETRIEVE_RESPONSE") << a.record.errmsg;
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
    EXPECT_EQ(a.record.total_df, 3u);
    Answer page = Page(v, a.record, 1, 5);
    ASSERT_EQ(page.process, "REVO_GET_DOCUMENTS_FROM_RESULT_RESPONSE") << page.record.errmsg;
    EXPECT_EQ(Column(page, "emp.name"), (Texts{"zed", "cid"}));
    EXPECT_EQ(Column(page, "dpt.title"), (Texts{"alpha", "beta"}));
    EXPECT_TRUE(Page(v, a.record, 3, 5).record.documents.empty());

    a = Revo(v, "SELECT emp.name FROM emp, dpt WHERE emp.dept = dpt.code AND dpt.title = 'beta'");
    ASSERT_EQ(a.process, "REVO_RETRIEVE_RESPONSE") << a.record.errmsg;
    EXPECT_EQ(Column(Page(v, a.record, 0, 5), "emp.name"), (Texts{"cid"}));

    a = Revo(v, "SELECT emp.name FROM emp, dpt WHERE emp.dept = dpt.code AND dpt.title = 'zzz'");
    ASSERT_EQ(a.process, "REVO_RETRIEVE_RESPONSE") << a.record.errmsg;
    EXPECT_EQ(a.record.query_type, 2);
    EXPECT_EQ(a.record.total_df, 0u);
    page = Page(v, a.record, 0, 5);
    EXPECT_EQ(page.process, "REVO_GET_DOCUMENTS_FROM_RESULT_RESPONSE") << page.record.errmsg;
    EXPECT_TRUE(page.record.documents.empty());

    a = Revo(v, "SELECT dpt.title, COUNT(*) FROM emp, dpt WHERE emp.dept = dpt.code GROUP BY dpt.title");
    ASSERT_EQ(a.process, "REVO_RETRIEVE_RESPONSE") << a.record.errmsg;
    EXPECT_EQ(a.record.query_type, 3);
    page = Page(v, a.record, 0, 1);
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
    const Answer a = Revo(v, "SELECT dept, COUNT(*) FROM emp GROUP BY dept");
    EXPECT_EQ(a.process, "ERROR");
    EXPECT_EQ(a.record.errcode, -2200);
}

TEST_F(RevoServerFourWorkers, WorkersShareTheResults) {
    const std::string join = "SELECT emp.name, dpt.title FROM emp, dpt WHERE emp.dept = dpt.code";
    const Answer a = Revo(v, join);
    ASSERT_EQ(a.process, "REVO_RETRIEVE_RESPONSE") << a.record.errmsg;
    const Texts expected = {"ann", "zed", "cid"};
    // Idle connections keep the first workers busy, so the page goes to
    // another one each time.
    for (int busy = 0; busy < 4; ++busy) {
        std::vector<int> held;
        for (int k = 0; k < busy; ++k) held.push_back(Connect(v.port));
        usleep(100000);
        const Answer page = Page(v, a.record, 0, 3);
        for (int fd : held) close(fd);
        ASSERT_EQ(page.process, "REVO_GET_DOCUMENTS_FROM_RESULT_RESPONSE") << busy;
        EXPECT_EQ(Column(page, "emp.name"), expected) << busy;
        usleep(100000);
    }

    // Two clients joining at once get their own rows.
    auto client = [&](const std::string& title, Texts& names) {
        for (int round = 0; round < 5; ++round) {
            const Answer r =
                Revo(v, "SELECT emp.name FROM emp, dpt WHERE emp.dept = dpt.code AND dpt.title = '" + title + "'");
            if (r.process != "REVO_RETRIEVE_RESPONSE") return;
            const Texts got = Column(Page(v, r.record, 0, 5), "emp.name");
            if (round > 0 && got != names) {
                names = {"differs"};
                return;
            }
            names = got;
        }
    };
    Texts alpha, beta;
    std::thread one(client, "alpha", std::ref(alpha));
    std::thread other(client, "beta", std::ref(beta));
    one.join();
    other.join();
    EXPECT_EQ(alpha, (Texts{"ann", "zed"}));
    EXPECT_EQ(beta, (Texts{"cid"}));
}
