#include "dump_frame.h"

#include "share/console_text.h"
#include "share/iconv_str.h"

namespace dump_frame {

void report(qsm_m& q, int code) { std::cout << q.err_msg(code) << std::endl; }

void report_db(int code) { std::cout << db_strerror(code) << std::endl; }

int Opened::database(const std::string& db) {
    const int rc = q_.OpenDatabase(db, home_, true);
    if (rc != 0) return failed(rc);
    db_open_ = true;
    return 0;
}

int Opened::table(const std::string& name) {
    const int rc = q_.OpenTable(nullptr, name, schema, tbl);
    if (rc != 0) return failed(rc);
    table_open_ = true;
    return 0;
}

int Opened::index_cursor(const std::string& sec, int selector) {
    const bt_compare_t bt(selector);
    int rc = q_.OpenIndex(tbl, schema, sec, bt, idx);
    if (rc != 0) return failed(rc);
    index_open_ = true;
    rc = q_.CreateCursor(idx, &cursor);
    if (rc != 0) {
        cursor = nullptr;
        return failed(rc);
    }
    return 0;
}

int Opened::index_type(const std::string& sec, std::string& type) {
    if (q_.get_idxType(schema, sec, type) == 0 && !type.empty()) return 0;
    std::cout << "Invalid Section name :" << sec << std::endl;
    return fail();
}

int Opened::close_all() {
    int first = 0;
    auto step = [&first](int rc) {
        if (rc != 0 && first == 0) first = rc;
    };
    if (cursor != nullptr) step(q_.CloseCursor(cursor));
    cursor = nullptr;
    if (index_open_) step(q_.CloseIndex(idx));
    index_open_ = false;
    if (table_open_) step(q_.CloseTable(tbl));
    table_open_ = false;
    if (db_open_) step(q_.CloseDatabase(home_));
    db_open_ = false;
    return first;
}

int Opened::finish() {
    const int rc = close_all();
    if (rc == 0) return 0;
    report(q_, rc);
    return 1;
}

int Output::open(bool to_file, std::string& name, const std::string& suffix) {
    if (!to_file) return 0;
    name += suffix;
    name_ = name;
    file_.open(name_, std::ios::out | std::ios::trunc | std::ios::binary);
    if (file_.is_open()) return 0;
    std::cout << "file[" << name_ << "] open failed....\n" << std::flush;
    return 1;
}

std::string Output::text(const std::string& utf8) const { return file_.is_open() ? UECONVCODE(utf8) : ToConsole(utf8); }

int Output::close() {
    if (!file_.is_open()) return std::cout.flush() ? 0 : 1;
    file_.close();
    if (!file_.fail()) return 0;
    std::cout << "file[" << name_ << "] write failed....\n" << std::flush;
    return 1;
}

}  // namespace dump_frame
