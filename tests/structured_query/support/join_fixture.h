// A volume for the join and REVO execution tests: tables L, R and T of one
// schema "row" (K QINT, S QSTRING, F QFLOAT, X QINT, Y QINT, NAME QSTRING
// indexed by token, D QDATE), the engine's process objects over it (the
// retrieval engine tests' fixture) and a temporary database of three tables
// in a directory of the test's own, installed as `tdm`.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/test_files.h"
#include "imql/temp_db_m.h"
#include "protocol/ObjectClasses.h"
#include "support/redo_fixture.h"

namespace revo_test {

extern const char* const kRowSchema;

class JoinTest : public engine_test::RedoTest {
protected:
    JoinTest() : engine_test::RedoTest(kRowSchema) {}
    void SetUp() override;
    void TearDown() override;
    // A row of a table: its name and its other values ("" leaves one out).
    void row(const std::string& table, const std::string& name, const std::string& k, const std::string& s = "",
             const std::string& f = "", const std::string& x = "", const std::string& y = "");
    // A join request over the tables (empty queries) with the conditions.
    static Cparameter_t request(const std::vector<std::string>& tables, const std::vector<std::string>& conditions,
                                const std::vector<std::string>& queries = {});
    // The join run quietly: its code, the answer in `answer`.
    int join(const Cparameter_t& request, Cparameter_t& answer);
    // All rows of the answer's result table.
    std::vector<Cdocument_t> rows(const Cparameter_t& answer, Cschema_info_t* schema = nullptr);

    TempDir tempDir;
    std::unique_ptr<temp_db_m> temp;
};

using Row = std::vector<std::pair<std::string, std::string>>;
// Documents of (name, value) sections.
std::vector<Cdocument_t> Docs(const std::vector<Row>& rows);
// A schema description listing the tables and (name, data type) sections.
Cschema_info_t Schema(const std::string& name, const std::vector<std::string>& tables, const Row& sections);
// The value of a document's section, "<none>" when it has none.
std::string Value(const Cdocument_t& d, const std::string& name);
// The names of a document's sections.
std::vector<std::string> Names(const Cdocument_t& d);

}  // namespace revo_test
