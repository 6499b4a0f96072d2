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

#include "reru/rm_m.h"

namespace dump_frame {

// One message line on standard output: the storage manager's text of a
// code, or Berkeley DB's (db_strerror).
void report(qsm_m& q, int code);
void report_db(int code);

// What one dump has open. Each open step gives 0, or 1 after printing the
// storage manager's text of the failure and closing, unreported, what was
// open before; the destructor closes whatever is still open, unreported.
class Opened {
public:
    Opened(qsm_m& q, const std::string& home) : q_(q), home_(home) {}
    ~Opened() { abandon(); }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;

    int database(const std::string& db);
    int table(const std::string& name);
    // The index of section `sec` of the open table, read-only with the
    // comparison selector given, and a cursor on its term dictionary.
    int index_cursor(const std::string& sec, int selector);

    // The index type of section `sec` of the open table: 0, or 1 after
    // "Invalid Section name :" and the name, everything closed.
    int index_type(const std::string& sec, std::string& type);

    // Ends a failed dump whose message is printed: closes all, unreported.
    int fail() {
        abandon();
        return 1;
    }
    // Ends a dump that succeeded: closes all in reverse order; the first
    // close that fails is reported and the others are still made. 0 or 1.
    int finish();

    Q_TABLE_SCHEMA schema;
    Q_TABLEHandler tbl;
    Q_IDXHandler idx;
    DBC* cursor = nullptr;

private:
    // Closes everything, reverse order; the first failing code, or 0.
    int close_all();
    void abandon() { close_all(); }
    int failed(int code) {
        report(q_, code);
        return fail();
    }

    qsm_m& q_;
    std::string home_;
    bool db_open_ = false, table_open_ = false, index_open_ = false;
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
