// The flag pass of the index tools: every primary key of one table marked
// indexed, or not indexed, in a storage-manager session of its own (the
// database opened in concurrent-store mode, the table, a cursor over the
// key store; all closed again before it returns).
//
// Prints on standard output: Berkeley DB's text of any failing code, and,
// when asked, the eight-column counter redrawn after each key. The caller
// must not have the database open in this object's stead; one thread.
#pragma once

#include <string>

namespace key_flag_pass {

struct Options {
    bool set = true;       // mark the keys indexed (else clear the marks)
    bool counter = false;  // eight blanks first, then the count after each key
    // Printed after the walk, before the closes, without a line end
    // (primary_key_flag_set's ok line); nothing when empty.
    std::string done_text;
};

// 0 after every key was changed and everything closed; 1 after a failure
// (its text printed, what was open closed); the negative code when only the
// final close of the database failed. A cursor that stops on an error
// other than the end of the store is a failure, and so is a stop signal
// (share/tool_stop.h) after the key in hand: the keys after it are not
// changed.
int run(const std::string& volume, const std::string& database, const std::string& table, const Options& options);

}  // namespace key_flag_pass
