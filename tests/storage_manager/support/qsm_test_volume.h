// Reusable helpers for storage-manager tests: a fresh temporary directory,
// a created (and optionally opened) database volume in it, a schema builder
// and raw reads of Berkeley DB stores. Section-index tests may use them too.
// Every object belongs to one test; each volume lives in its own directory,
// so tests running in parallel share nothing.
#pragma once

#include <db.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/test_files.h"
#include "common/test_programs.h"
#include "qsm/qsm.h"

// Builds a schema section by section: Add("TITLE", "QSTRING") ...
class SchemaBuilder {
public:
    SchemaBuilder& Add(const std::string& name, const std::string& dataType,
                       const std::string& idxType = "DO_NOT_INDEX", const std::string& defValue = "");
    SchemaBuilder& Virtual(const std::string& name, const std::vector<std::string>& sources,
                           const std::string& idxType = "INDEX_BY_TOKEN");
    SchemaBuilder& Union(const std::string& name, const std::vector<std::string>& members);
    SchemaBuilder& Key(const std::string& name);
    SchemaBuilder& StopWord(const std::string& word);
    SchemaBuilder& Aux(bool aux, std::uint32_t segment = 0);
    Q_TABLE_SCHEMA schema;
};

// A database "testdb" created in a TempDir; Open() opens it in the given
// mode. The destructor closes what is still open.
class TestVolume {
public:
    explicit TestVolume(const std::string& name = "testdb");
    ~TestVolume();
    int Open(bool logging);
    int Close();
    // Stores `schema` as "S_<table>", creates table `table` from it and
    // opens it into `tbl` / `sc`.
    int MakeTable(const std::string& table, const Q_TABLE_SCHEMA& schema, short lowestId = 1);
    std::string data() const { return dir.path() + "/data"; }

    TempDir dir;
    std::string name;
    qsm_m q;
    Q_TABLEHandler tbl;
    Q_TABLE_SCHEMA sc;
    int created = -1;

private:
    bool open_ = false;
    bool tableOpen_ = false;
};

// A test run in both storage modes (the parameter: logging) on a TestVolume
// opened in that mode with table "T" of the schema TableSchema() gives.
// Instantiate it with QSM_IN_BOTH_MODES(Suite).
class TableInBothModes : public ::testing::TestWithParam<bool> {
protected:
    virtual Q_TABLE_SCHEMA TableSchema() const = 0;
    void SetUp() override {
        ASSERT_EQ(v.Open(GetParam()), 0);
        ASSERT_EQ(v.MakeTable("T", TableSchema()), 0);
    }
    // Closes the volume and runs body(child, q, table "T") in `children`
    // processes, each on its own open of the volume in the test's mode;
    // expects every child to end with body's 0.
    void InChildren(int children, const std::function<int(int child, qsm_m& q, Q_TABLEHandler& t)>& body);
    TestVolume v;
};

#define QSM_IN_BOTH_MODES(Suite)                                               \
    INSTANTIATE_TEST_SUITE_P(BothModes, Suite, ::testing::Values(false, true), \
                             [](const auto& info) { return info.param ? "Logging" : "ConcurrentStore"; })

// The value of a record-number store's record, raw.
std::string RawRecord(DB* db, q_rec_t recno);
// The value of a B-tree key, raw ("" when missing).
std::string RawValue(DB* db, const std::string& key);
