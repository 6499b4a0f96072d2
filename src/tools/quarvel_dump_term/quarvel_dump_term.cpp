// quarvel_dump_term: the terms of one section index whose document
// frequency lies in [MinTF, MaxTF), "df,term" a line, terms as stored.
//   quarvel_dump_term DBDir DBName TableName SecName MinTF MaxTF
// The bounds are taken as unsigned 32-bit numbers: -1 as the upper bound is
// no bound at all.
#include <cstdint>
#include <iostream>
#include <string>

#include "dump_texts.h"
#include "posting_read.h"
#include "qsm/reading_process.h"
#include "reru/rm_m.h"
#include "share/tool_stop.h"
#include "table_scan.h"

namespace {

void usage(const char* prog) {
    std::cout << "Usage:" << prog << " DBDir DBName TableName SecName MinTF MaxTF \n"
              << "  -DBDir  : Directory of quarvel db (=volume dir)\n"
              << "  -DBName : Database Name \n"
              << "  -TableName : Table Name \n"
              << "  -SecName : Section Name \n"
              << "  -MinTF : Minimum Term Frequency \n"
              << "  -MaxTF : Maximum Term Frequency \n";
}

int dump_term_tf(rm_m& rm, const std::string& vol, const std::string& db, const std::string& table,
                 const std::string& sec, std::uint32_t lower, std::uint32_t upper) {
    TableScan scan(rm, vol);
    int rc = scan.open_table(db, table);
    if (rc != 0) return rc;
    std::string idxType;
    rc = rm.get_idxType(scan.schema, sec, idxType);
    if (rc != 0 || idxType.empty()) {
        std::cout << "Invalid Section name :" << sec << std::endl;
        return rc != 0 ? rc : 1;
    }
    rc = scan.open_index(sec, idxType == "INDEX_AS_NUMERIC" ? 2 : 0);
    if (rc != 0) return rc;
    std::string term;
    while ((rc = next_term(scan.cursor, term)) == 0) {
        postsize_t ps;
        rc = read_header(rm, scan.cursor, term, ps, false);
        if (rc != 0) {
            std::cout << qsm_m::err_msg(rc) << std::endl;
            return rc;
        }
        if (lower <= ps.df && ps.df < upper) std::cout << ps.df << ',' << term << '\n';
    }
    if (rc != DB_NOTFOUND) return rc;
    std::cout.flush();
    return scan.close();
}

}  // namespace

int main(int argc, char** argv) {
    // Only reads: a stop closes the volume, and its end never leaves it
    // refused (qsm/reading_process.h, share/tool_stop.h).
    qsm_opens_only_to_read(true);
    tool_stop::Install();
    if (argc < 7) {
        usage(argv[0]);
        return 1;
    }
    rm_m rm;
    const int rc =
        dump_term_tf(rm, argv[1], argv[2], argv[3], argv[4], static_cast<std::uint32_t>(leading_number(argv[5])),
                     static_cast<std::uint32_t>(leading_number(argv[6])));
    if (rc != 0) {
        std::cout << "QUARVEL Term Dump error..." << std::endl;
        return 1;
    }
    return std::cout.flush() ? 0 : 1;
}
