// quarvel_dump_table_xml: every document of one table on standard output as
// one document group, each document with the action "insert", in
// primary-key order. Values are written as stored, unescaped.
//   quarvel_dump_table_xml DBDir DBName TableName [euckr|utf8]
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
    std::cout << "Usage:" << prog << " DBDir DBName TableName [encoding(euckr|utf8) default=euckr]\n"
              << "  -DBDir  : Directory of quarvel db (=volume dir)\n"
              << "  -DBName : Database Name \n"
              << "  -TableName : Table Name \n"
              << "  -encoding : encoding type (utf8|euckr) \n";
}

int table(rm_m& rm, const std::string& vol, const std::string& db, const std::string& name,
          const LayoutOptions& layout) {
    TableScan scan(rm, vol);
    int rc = scan.open(db, name);
    if (rc != 0) return rc;
    std::cout << "<?xml version=\"1.0\" encoding=\"" << (layout.euckr ? "euc-kr" : "utf8") << "\"?>\n<DOCGRP>\n";
    std::vector<section_t> doc;
    while ((rc = scan.next(doc)) == 0) write_xml(std::cout, name, doc, layout, "\n");
    if (rc != DB_NOTFOUND) return rc;
    rc = scan.close();
    if (rc != 0) return rc;
    std::cout << "</DOCGRP>\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Only reads: a stop closes the volume, and its end never leaves it
    // refused (qsm/reading_process.h, share/tool_stop.h).
    qsm_opens_only_to_read(true);
    tool_stop::Install();
    buffer_standard_output();
    if (argc < 4) {
        usage(argv[0]);
        return 1;
    }
    LayoutOptions layout;
    layout.euckr = true;
    layout.indent = "\t";
    if (!encoding_argument(argc, argv, 4, layout.euckr)) return 1;
    rm_m rm;
    return dump_exit(table(rm, argv[1], argv[2], argv[3], layout));
}
