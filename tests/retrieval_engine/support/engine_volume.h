// A volume for the retrieval engine tests, built through the data manager
// from schema command text: every CreateTableSchema and CreateTable command
// of the text is applied in order. The directory is the test's own
// (common/test_files.h) and is removed with the fixture.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/test_files.h"
#include "dm/data_manager.h"

namespace engine_test {

// A DATABASESCHEMA document around the given commands.
std::string schema_doc(const std::string& commands);

class EngineVolume {
public:
    // Creates database "db" and applies the commands; status() tells how
    // it went. With `logging` the volume runs with transactions.
    explicit EngineVolume(const std::string& commands, bool logging = false);
    int status() const { return status_; }
    // Applies further commands to the open volume: 0 or the first failure.
    int apply(const std::string& commands);
    // Appends a document of name/value pairs to a table (opened online for
    // the write and closed again).
    int append(const std::string& table, const std::vector<std::pair<std::string, std::string>>& doc);
    // Appends a batch of XML nodes to an XML table at a position of a pivot
    // node; `top` is the id of the batch's first node.
    int appendNodes(const std::string& table, std::vector<CXML_node_t> nodes, q_rec_t pivot, position_t position,
                    q_rec_t& top);
    DataManager& dm() { return *dm_; }
    Reru& rm() { return *dm_->rm; }

private:
    TempDir dir_;
    std::unique_ptr<DataManager> dm_;
    int status_ = 0;
};

}  // namespace engine_test
