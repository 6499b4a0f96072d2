// Volumes for the bulk index tests: table "t" of database "db" made from a
// schema text, documents stored online (indexed as they come) or in bulk
// (unindexed, for the bulk builder), and every posting of a table's section
// indexes read back for comparison. Each volume lives in its own temporary
// directory; the data managers are made and released per step, so no
// handle is alive across a fork.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/test_files.h"
#include "dm/data_manager.h"

namespace bulk_test {

// The indexer's dictionaries of the build tree, in shared memory under a key
// base of this process; RemoveSegments drops them.
void UseOwnKeyBase();
void RemoveSegments();
extern const char* const kRoot;

// One posting list: the rank entries and locations of a term, links joined.
struct Postings {
    std::vector<rankinfo_t> ranks;
    std::vector<locinfo_t> locs;
    std::uint32_t df = 0, ttf = 0;
    bool operator==(const Postings&) const = default;
};
// section -> term -> postings
typedef std::map<std::string, std::map<std::string, Postings>> IndexDump;

class BulkVolume {
public:
    // Creates the database and table; `analyser` loads the dictionaries.
    BulkVolume(const std::string& schema_children, bool analyser);
    const std::string& dir() const { return dir_.path(); }
    int status() const { return status_; }
    // Stores the documents; online ones are indexed at once.
    int Store(const std::vector<std::vector<section_t>>& docs, bool online);
    // A data manager with the database and table open (not online).
    std::unique_ptr<DataManager> Open(bool online = false) const;
    // BulkIndexTable on the table with the budget.
    int BulkIndex(std::int64_t budget) const;
    IndexDump Dump() const;

private:
    TempDir dir_;
    bool analyser_;
    int status_ = 0;
};

std::string Describe(const IndexDump& a, const IndexDump& b);

}  // namespace bulk_test
