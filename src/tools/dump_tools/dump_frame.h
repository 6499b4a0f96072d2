// The frame that every dump member of dump_m shares: what a dump has
// opened, closed in the reverse order of opening (cursor, index, table,
// database); its output, standard output or a file; its message lines.
//
// Private to the dump_tools sources. Every object belongs to one dump call.
#pragma once

#include <db.h>

#include <fstream>
#include <iostream>
#include <ostream>
#include <string>

#include "open_stores.h"
#include "reru/rm_m.h"

namespace dump_frame {

// One message line on standard output: the text of a code
// (qsm_m::err_msg); the two forms print the same.
void report(qsm_m& q, int code);
void report_db(int code);

class Output;

// What one dump has open. Each open step gives 0, or 1 after printing the
// storage manager's text of the failure and closing, unreported, what was
// open before; the destructor closes whatever is still open, unreported.
class Opened : public OpenStores {
public:
    Opened(qsm_m& q, const std::string& home) : OpenStores(q, home) {}

    int database(const std::string& db) { return step(open_database(db)); }
    int table(const std::string& name) { return step(open_named_table(name)); }
    // The index of section `sec` of the open table, read-only with the
    // comparison selector given, and a cursor on its term dictionary.
    int index_cursor(const std::string& sec, int selector) { return step(open_index_cursor(sec, selector)); }
    // index_cursor in the order of the index type `type` (numeric keys for
    // "INDEX_AS_NUMERIC").
    int term_cursor(const std::string& sec, const std::string& type) {
        return index_cursor(sec, type == "INDEX_AS_NUMERIC" ? 2 : 0);
    }

    // The index type of section `sec` of the open table: 0, or 1 after
    // "Invalid Section name :" and the name, everything closed.
    int index_type(const std::string& sec, std::string& type);

    // Ends a failed dump whose message is printed: closes all, unreported.
    int fail() {
        close_all();
        return 1;
    }
    // Ends a dump that succeeded: closes all in reverse order; the first
    // close that fails is reported and the others are still made. 0 or 1.
    int finish();
    // The same after the output is closed (Output::close): 0, or 1 when
    // either failed.
    int finish(Output& out);

private:
    int step(int code) {
        if (code == 0) return 0;
        report(storage(), code);
        return fail();
    }
};

// The output of a dump: standard output, or with `to_file` the file whose
// name is `name` + `suffix`. The suffix is appended to `name` in place.
class Output {
public:
    // 0, or 1 after "file[" + name + "] open failed....".
    int open(bool to_file, std::string& name, const std::string& suffix);
    std::ostream& out() { return file_.is_open() ? static_cast<std::ostream&>(file_) : std::cout; }
    // A stored (UTF-8) value as the dump writes it: EUC-KR in a file, the
    // console's character set on standard output.
    std::string text(const std::string& utf8) const;
    // Closes the file: 0, or 1 after "file[" + name + "] write failed...."
    // when some of the output could not be written.
    int close();

private:
    std::ofstream file_;
    std::string name_;
};

}  // namespace dump_frame
