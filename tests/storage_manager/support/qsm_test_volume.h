// Reusable helpers for storage-manager tests: a fresh temporary directory,
// a created (and optionally opened) database volume in it, a schema builder
// and raw reads of Berkeley DB stores. Section-index tests may use them too.
// Every object belongs to one test; each volume lives in its own directory,
// so tests running in parallel share nothing.
#pragma once

#include <db.h>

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

// The value of a record-number store's record, raw.
std::string RawRecord(DB* db, q_rec_t recno);
// The value of a B-tree key, raw ("" when missing).
std::string RawValue(DB* db, const std::string& key);
