// quarvel_dump_index: what the index of one section holds for a term (from
// -q, or each line of a query file) in one or more tables: its document and
// total term frequencies, with -a every posting and its positions, and the
// totals over the tables; or, with -i, the listing of the volume.
// The term is looked up exactly as given (as the indexer stored it).
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "dump_texts.h"
#include "posting_read.h"
#include "qsm/reading_process.h"
#include "reru/rm_m.h"
#include "share/file_util.h"
#include "share/tool_stop.h"
#include "volume_listing.h"

namespace {

struct T_DUMP {
    std::string db_dir, db_name, table_name, section_name, query_file, query;
    int info_flag = 0, show_posting_flag = 0, total_df = 0, total_tf = 0;
};

void usage() {
    std::cout << "quarvel_dump_index" << kDumpVersionLine << "\n\n"
              << "Usage: quarvel_dump_index [COMMANDS]...\n\n"
              << "  -?,   Show this help-message\n"
              << "  -v,   Directory of quarvel db (=volume dir)\n"
              << "  -d,   Database Name \n"
              << "  -t,   Table Name \n"
              << "  -s,   Section Name \n"
              << "  -f,   query_file\n"
              << "  -q,   query\n"
              << "  -i*,  show database information\n"
              << "  -a*,  show all posting information\n"
              << "        * = it is optional.\n\n";
}

void print_t_dump(const T_DUMP& t) {
    std::cout << "t_dump.db_dir        = [" << t.db_dir << "]\n"
              << "t_dump.db_name       = [" << t.db_name << "]\n"
              << "t_dump.table_name    = [" << t.table_name << "]\n"
              << "t_dump.section_name  = [" << t.section_name << "]\n"
              << "t_dump.query_file    = [" << t.query_file << "]\n"
              << "t_dump.query         = [" << t.query << "]\n"
              << "t_dump.info_flag     = [" << t.info_flag << "]\n"
              << "t_dump.show_posting_flag = [" << t.show_posting_flag << "]\n";
}

// A run without a table has nothing to dump: refused with the others.
int check_t_dump(const T_DUMP& t, const std::vector<std::string>& tables) {
    if (t.db_dir.empty() || t.db_name.empty() || t.section_name.empty() || tables.empty()) return -1;
    return t.query_file.empty() && t.query.empty() ? -1 : 0;
}

// The tables to dump: the given names, or all of the database when the
// first is "ALL" or "all". 0, or 1 after the storage manager's text.
int get_table_lists(rm_m& rm, const T_DUMP& t, const std::vector<std::string>& given,
                    std::vector<std::string>& tables) {
    if (given[0] != "ALL" && given[0] != "all") {
        tables = given;
        return 0;
    }
    int rc = rm.OpenDatabase(t.db_name, t.db_dir, true);
    if (rc == 0) {
        rc = rm.DescribeTable(tables);
        const int crc = rm.CloseDatabase(t.db_dir);
        if (rc == 0) rc = crc;
    }
    if (rc == 0) return 0;
    std::cout << rm.err_msg(rc) << std::endl;
    return 1;
}

void print_postings(const Postings& p, bool locations) {
    std::size_t loc = 0;
    for (std::size_t i = 0; i < p.ranks.size(); ++i) {
        const rankinfo_t& r = p.ranks[i];
        if (!locations) {
            std::cout << "\t{DID:" << r.did << ", TF :" << r.tf << ", STF:" << r.stf << "}\n";
            continue;
        }
        char n[32];
        std::snprintf(n, sizeof n, "\t%10d", static_cast<int>(i + 1));
        std::cout << n << " {DID:" << r.did << ", TF :" << r.tf << ", STF:" << r.stf << "}    LOC:";
        // Never past the locations read, whatever the entries' tf say.
        for (std::uint32_t k = 0; k < r.tf && loc < p.locs.size(); ++k, ++loc)
            std::cout << "(" << p.locs[loc].psgNum << "," << p.locs[loc].wordNum << ") ";
        std::cout << "\n";
    }
}

int dump_index(rm_m& rm, T_DUMP& t) {
    Q_TABLE_SCHEMA schema;
    Q_TABLEHandler table;
    int rc = rm.OpenTable(nullptr, t.table_name, schema, table);
    if (rc != 0) {
        std::cout << rm.err_msg(rc) << std::endl;
        return rc;
    }
    std::string idxType;
    rc = rm.get_idxType(schema, t.section_name, idxType);
    Q_IDXHandler idx;
    if (rc == 0) rc = rm.OpenIndex(table, schema, t.section_name, bt_compare_t(0), idx);
    if (rc != 0) {
        std::cout << rm.err_msg(rc) << std::endl;
        rm.CloseTable(table);
        return rc;
    }
    const bool locations = !index_type_without_locations(idxType);
    Postings p;
    rc = rm.Exact_ResultLength(idx, t.query, p.header);
    if (rc == 0) rc = read_postings(rm, idx, t.query, locations, p);
    if (rc != 0) {
        std::cout << qsm_m::err_msg(rc) << std::endl;
        rm.CloseIndex(idx);
        rm.CloseTable(table);
        return 1;
    }
    if (!locations) std::cout << "\tDF(" << p.header.df << ") TTF(" << p.header.ttf << ") \n";
    t.total_df += static_cast<int>(p.header.df);
    t.total_tf += static_cast<int>(p.header.ttf);
    if (t.show_posting_flag) print_postings(p, locations);
    rc = rm.CloseIndex(idx);
    const int trc = rm.CloseTable(table);
    if (rc == 0) rc = trc;
    if (rc != 0) std::cout << rm.err_msg(rc) << std::endl;
    return rc;
}

// The term in every table: false when a table's dump failed.
bool dump_tables(rm_m& rm, T_DUMP& t, const std::vector<std::string>& tables) {
    bool ok = true;
    for (const std::string& name : tables) {
        if (tool_stop::Requested()) return false;
        t.table_name = name;
        if (dump_index(rm, t) != 0) {
            std::cout << "QUARVEL Table Dump error...\n\n";
            ok = false;
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // Only reads: a stop closes the volume, and its end never leaves it
    // refused (qsm/reading_process.h, share/tool_stop.h).
    qsm_opens_only_to_read(true);
    tool_stop::Install();
    if (!start_option_program(argc, usage)) return 1;
    T_DUMP t;
    std::vector<std::string> given;
    int c;
    while ((c = getopt(argc, argv, "v:d:t:s:f:q:ia")) != -1) {
        switch (c) {
            case 'v': t.db_dir = optarg; break;
            case 'd': t.db_name = optarg; break;
            case 't': given.push_back(optarg); break;
            case 's': t.section_name = optarg; break;
            case 'f': t.query_file = optarg; break;
            case 'q': t.query = optarg; break;
            case 'i': t.info_flag = 1; break;
            case 'a': t.show_posting_flag = 1; break;
            default: return refused_option(usage);
        }
    }
    if (t.info_flag) return listing_mode(t.db_dir, usage);
    if (check_t_dump(t, given) != 0) return refuse_parameters([&] { print_t_dump(t); }, usage);
    rm_m rm;
    std::vector<std::string> tables;
    if (get_table_lists(rm, t, given, tables) != 0) return 1;
    int rc = rm.OpenDatabase(t.db_name, t.db_dir, true);
    if (rc != 0) {
        std::cout << rm.err_msg(rc) << std::endl;
        return 1;
    }
    bool ok = true;
    if (!t.query_file.empty()) {
        std::ifstream in;
        if (FileUtil::CheckInputFile(t.query_file) == 0) in.open(t.query_file, std::ios::binary);
        if (!in.is_open()) {
            std::cout << "file[" << t.query_file << "] open failed...\n";
            ok = false;
        }
        std::string line;
        while (in.is_open() && !tool_stop::Requested() && std::getline(in, line)) {
            t.query = line;
            if (!dump_tables(rm, t, tables)) ok = false;
            std::printf("%09d %09d %s\n", t.total_df, t.total_tf, line.c_str());
            std::fflush(stdout);
            t.total_df = t.total_tf = 0;
        }
    } else {
        ok = dump_tables(rm, t, tables);
        std::cout << "\nTOTAL DF : " << t.total_df << "\nTOTAL TF : " << t.total_tf << "\n";
    }
    std::cout.flush();
    rc = rm.CloseDatabase(t.db_dir);
    if (rc != 0) {
        std::cout << rm.err_msg(rc) << std::endl;
        return 1;
    }
    return ok ? 0 : 1;
}
