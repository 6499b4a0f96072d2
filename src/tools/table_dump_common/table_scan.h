// The table scan of the table dump programs: the documents of one table in
// ascending byte order of their primary keys (a document without a key is
// never visited), read one at a time.
//
// A scan opens the database (logging mode), the table and a cursor over its
// primary-key store, and closes them in the reverse order. Every failure is
// printed as one line on standard output (the storage manager's text, or
// Berkeley DB's for a cursor read) and returned as its code; whatever is
// open is then still closed, unreported. The object belongs to one dump; the
// storage-manager object it is given must outlive it.
#pragma once

#include <db.h>

#include <memory>
#include <string>
#include <vector>

#include "open_stores.h"
#include "qsm/document_walk.h"
#include "qsm/qsm.h"

class TableScan : public OpenStores {
public:
    TableScan(qsm_m& q, const std::string& volume) : OpenStores(q, volume) {}

    // Database, table and key cursor: 0 or the failing code (printed).
    int open(const std::string& db, const std::string& table);
    // Database and table only (the index scans): 0 or the failing code.
    int open_table(const std::string& db, const std::string& table);
    // After open_table: the index of section `sec` (comparison selector
    // given) and, in `cursor`, a cursor over its term dictionary.
    int open_index(const std::string& sec, int selector);

    // The next key's entry: 0 with its document id, DB_NOTFOUND after the
    // last, or the cursor's error (printed with Berkeley DB's text).
    int next_entry(q_rec_t& did);
    // The document of an id: 0, or the storage manager's code (printed).
    int read(q_rec_t did, std::vector<section_t>& doc);
    // next_entry and read together.
    int next(std::vector<section_t>& doc);

    // Closes the cursor, the index, the table and the database in this
    // order; the first failure is printed and returned, the later closes
    // are still made. 0 when all closed.
    int close();

    // Opens the table, hands each document to `write` in key order and
    // closes: 0, or the first failing code (printed), everything closed.
    template <class Write>
    int each_document(const std::string& db, const std::string& name, Write write) {
        int rc = open(db, name);
        if (rc != 0) return rc;
        std::vector<section_t> doc;
        while ((rc = next(doc)) == 0) write(doc);
        if (rc != DB_NOTFOUND) return rc;
        return close();
    }

private:
    // The failure printed, everything closed: the code.
    int failed(int code);
    // The reads of the documents, made when the first is read and ended
    // before the table closes.
    std::unique_ptr<DocumentWalk> walk_;
    // The key cursor's entries, read in runs; made with the cursor.
    std::unique_ptr<KeyWalk> keys_;
};
