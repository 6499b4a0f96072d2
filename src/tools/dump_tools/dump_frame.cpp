/*
 * Prints messages, closes the stores and handles the output on behalf of the dump members. Whether
 * file_ is open is the one switch between file and standard output: writing, text conversion and
 * closing all follow it. A dump opens its stores, then the output, writes, and ends through
 * finish, which closes the output before the stores.
 */
#include "dump_frame.h"

#include "share/console_text.h"
#include "share/iconv_str.h"

namespace dump_frame {

void report(qsm_m&, int code) { report_db(code); }

void report_db(int code) { std::cout << qsm_m::err_msg(code) << std::endl; }

int Opened::index_type(const std::string& sec, std::string& type) {
    if (storage().get_idxType(schema, sec, type) == 0 && !type.empty()) return 0;
    std::cout << "Invalid Section name :" << sec << std::endl;
    return fail();
}

int Opened::finish() {
    const int rc = close_all();
    if (rc == 0) return 0;
    report(storage(), rc);
    return 1;
}

int Opened::finish(Output& out) {
    const int wrc = out.close();
    // finish() stands first in the test so that the stores are closed even when the output failed.
    return finish() != 0 || wrc != 0 ? 1 : 0;
}

int Output::open(bool to_file, std::string& name, const std::string& suffix) {
    // Leaving file_ closed is what selects standard output; name stays as it was, without the
    // suffix.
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
    // No file is open here, so the flush shows whether standard output took the text.
    if (!file_.is_open()) return std::cout.flush() ? 0 : 1;
    file_.close();
    // Buffered text may reach the disk only at the close, and the fail state is kept from earlier
    // writes, so this one test covers both.
    if (!file_.fail()) return 0;
    std::cout << "file[" << name_ << "] write failed....\n" << std::flush;
    return 1;
}

}  // namespace dump_frame
