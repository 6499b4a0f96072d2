// quarvel_reconstruct -h home -n db -t table-file: rebuilds database `db`
// in volume `home` around the orphan table document file (reconstruct_m).
//
// Exit status: 0 after "Success !!"; 1 for a refused command line, missing
// options or a failed rebuild.
#include <iostream>
#include <memory>

#include "dump/option_t.h"
#include "reconstruct/reconstruct_m.h"
#include "tools/volume_busy.h"

namespace {

int usage() {
    std::cout << "\n"
              << "usage: quarvel_reconstruct -h home -n db -t table(doc-file) \n"
              << "\n"
              << "\t-h: home directory (directory for new quarvel db) \n"
              << "\t-n: database name (new quarvel db) \n"
              << "\t-t: table name (orginal document table file name ex. BLUE01.DOC) \n"
              << "\n";
    return 0;
}

int get_options(int argc, char** argv, option_t& opt) {
    static const std::vector<option_letter_t> table{{'h', "home"}, {'n', "db"}, {'t', "table"}};
    if (scan_options(argc, argv, "h:n:t:", table, opt, usage) != 0) return 1;
    if (opt.flags.empty()) {
        std::cout << " the -h -n -t options must be true.." << std::endl;
        return 1;
    }
    return 0;
}

const std::string kRule(56, '-');

}  // namespace

int main(int argc, char** argv) {
    auto engine = std::make_unique<reconstruct_m>();
    option_t opt;
    if (get_options(argc, argv, opt) != 0) {
        std::cout << "Invalid options.." << std::endl;
        return 1;
    }
    for (const flag_t& f : opt.flags) {
        switch (f.flag) {
            case 'h': engine->h_flag = true; break;
            case 'n': engine->n_flag = true; break;
            case 't': engine->t_flag = true; break;
            default: std::cout << "--" << f.flag << "  Invalid option.." << std::endl; return 1;
        }
    }
    for (const opt_arg_t& a : opt.args) {
        if (a.name == "home")
            engine->home = a.value;
        else if (a.name == "db")
            engine->db = a.value;
        else if (a.name == "table")
            engine->table = a.value;
        else {
            std::cout << "--" << a.name << "  Invalid option.." << std::endl;
            return 1;
        }
    }
    if (!(engine->h_flag && engine->n_flag && engine->t_flag)) {
        std::cout << "home, db, table reqire...." << std::endl;
        return 1;
    }
    // A volume that another process has open is not changed; a directory
    // that is not there yet is made by the import.
    if (valid_check::refuse_busy_volume(engine->home) != 0) return 1;
    std::cout << kRule << "\n"
              << "Start " << engine->db << " DB construct" << std::endl;
    if (engine->import() != 0) return 1;
    std::cout << kRule << "\n"
              << "Success !!" << std::endl;
    return 0;
}
