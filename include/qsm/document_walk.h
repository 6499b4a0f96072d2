// Document reads for readers that go through many documents of one table
// (the bulk index builder, the export and the dumps): the same results as
// qsm_m::ReadDocument and qsm_m::ReadSection, with fewer store calls.
//
// Each of the table's two record stores is read through one cursor that
// fetches a run of consecutive records at once (Berkeley DB's bulk get) and
// keeps the last few runs; a document whose records lie in a kept run costs
// no store call. The runs only serve as a cache: what is read, and in which
// order, is the caller's. The primary keys that give the export and the
// dumps their order are read in runs the same way (KeyWalk).
//
// A walk holds read cursors on the table's stores while it lives, so the
// process that owns it must not write that table meanwhile (in the
// concurrent-store mode a write would wait for the cursors). Kept runs are
// not refreshed: a walk is for a table nobody changes while it is read.
// One thread; not copyable.
#pragma once

#include <db.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qsm/qsm.h"

// Records of one record-number store, read through one cursor.
class RecordWalk {
public:
    RecordWalk() = default;
    ~RecordWalk() { close(); }
    RecordWalk(const RecordWalk&) = delete;
    RecordWalk& operator=(const RecordWalk&) = delete;

    // Record `recno`: 0 with its bytes in `data` (valid until the next
    // call), or Berkeley DB's code (DB_NOTFOUND or DB_KEYEMPTY when there is
    // no such record).
    int get(DB* db, q_rec_t recno, std::string_view& data);
    void close();

private:
    struct Run {
        std::vector<std::uint32_t> mem;  // the bulk buffer, 4-byte aligned
        std::vector<std::pair<q_rec_t, std::string_view>> items;
        unsigned used = 0;  // for replacing the least recently used run
    };
    static constexpr int kRuns = 4;
    int fetch(q_rec_t recno, Run& run);
    DB* db_ = nullptr;
    DBC* cur_ = nullptr;
    Run runs_[kRuns];
    unsigned clock_ = 0;
    std::string big_;  // a record larger than a run's buffer
};

// The entries of a primary-key store in key order through a cursor the
// caller opened and closes: each store call fetches a run of consecutive
// entries (Berkeley DB's bulk get), handed out one at a time. As the
// tools' DB_NEXT walks (bdb::next_unless_stopped), the walk ends as at the
// end of the store once a stop signal arrived. One thread; not copyable.
class KeyWalk {
public:
    KeyWalk() = default;
    KeyWalk(const KeyWalk&) = delete;
    KeyWalk& operator=(const KeyWalk&) = delete;

    // The next entry: 0 with its key (valid until the next call) and the
    // document id it holds; DB_NOTFOUND after the last, or the cursor's code.
    int next(DBC* cursor, std::string_view& key, q_rec_t& did);
    // As next, with the entry's whole value, and without the stop signal's
    // end: for a walk that must see every key (the bulk index builder's).
    int next_entry(DBC* cursor, std::string_view& key, std::string_view& value);

private:
    std::vector<std::uint32_t> mem_;  // the bulk buffer, 4-byte aligned
    DBT data_{};
    void* at_ = nullptr;  // the next entry of the buffer; nullptr: fetch
    bool end_ = false;
};

class DocumentWalk {
public:
    DocumentWalk(qsm_m& q, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema)
        : q_(q), table_(table), schema_(schema) {}
    // As qsm_m::ReadDocument and qsm_m::ReadSection without a transaction.
    int ReadDocument(q_rec_t did, std::vector<section_t>& doc);
    // As ReadDocument into `doc` from its start: the sections a reader had
    // from the previous document are overwritten, their texts' storage
    // reused; `doc` ends after the last section read.
    int ReadDocumentOver(q_rec_t did, std::vector<section_t>& doc);
    int ReadSection(q_rec_t did, const std::string& secName, section_t& section);
    // Releases the cursors (also done by the destructor).
    void Close();

private:
    int readFixed(q_rec_t did, std::string& fixed);
    int readVariable(q_rec_t r, std::string& v);
    qsm_m& q_;
    const Q_TABLEHandler& table_;
    const Q_TABLE_SCHEMA& schema_;
    RecordWalk fixed_, variable_;
    std::string fixed_text_;  // the last fixed record read
};
