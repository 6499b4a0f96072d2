// result_query_list: the queries that a volume's result-set store keeps, one
// block per stored set, into DBName + "_query.txt" in the working directory.
//   result_query_list DBDir DBName
//
// Record of SETNUM_TABLE as read here (key: the set number, 4 bytes
// little-endian; Berkeley DB's byte order, so set 256 comes before set 1):
// u32 set df, u32 real df, u32 lengths L1..L4, then L1 bytes of extended
// query, L2 of query, L3 of stop words and L4 of terms, UTF-8. A record
// shorter than its lengths say is refused.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "qsm/bdb_dbt.h"
#include "qsm/qsm.h"
#include "share/iconv_str.h"
#include "share/tool_stop.h"
#include "stores/set_m.h"

namespace {

void usage(const char* prog) {
    std::cout << "Usage:" << prog << " DBDir DBName \n"
              << "  -DBDir  : Directory of quarvel db (=env)\n"
              << "  -DBName : Database Name \n";
}

std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// One block for the record; false when the record does not hold what its
// lengths say.
bool write_block(std::ostream& out, const DBT& k, const DBT& d) {
    if (k.size != 4 || d.size < 24) return false;
    const auto* p = static_cast<const unsigned char*>(d.data);
    const std::uint64_t need = 24ull + le32(p + 8) + le32(p + 12) + le32(p + 16) + le32(p + 20);
    if (need > d.size) return false;
    std::string texts[4];
    std::size_t at = 24;
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t n = le32(p + 8 + 4 * i);
        texts[i] = UECONVCODE(std::string(reinterpret_cast<const char*>(p) + at, n));
        at += n;
    }
    out << "@QUARVEL_QUERY\n"
        << "#SET_NUMBER=" << le32(static_cast<const unsigned char*>(k.data)) << '\n'
        << "#SET_DF=" << le32(p) << '\n'
        << "#REAL_DF=" << le32(p + 4) << '\n'
        << "#EXTQUERY=" << texts[0] << '\n'
        << "#QUERY=" << texts[1] << '\n'
        << "#STOPWORD=" << texts[2] << '\n'
        << "#TERMS=" << texts[3] << '\n'
        << '\n';
    return true;
}

// The blocks of every record; 0, or 1 after its message.
int scan(DBC* cursor, const std::string& file) {
    std::ofstream out(file, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out.is_open()) {
        std::cout << "file[" << file << "] open failed...." << std::endl;
        return 1;
    }
    DBT k = bdb::dbt_out(), d = bdb::dbt_out();
    int rc;
    while ((rc = bdb::next_unless_stopped(cursor, &k, &d)) == 0) {
        if (!write_block(out, k, d)) {
            std::cout << "invalid record in SETNUM_TABLE: its lengths pass its end" << std::endl;
            return 1;
        }
    }
    if (rc != DB_NOTFOUND) {
        std::cout << qsm_m::err_msg(rc) << std::endl;
        return 1;
    }
    out.close();
    if (out.fail()) {
        std::cout << "file[" << file << "] write failed...." << std::endl;
        return 1;
    }
    std::cout << " Finish SetDB scanning ... " << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        usage(argv[0]);
        return 1;
    }
    const std::string dir = argv[1], db = argv[2];
    std::cout << "\nDBDir:" << dir << "\nDBName:" << db << "\n" << std::endl;
    if (!qsm_m::name_is_file_safe(db)) {
        std::cout << "invalid database name [" << db << "]" << std::endl;
        return 1;
    }
    tool_stop::Install();  // a stop closes the store after the record in hand
    set_m store(db, dir, 100000, false);
    int rc = store.OpenSetDB();
    if (rc != 0) {
        std::cout << store.err_msg(rc) << std::endl;
        return 1;
    }
    std::cout << " Start SetDB scanning ... " << std::endl;
    DBC* cursor = nullptr;
    rc = store.SETDB.SETNUM_DB->cursor(store.SETDB.SETNUM_DB, nullptr, &cursor, 0);
    if (rc != 0) {
        std::cout << store.err_msg(rc) << std::endl;
        store.CloseSetDB();
        return 1;
    }
    const int src = scan(cursor, db + "_query.txt");
    rc = cursor->close(cursor);
    if (rc != 0) {
        std::cout << store.err_msg(rc) << std::endl;
        store.CloseSetDB();
        return 1;
    }
    rc = store.CloseSetDB();
    if (rc != 0) {
        std::cout << "close set error..\n" << store.err_msg(rc) << std::endl;
        return 1;
    }
    if (src != 0) return 1;
    std::cout << "\nSuccess...\n" << std::endl;
    return 0;
}
