// The document stores of a lone table file opened without an environment,
// read-only, in a table handle, so that the storage manager's own document
// decoder (qsm_m::ReadDocument) reads them; and the walk over its documents
// in id order.
//
// Private to reconstruct_tools. The object owns the handles it opened and
// closes them at the latest in its destructor (unreported).
#pragma once

#include <db.h>

#include <functional>
#include <string>
#include <vector>

#include "qsm/qsm.h"

namespace reconstruct {

// Berkeley DB's text of a code.
void report_db(int code);

class OrphanTable {
public:
    OrphanTable() = default;
    ~OrphanTable() { close_all(); }
    OrphanTable(const OrphanTable&) = delete;
    OrphanTable& operator=(const OrphanTable&) = delete;

    // Opens "STATIC_SECTION_TABLE" and "VARIABLE_SECTION_TABLE" of `docFile`:
    // 0, or 1 after the file, " static section db open error:" (or
    // " variable section db open error:") and Berkeley DB's text.
    int open(const std::string& docFile);

    // Calls fn(document id, sections) per document in id order, until it
    // returns non-zero. 0 at the end; -4103 (reported, naming the document)
    // for a fixed record not of the schema's length or a document that does
    // not decode; 1 for a cursor failure (unreported); else fn's result.
    int walk(qsm_m& q, const Q_TABLE_SCHEMA& schema, const std::function<int(q_rec_t, std::vector<section_t>&)>& fn);

    // Closes both stores: 0, or 1 after Berkeley DB's text of the first
    // failing close.
    int close();

    Q_TABLEHandler tbl;

private:
    // Closes what is open; the first failing code, or 0.
    int close_all();
};

// A store of a file without an environment: a handle (flags as given to
// DB->open), 0 or Berkeley DB's code; *db is null on failure. A failure to
// make the handle itself sets `handle_failed`.
int open_bare(DB** db, const std::string& file, const char* sub, DBTYPE type, std::uint32_t flags, bool& handle_failed);

}  // namespace reconstruct
