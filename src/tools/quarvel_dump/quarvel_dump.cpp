// quarvel_dump: the stored structures of one database for inspection:
// schemas (-a), the catalog (-c), documents (-d), primary keys (-p), the
// terms of a section index (-i) and their postings (-I). See usage().
// Stored values go to a file (-f) in EUC-KR, to the console in its
// character set.
#include <clocale>
#include <iostream>

#include "dump/dump_m.h"
#include "dump/dump_options.h"
#include "qsm/reading_process.h"
#include "share/tool_stop.h"

int main(int argc, char** argv) {
    // Only reads: a stop closes the volume, and its end never leaves it
    // refused (qsm/reading_process.h, share/tool_stop.h).
    qsm_opens_only_to_read(true);
    tool_stop::Install();
    std::setlocale(LC_CTYPE, "");  // values on the console in its character set
    option_t opt;
    if (get_options(argc, argv, opt) != 0) {
        std::cout << "Invalid options.." << std::endl;
        return 1;
    }
    dump_m d;
    for (const flag_t& f : opt.flags) {
        if (!d.set_flag(f.flag)) {
            std::cout << "--" << f.flag << "  Invalid option.." << std::endl;
            return 1;
        }
    }
    for (const opt_arg_t& a : opt.args) {
        if (!d.set_argument(a.name, a.value)) {
            std::cout << "--" << a.name << "  Invalid option.." << std::endl;
            return 1;
        }
    }
    const bool hn = d.h_flag && d.n_flag, hnt = hn && d.t_flag, hnts = hnt && d.s_flag;
    const char* const kHomeDb = "home, db name reqire....";
    const char* const kTable = "home, db, table reqire....";
    const char* const kSection = "home, db, table, secname reqire....";
    struct Step {
        bool wanted, ready;
        const char* missing;
        int (dump_m::*run)();
    };
    const Step steps[] = {
        {d.a_flag, hn, kHomeDb, &dump_m::schema},
        {d.c_flag, hn, kHomeDb, &dump_m::catalog},
        {d.d_flag, hnt, kTable, &dump_m::document},
        {d.p_flag, hnt, kTable, &dump_m::primarykey},
        {d.i_flag, hnts, kSection, &dump_m::term},
        {d.I_flag, hnts, kSection, d.r_flag ? &dump_m::document_term_index : &dump_m::term_index},
    };
    int status = 0;
    for (const Step& s : steps) {
        if (tool_stop::Requested()) break;  // the dump in hand was closed
        if (!s.wanted) continue;
        if (!s.ready) {
            // A dump that cannot run for a missing option fails the run.
            std::cout << s.missing << std::endl;
            status = 1;
            continue;
        }
        if ((d.*s.run)() != 0) return 1;
    }
    return status;
}
