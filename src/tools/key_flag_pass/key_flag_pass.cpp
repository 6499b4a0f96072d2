// The primary-key flag pass (include/tools/key_flag_pass.h).
#include "tools/key_flag_pass.h"

#include <db.h>

#include <iostream>

#include "qsm/bdb_dbt.h"
#include "reru/rm_m.h"
#include "share/print_count.h"
#include "share/tool_stop.h"

namespace key_flag_pass {
namespace {

// Walks a table's primary-key store with a cursor and sets or unsets the indexed mark of each key
// it reaches. The database, the table and the cursor are opened in that order and closed in
// reverse, on failure as well as on success. A failed step has its error text printed before the
// cleanup, and the run returns nonzero.
void print_failure(int rc) { std::cout << qsm_m::err_msg(rc) << std::endl; }

}  // namespace

int run(const std::string& volume, const std::string& database, const std::string& table, const Options& options) {
    rm_m rm;
    int rc = rm.OpenDatabase(database, volume, false);
    if (rc != 0) {
        print_failure(rc);
        return 1;
    }
    Q_TABLE_SCHEMA schema;
    Q_TABLEHandler handler;
    if ((rc = rm.OpenTable(nullptr, table, schema, handler)) != 0) {
        print_failure(rc);
        rm.CloseDatabase(volume);
        return 1;
    }
    DBC* cursor = nullptr;
    // Closes what is still open after a failure whose text was printed.
    auto fail = [&] {
        if (cursor != nullptr) rm.CloseCursor(cursor);
        rm.CloseTable(handler);
        rm.CloseDatabase(volume);
        return 1;
    };
    if ((rc = rm.CreateCursor(handler.PK_DB, &cursor)) != 0) {
        // Nulled so that fail() does not try to close a cursor that was not created.
        cursor = nullptr;
        print_failure(rc);
        return fail();
    }
    if (options.counter) init_print_count(8);
    int count = 0;
    DBT key = bdb::dbt_out(), value = bdb::dbt_out();
    while ((rc = bdb::next_unless_stopped(cursor, &key, &value)) == 0) {
        // Built from pointer and length, so a key containing zero bytes is kept whole.
        const std::string k(static_cast<const char*>(key.data), key.size);
        const int s = options.set ? rm.SetIndexedPKey(nullptr, handler, k) : rm.UnsetIndexedPKey(nullptr, handler, k);
        if (s != 0) {
            print_failure(s);
            return fail();
        }
        if (options.counter) print_count(++count, 8);
    }
    // DB_NOTFOUND is the normal end of the walk; another code is a read error. It does not prove a
    // full pass by itself, hence the stop test below.
    if (rc != DB_NOTFOUND) {
        print_failure(rc);
        return fail();
    }
    // Stopped (share/tool_stop.h): the keys after the one in hand keep their
    // marks, and the pass did not succeed.
    if (tool_stop::Requested()) return fail();
    std::cout << options.done_text << std::flush;
    rc = rm.CloseCursor(cursor);
    // Cleared before rc is tested, so fail() does not close the same cursor twice.
    cursor = nullptr;
    if (rc != 0) {
        print_failure(rc);
        return fail();
    }
    // fail() is not used here, because it would call CloseTable again on the same handler.
    if ((rc = rm.CloseTable(handler)) != 0) {
        print_failure(rc);
        rm.CloseDatabase(volume);
        return 1;
    }
    if ((rc = rm.CloseDatabase(volume)) != 0) {
        print_failure(rc);
        return rc;
    }
    return 0;
}

}  // namespace key_flag_pass
