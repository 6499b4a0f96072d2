// Test fixture: a fresh logging-mode volume in its own temporary directory
// with one XML table whose schema carries the fourteen system sections,
// a node text, a title and a number; optionally the type and level indexes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/test_files.h"
#include "reru/reru.h"

struct XmlTableOptions {
    bool typeIndex = false;
    bool levelIndex = false;
    bool numberIndex = false;  // INDEX_AS_IS over NUM (QINT), PRICE (QFLOAT) and BYTES (QUINT)
    std::vector<std::string> primaryKey;
};

class XmlTableTest : public ::testing::Test {
protected:
    void SetUp() override { open_table(XmlTableOptions()); }
    void TearDown() override;

    // Recreates the volume with other options (call first in a test).
    void open_table(const XmlTableOptions& options);

    DB_TXN* begin();
    void commit(DB_TXN* txn);
    void abort(DB_TXN* txn);

    // Inserts one node in its own transaction; returns the insertion's code.
    int insert(q_rec_t pivot, position_t pos, q_rec_t& id, const std::string& text = "", const std::string& header = "",
               const std::string& tail = "", const std::string& merge = "");
    int move(q_rec_t node, q_rec_t pivot, position_t pos);
    // Deletes a node and its subtree as the data manager does; the number of
    // rows removed goes to `removed`.
    int remove(q_rec_t node, int* removed = nullptr);

    // Adds or removes a node's type and level terms in the type and level
    // indexes of the schema, as the data manager does for a stored row.
    int index_sys(DB_TXN* txn, q_rec_t id, const std::vector<section_t>& row, bool add);

    // One stored system section (or any section) as text.
    std::string sec(q_rec_t node, const std::string& name);
    std::vector<q_rec_t> roots();
    bool exists(q_rec_t node);

    Reru db;
    Q_TABLE_SCHEMA schema;
    Q_TABLEHandler tbl;
    std::unique_ptr<TempDir> tmp;
    std::string dir;  // tmp's path while a table is open
    bool opened = false;
};

// The basic sections of an XML table schema, system sections first.
std::vector<Basic_Section> xml_basic_sections();
