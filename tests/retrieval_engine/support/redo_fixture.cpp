#include "support/redo_fixture.h"

#include "varivuz/engine_state.h"

namespace engine_test {

const char* const kRedoSchemas =
    "<CreateTableSchema name=\"lib\" use-aux-db=\"no\">"
    "<PrimaryKey sections=\"ID\"/>"
    "<BasicSection name=\"ID\" data-type=\"QCHAR[16]\" index-type=\"INDEX_AS_IS\"/>"
    "<BasicSection name=\"TI\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
    "<BasicSection name=\"V\" data-type=\"QSTRING\" index-type=\"DO_NOT_INDEX\"/>"
    "<BasicSection name=\"W\" data-type=\"QSTRING\" index-type=\"DO_NOT_INDEX\"/>"
    "<BasicSection name=\"N\" data-type=\"QINT\" index-type=\"INDEX_AS_NUMERIC\"/>"
    "<BasicSection name=\"D\" data-type=\"QDATE\" index-type=\"DO_NOT_INDEX\"/>"
    "<VirtualSection name=\"VT\" source-section=\"TI\" index-type=\"INDEX_AS_IS\"/>"
    "<UnionSection name=\"U\" include-sections=\"TI,V\"/>"
    "</CreateTableSchema>"
    "<CreateTableSchema name=\"misc\" use-aux-db=\"no\">"
    "<BasicSection name=\"TI\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
    "<BasicSection name=\"V\" data-type=\"QSTRING\" index-type=\"DO_NOT_INDEX\"/>"
    "</CreateTableSchema>"
    "<CreateTable table-name=\"BOOK\" with-schema=\"lib\"/>"
    "<CreateTable table-name=\"PAPER\" with-schema=\"lib\"/>"
    "<CreateTable table-name=\"NOTE\" with-schema=\"misc\"/>";

void RedoTest::SetUp() {
    ASSERT_EQ(vol.status(), 0);
    reg = std::make_unique<VadeZuvido>(vol.rm());
    sets = std::make_unique<set_m>("db", setDir.path(), 0, false);
    ASSERT_EQ(sets->CreateSetDB(), 0);
    ASSERT_EQ(sets->OpenSetDB(), 0);
    tablesInfo = reg.get();
    rm = &vol.rm();
    sm = sets.get();
}

void RedoTest::TearDown() {
    tablesInfo = nullptr;
    rm = nullptr;
    sm = nullptr;
    EXPECT_EQ(sets->CloseSetDB(), 0);
}

void RedoTest::add(const std::string& table, const std::vector<std::pair<std::string, std::string>>& doc) {
    ASSERT_EQ(vol.append(table, doc), 0);
    ASSERT_EQ(reg->Refresh(), 0);
}

short RedoTest::tid(const std::string& table) {
    short t = 0;
    EXPECT_EQ(reg->FindTable(table, t), 0) << table;
    return t;
}

q_rec_t RedoTest::store(const std::string& key, const std::vector<set_post_t>& hits) {
    q_rec_t n = 0;
    EXPECT_EQ(sets->Set_insert(key, "user query", 7, hits, "1;TI;the;", "0;", n), 0);
    return n;
}

}  // namespace engine_test
