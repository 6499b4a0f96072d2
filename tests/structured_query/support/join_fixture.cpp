/*
 * Sets up three tables of one schema and runs joins over them for the tests. SetUp brings up the
 * base fixture first and then a temporary database, which the join code reaches through tdm. A
 * test adds rows, builds a request, passes it to join, and gives the answer to rows, which reads
 * the result table back. The free functions build and read documents and schema descriptions as
 * plain values, with no engine involved.
 */
#include "support/join_fixture.h"

#include <gtest/gtest.h>

#include "imql/revo_join.h"

namespace revo_test {

const char* const kRowSchema =
    "<CreateTableSchema name=\"row\" use-aux-db=\"no\">"
    "<BasicSection name=\"K\" data-type=\"QINT\" index-type=\"INDEX_AS_NUMERIC\"/>"
    "<BasicSection name=\"S\" data-type=\"QSTRING\" index-type=\"INDEX_AS_IS\"/>"
    "<BasicSection name=\"F\" data-type=\"QFLOAT\" index-type=\"DO_NOT_INDEX\"/>"
    "<BasicSection name=\"X\" data-type=\"QINT\" index-type=\"DO_NOT_INDEX\"/>"
    "<BasicSection name=\"Y\" data-type=\"QINT\" index-type=\"DO_NOT_INDEX\"/>"
    "<BasicSection name=\"NAME\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
    "<BasicSection name=\"D\" data-type=\"QDATE\" index-type=\"DO_NOT_INDEX\"/>"
    "</CreateTableSchema>"
    "<CreateTable table-name=\"L\" with-schema=\"row\"/>"
    "<CreateTable table-name=\"R\" with-schema=\"row\"/>"
    "<CreateTable table-name=\"T\" with-schema=\"row\"/>";

void JoinTest::SetUp() {
    engine_test::RedoTest::SetUp();
    temp = std::make_unique<temp_db_m>(tempDir.file("temp"));
    ASSERT_EQ(temp->InitTemporaryDB(3), 0);
    // temp keeps ownership and tdm only borrows the pointer. If the database fails to start, the
    // assertion above returns first and tdm is not set here.
    tdm = temp.get();
}

void JoinTest::TearDown() {
    // Cleared before the database closes, so tdm never points at a closed one; the base fixture
    // goes last, the reverse of SetUp.
    tdm = nullptr;
    EXPECT_EQ(temp->CloseTemporaryDB(), 0);
    engine_test::RedoTest::TearDown();
}

void JoinTest::row(const std::string& table, const std::string& name, const std::string& k, const std::string& s,
                   const std::string& f, const std::string& x, const std::string& y) {
    std::vector<std::pair<std::string, std::string>> doc = {{"NAME", name}, {"K", k}};
    // The first element spells out std::pair because the list's type is deduced from it; bare
    // braces alone would not compile. An empty value leaves the section out of the document
    // altogether, whereas NAME and K are stored even when empty.
    for (const auto& [n, v] : {std::pair{"S", s}, {"F", f}, {"X", x}, {"Y", y}})
        if (!v.empty()) doc.emplace_back(n, v);
    add(table, doc);
    ASSERT_EQ(sets->RefreshSetDB(), 0);  // as the server does after a write
}

Cparameter_t JoinTest::request(const std::vector<std::string>& tables, const std::vector<std::string>& conditions,
                               const std::vector<std::string>& queries) {
    Cparameter_t p;
    p.table_namelist = tables;
    p.join_condition_list = conditions;
    p.selection_list = queries;
    // Gives each table exactly one query: with two tables and no queries the list becomes two
    // empty strings, and surplus queries are cut off.
    p.selection_list.resize(tables.size());
    return p;
}

int JoinTest::join(const Cparameter_t& request, Cparameter_t& answer) {
    testing::internal::CaptureStdout();
    const int rc = DO_Join(request, answer);
    testing::internal::GetCapturedStdout();
    return rc;
}

std::vector<Cdocument_t> JoinTest::rows(const Cparameter_t& answer, Cschema_info_t* schema) {
    Cparameter_t page;
    page.result_table_name = answer.result_table_name;
    // Asking for as many rows as the join found makes one page hold the whole result.
    page.counter = answer.total_df;
    Cparameter_t out;
    Cschema_info_t s;
    testing::internal::CaptureStdout();
    // The call needs a schema to write to, so the local one takes it when the caller passed none.
    EXPECT_EQ(DO_GetJoinResult(page, out, schema ? *schema : s), 0);
    testing::internal::GetCapturedStdout();
    return out.documents;
}

std::vector<Cdocument_t> Docs(const std::vector<Row>& rows) {
    std::vector<Cdocument_t> docs;
    for (const Row& r : rows) {
        Cdocument_t d;
        for (const auto& [n, v] : r) {
            Csection_t s;
            s.section_name = n;
            s.section_value = v;
            d.sections.push_back(s);
        }
        docs.push_back(d);
    }
    return docs;
}

// Row is reused here with another meaning: the second string of each pair is a data type, not a
// value.
Cschema_info_t Schema(const std::string& name, const std::vector<std::string>& tables, const Row& sections) {
    Cschema_info_t s;
    s.schema_name = name;
    for (const std::string& t : tables) {
        Ctable_info_t ti;
        ti.table_name = t;
        s.tables.push_back(ti);
    }
    for (const auto& [n, type] : sections) {
        Cbasic_section_t b;
        b.section_name = n;
        b.data_type = type;
        s.basic_sections.push_back(b);
    }
    return s;
}

std::string Value(const Cdocument_t& d, const std::string& name) {
    for (const Csection_t& s : d.sections)
        if (s.section_name == name) return s.section_value;
    return "<none>";
}

std::vector<std::string> Names(const Cdocument_t& d) {
    std::vector<std::string> n;
    for (const Csection_t& s : d.sections) n.push_back(s.section_name);
    return n;
}

}  // namespace revo_test
