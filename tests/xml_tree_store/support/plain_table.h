// Test fixture: a fresh volume in its own temporary directory, opened in
// logging or concurrent-store mode through one rm_m, with plain tables made
// from lists of basic sections. The destructor closes what is open.
#pragma once

#include <string>
#include <vector>

#include "common/test_files.h"
#include "reru/rm_m.h"

class PlainVolume {
public:
    explicit PlainVolume(bool logging);
    ~PlainVolume();
    PlainVolume(const PlainVolume&) = delete;
    PlainVolume& operator=(const PlainVolume&) = delete;

    // 0 when the volume is open.
    int status() const { return status_; }
    // Creates table `name` (schema "S_" + name) and opens it into `tbl` /
    // `sc`, closing the table opened before.
    int MakeTable(const std::string& name, const std::vector<Basic_Section>& sections);
    // Inserts a document; when `key` is not empty also its primary key.
    q_rec_t Insert(const std::vector<section_t>& doc, const std::string& key = "");
    // One stored section value as text ("<error N>" when unreadable).
    std::string Value(q_rec_t did, const std::string& sec);
    std::string data() const { return dir.path() + "/data"; }
    std::string backup() const { return dir.path() + "/backup"; }

    TempDir dir;
    rm_m q;
    Q_TABLEHandler tbl;
    Q_TABLE_SCHEMA sc;
    bool logging;

private:
    int status_ = -1;
    bool tableOpen_ = false;
};

// The number of records of a store, by a cursor walk.
std::size_t RecordCount(DB* db);
