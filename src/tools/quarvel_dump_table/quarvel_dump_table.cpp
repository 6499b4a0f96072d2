// quarvel_dump_table: every document of one table on standard output as
// tagged text, in primary-key order, with the delimiter line given.
//   quarvel_dump_table DBDir DBName TableName Delimiter [euckr|utf8]
#include <iostream>
#include <string>

#include "document_layout.h"
#include "reru/rm_m.h"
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
    if (argc < 5) {
        usage(argv[0]);
        return 1;
    }
    LayoutOptions layout;
    if (argc == 6) {
        const std::string enc = argv[5];
        if (enc != "euckr" && enc != "utf8") {
            std::cout << "check encoding type..." << std::endl;
            return 1;
        }
        layout.euckr = enc == "euckr";
    }
    rm_m rm;
    const int rc = table(rm, argv[1], argv[2], argv[3], argv[4], layout);
    if (rc != 0) {
        std::cout << "QUARVEL Table Dump error..." << std::endl;
        return 1;
    }
    return std::cout.flush() ? 0 : 1;
}
