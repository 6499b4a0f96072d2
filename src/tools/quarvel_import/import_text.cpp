// Console and log texts of the import tool.
#include <iostream>

#include "import_doc.h"
#include "share/console_text.h"
#include "share/iconv_str.h"

std::string Con(const std::string& utf8) { return ToConsole(utf8); }

std::string Log(const std::string& utf8) { return UECONVCODE(utf8); }

// Encoding 1 is handled like the tool's own UTF-8 texts; any other value, including the 0 that
// start_file sets, is read as EUC-KR.
std::string FileTextToConsole(const std::string& text, int encoding) {
    return encoding == 1 ? ToConsole(text) : EucKrToConsole(text);
}

// The result is UTF-8 and the caller converts it. With a four-digit year it takes 39 bytes, as
// each Korean syllable needs three, so it fits buf.
std::string KoreanTime(time_t t) {
    struct tm parts {};
    localtime_r(&t, &parts);
    char buf[80];
    const size_t n = strftime(buf, sizeof buf, "%Y년 %m월 %d일 (%H시 %M분 %S초)", &parts);
    return std::string(buf, n);
}

std::string CounterLines(int insert_success, int insert_fail, int delete_success, int delete_fail, int update_success,
                         int update_fail, int skips) {
    std::string out;
    auto tried = [&](const char* name, int success, int fail) {
        if (success + fail <= 0) return;
        out += std::string("\t ") + name + " : [try-" + std::to_string(success + fail) + ", success-" +
               std::to_string(success) + ", fail-" + std::to_string(fail) + "]\n";
    };
    tried("insert", insert_success, insert_fail);
    tried("delete", delete_success, delete_fail);
    tried("update", update_success, update_fail);
    if (skips > 0) out += "\t skip   : [" + std::to_string(skips) + "]\n";
    return out;
}

// Never returns, and callers count on that: insert() has no return after it when the table is
// missing.
void StopRun() {
    std::cout << std::flush;
    throw ImportStop{1};
}
