// quarvel_dump_table_by_section_order: the documents of one table on
// standard output as tagged text, ordered by the value of one section: its
// term dictionary walked from the first term to the last, each term's
// documents in ascending id. Only sections indexed as a whole value
// ("INDEX_AS_IS", "INDEX_AS_NUMERIC") give an order; a document whose
// value gave no term is not written, one under several terms once for each.
//   quarvel_dump_table_by_section_order DBDir DBName TableName Delimiter Section [euckr|utf8]
#include <iostream>
#include <string>

#include "document_layout.h"
#include "dump_texts.h"
#include "posting_read.h"
#include "qsm/reading_process.h"
#include "reru/rm_m.h"
#include "share/tool_stop.h"
#include "table_scan.h"

namespace {

void usage(const char* prog) {
    std::cout << "Usage:" << prog << " DBDir DBName TableName Delimiter Section [encoding default=utf8]\n"
              << "  -DBDir  : Directory of quarvel db (=volume dir)\n"
              << "  -DBName : Database Name \n"
              << "  -TableName : Table Name \n"
              << "  -Delimiter : Document delimiter \n"
              << "  -Section : Sorting Section \n"
              << "  -encoding : encoding type default:utf8 (utf8|euckr) \n";
}

int table(rm_m& rm, const std::string& vol, const std::string& db, const std::string& name,
          const std::string& delimiter, const std::string& sec, const LayoutOptions& layout) {
    TableScan scan(rm, vol);
    int rc = scan.open_table(db, name);
    if (rc != 0) return rc;
    std::string idxType;
    if (rm.get_idxType(scan.schema, sec, idxType) != 0 || (idxType != "INDEX_AS_IS" && idxType != "INDEX_AS_NUMERIC")) {
        std::cout << sec
                  << "\nThe index type of this section cannot give an order (INDEX_AS_IS or INDEX_AS_NUMERIC only)"
                  << std::endl;
        return 1;
    }
    rc = scan.open_index(sec, 0);
    if (rc != 0) return rc;
    std::string term;
    std::vector<section_t> doc;
    while ((rc = next_term(scan.cursor, term)) == 0) {
        Postings p;
        rc = read_postings(rm, scan.idx, scan.cursor, term, false, p);
        if (rc != 0) {
            std::cout << qsm_m::err_msg(rc) << std::endl;
            return rc;
        }
        for (const rankinfo_t& r : p.ranks) {
            rc = scan.read(r.did, doc);
            if (rc != 0) return rc;
            write_tagged(std::cout, delimiter, doc, layout);
        }
    }
    if (rc != DB_NOTFOUND) return rc;
    return scan.close();
}

}  // namespace

int main(int argc, char** argv) {
    // Only reads: a stop closes the volume, and its end never leaves it
    // refused (qsm/reading_process.h, share/tool_stop.h).
    qsm_opens_only_to_read(true);
    tool_stop::Install();
    if (argc < 6) {
        usage(argv[0]);
        return 1;
    }
    LayoutOptions layout;
    if (!encoding_argument(argc, argv, 6, layout.euckr)) return 1;
    rm_m rm;
    return dump_exit(table(rm, argv[1], argv[2], argv[3], argv[4], argv[5], layout));
}
