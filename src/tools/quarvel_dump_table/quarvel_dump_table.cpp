// quarvel_dump_table: every document of one table on standard output as
// tagged text, in primary-key order, with the delimiter line given.
//   quarvel_dump_table DBDir DBName TableName Delimiter [euckr|utf8]
#include <iostream>
#include <string>

#include "document_layout.h"
#include "dump_texts.h"
#include "qsm/reading_process.h"
#include "reru/rm_m.h"
#include "share/tool_stop.h"
#include "table_scan.h"

namespace {

void usage(const char* prog) {
    std::cout << "Usage:" << prog << " DBDir DBName TableName Delimiter [encoding default=utf8]\n"
              << "  -DBDir  : Directory of quarvel db (=volume dir)\n"
              << "  -DBName : Database Name \n"
              << "  -TableName : Table Name \n"
              << "  -Delimiter : Document delimiter \n"
              << "  -encoding : encoding type default:utf8 (utf8|euckr) \n";
}

// The failure's code, after closing what is open.
int table(rm_m& rm, const std::string& vol, const std::string& db, const std::string& name,
          const std::string& delimiter, const LayoutOptions& layout) {
    TableScan scan(rm, vol);
    return scan.each_document(
        db, name, [&](const std::vector<section_t>& doc) { write_tagged(std::cout, delimiter, doc, layout); });
}

}  // namespace

int main(int argc, char** argv) {
    // Only reads: a stop closes the volume, and its end never leaves it
    // refused (qsm/reading_process.h, share/tool_stop.h).
    qsm_opens_only_to_read(true);
    tool_stop::Install();
    buffer_standard_output();
    if (argc < 5) {
        usage(argv[0]);
        return 1;
    }
    LayoutOptions layout;
    if (!encoding_argument(argc, argv, 5, layout.euckr)) return 1;
    rm_m rm;
    return dump_exit(table(rm, argv[1], argv[2], argv[3], argv[4], layout));
}
