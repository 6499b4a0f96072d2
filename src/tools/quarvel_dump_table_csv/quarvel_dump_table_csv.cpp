// quarvel_dump_table_csv: every document of one table on standard output as
// one CSV record, in primary-key order.
//   quarvel_dump_table_csv -v DBDir -d DBName -t TableName [-e encoding] [-r]
#include <unistd.h>

#include <iostream>
#include <string>

#include "document_layout.h"
#include "dump_texts.h"
#include "qsm/reading_process.h"
#include "reru/rm_m.h"
#include "share/tool_stop.h"
#include "table_scan.h"

namespace {

void usage() {
    std::cout << "quarvel_dump_table_csv" << kDumpVersionLine << "\n\n"
              << "Program to dump table to CSV format file.\n"
              << "Usage: quarvel_dump_table_csv [COMMANDS]...\n\n"
              << "  -?,   Show this help-message\n"
              << "  -v,   Directory of quarvel db (=volume dir)\n"
              << "  -d,   Database Name \n"
              << "  -t,   Table Name \n"
              << "  -e*,  encoding type (euckr+ | utf8) \n"
              << "  -r*,  remove system sections (default=no)\n\n"
              << "        * = it is optional.\n"
              << "        + = Default if not provided explicity.\n";
}

int table(rm_m& rm, const std::string& vol, const std::string& db, const std::string& name,
          const LayoutOptions& layout) {
    TableScan scan(rm, vol);
    return scan.each_document(db, name, [&](const std::vector<section_t>& doc) { write_csv(std::cout, doc, layout); });
}

}  // namespace

int main(int argc, char** argv) {
    // Only reads: a stop closes the volume, and its end never leaves it
    // refused (qsm/reading_process.h, share/tool_stop.h).
    qsm_opens_only_to_read(true);
    tool_stop::Install();
    buffer_standard_output();
    if (argc < 4) {
        usage();
        return 1;
    }
    std::string vol, db, name, enc = "euckr";
    LayoutOptions layout;
    int c;
    while ((c = getopt(argc, argv, "v:d:t:e:r")) != -1) {
        switch (c) {
            case 'v': vol = optarg; break;
            case 'd': db = optarg; break;
            case 't': name = optarg; break;
            case 'e': enc = optarg; break;
            case 'r': layout.sys_dates = false; break;
            default: return refused_option(usage);
        }
    }
    if (!normalise_encoding(enc)) {
        std::cout << "check encoding type..." << std::endl;
        return 1;
    }
    layout.euckr = enc == "euckr";
    rm_m rm;
    return dump_exit(table(rm, vol, db, name, layout));
}
