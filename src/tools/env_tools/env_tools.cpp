// The shared steps of the environment tools (include/tools/env_tools.h).
#include "tools/env_tools.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "qsm/qsm_define.h"
#include "share/file_util.h"

namespace env_tools {
namespace {

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

void warning(const std::string& text) {
    std::cout << "\n"
              << "WARNING !!, " << text << "\n\n";
}

// The sweep of db_env_init, in listing order; false at the first failed
// removal or move.
bool sweep(const std::string& volume, const std::vector<std::string>& names) {
    for (const std::string& n : names) {
        const std::string path = volume + "/" + n;
        if (is_region_file(n) && std::remove(path.c_str()) != 0) return false;
        if (n == "_db.ctrl_c" && std::remove(path.c_str()) != 0) return false;
        if (starts_with(n, "_db.load") && std::remove(path.c_str()) != 0) return false;
        if (n.find("IDX.info") != std::string::npos) {
            const std::string to = volume + "/" + QSM_BACKUP_DIR + "/" + n;
            if (std::rename(path.c_str(), to.c_str()) != 0) return false;
        }
    }
    return true;
}

// The tables whose load died: the job lock files a load writes ("LOCKFILE
// : for loading" and the kind of load: tagged text, CSV, XML), in listing
// order. An index job's file is not among them: its table's documents are
// whole, and bulk_index_resume takes its job up again.
std::vector<std::string> tables_of_dead_loads(const std::string& volume, const std::vector<std::string>& names) {
    FileUtil fu;
    std::vector<std::string> tables;
    const std::string prefix = "_db.load.";
    for (const std::string& n : names) {
        std::string text;
        if (starts_with(n, prefix.c_str()) && fu.ReadFile2(volume + "/" + n, text) == 0 &&
            text.starts_with("LOCKFILE : for loading"))
            tables.push_back(n.substr(prefix.size()));
    }
    return tables;
}

// What a load that died leaves, and its way out: the table holds what the
// cache had written of its documents, count and keys when the process
// ended (concurrent-store mode has no log to take it back), and another
// load cannot tell which documents are in it. The environment is reset all
// the same, so that the table can be rebuilt.
int report_unfinished_tables(const std::string& volume, const std::vector<std::string>& tables) {
    std::vector<std::string> details;
    for (const std::string& t : tables)
        details.push_back("table '" + t + "' was left unfinished by a load that did not end: rebuild it with " +
                          "table_reset " + volume + " DBName " + t + ", then load it again");
    framed_report(68, details, "Tables left unfinished by a load: rebuild them with table_reset, then load them again");
    return 1;
}

}  // namespace

std::string rule(int width) { return std::string(static_cast<std::size_t>(width), '-'); }

std::string success_line(const std::string& text) { return "[MESSAGE][SUCCESS][0][" + text + "]"; }
std::string error_line(const std::string& text) { return "[MESSAGE][ERROR][XXX][" + text + "]"; }

void framed_report(int width, const std::vector<std::string>& details, const std::string& result, int last_width) {
    std::cout << rule(width) << "\n";
    for (const std::string& d : details) std::cout << d << "\n";
    std::cout << rule(width) << "\n" << error_line(result) << "\n" << rule(last_width > 0 ? last_width : width) << "\n";
}

int argument_frame(qsm_m& q, int argc, char** argv, int nargs, const std::vector<std::string>& usage,
                   std::string& volume) {
    if (argc != nargs + 1) {
        framed_report(40, usage, "Invalid Arguments");
        return 1;
    }
    if (q.absolute_path(argv[1], volume, true) != 0) {
        framed_report(40, {std::string("Check the directory name : ") + argv[1]}, "Invalid Arguments");
        return 1;
    }
    return 0;
}

int framed_main(qsm_m& q, int argc, char** argv, int nargs, const char* name, const std::string& synopsis,
                const std::vector<std::string>& options, const std::function<int(const std::string& volume)>& run) {
    std::vector<std::string> usage = {std::string("Usage:") + (argc > 0 ? argv[0] : name) + synopsis};
    usage.insert(usage.end(), options.begin(), options.end());
    std::string volume;
    if (argument_frame(q, argc, argv, nargs, usage, volume) != 0) return 1;
    return run(volume);
}

int layout_check(qsm_m& q, const std::string& volume, std::vector<std::string>& names) {
    names.clear();
    if (q.read_dir(volume, names) != 0) {
        framed_report(48, {"Check the directory : " + volume}, "Cann't read the directory");
        return 1;
    }
    for (const char* need : {QSM_DB_CONFIG_FILE, QSM_DATA_DIR, QSM_LOG_DIR, QSM_BACKUP_DIR}) {
        bool found = false;
        for (const std::string& n : names) found = found || n == need;
        if (!found) {
            framed_report(63, {"Check the directory : " + volume}, "Invalid quarvel db environment directory");
            return 1;
        }
    }
    return 0;
}

bool is_region_file(const std::string& name) { return starts_with(name, "__db.") || starts_with(name, "qsm.stat."); }

int rewrite_status(qsm_m& q, const std::string& volume) {
    int rc = q.create_env_stat_file(volume, true);
    if (rc != 0) {
        std::cout << q.err_msg(rc) << "\n";
        return 1;
    }
    env_stat_t st(0, true);
    if (q.read_env_stat_file(volume, st) != 0) {
        framed_report(46, {"Check the environment stats file : __db_stat"}, "Cann't create __db_stat");
        return 1;
    }
    return 0;
}

int sweep_region_files(const std::string& volume, const std::vector<std::string>& names, std::string& failed) {
    for (const std::string& n : names) {
        if (is_region_file(n) && std::remove((volume + "/" + n).c_str()) != 0) {
            failed = n;
            return 1;
        }
    }
    return 0;
}

int remove_entries(qsm_m& q, const std::string& dir, std::string& failed) {
    std::vector<std::string> names;
    if (q.read_dir(dir, names) != 0) return -1;
    for (const std::string& n : names) {
        if (std::remove((dir + "/" + n).c_str()) != 0) {
            failed = n;
            return 1;
        }
    }
    return 0;
}

int remove_set_store(qsm_m& q, const std::string& volume, bool report) {
    const std::string set = volume + "/set";
    // A directory that cannot be listed is passed over.
    for (const std::string& dir : {set + "/log", set}) {
        std::string failed;
        if (remove_entries(q, dir, failed) == 1) {
            if (report) framed_report(52, {"Check the directory : " + dir}, "Cann't remove the set files");
            return 1;
        }
    }
    std::vector<std::string> names;
    if (q.read_dir(set, names) == 0 && ::rmdir(set.c_str()) != 0) return 1;
    return 0;
}

int under_gate(qsm_m& q, const std::string& volume, const std::function<int(bool attached)>& work) {
    int status = 1;
    const int rc = q.with_volume_gate(volume, [&](bool attached) { status = work(attached); });
    if (rc != 0) {
        std::cout << q.err_msg(rc) << "\n";
        status = 1;
    }
    std::cout.flush();
    return status;
}

bool volume_busy(const std::string& volume, bool attached) {
    return attached || quarvel_locked_by_other(volume + "/_db.lock");
}

int refuse_busy(qsm_m& q, const std::string& volume, bool attached) {
    if (!volume_busy(volume, attached)) return 0;
    framed_report(53, {"Check the directory : " + volume}, q.err_msg(-5145));
    return 1;
}

int refuse_when_in_use(const std::string& volume, bool attached) {
    // Every run of the administration tool holds a lock on its job lock
    // files for as long as it works on the table: a file nobody holds was
    // left by a run that died, and the sweep removes it.
    FileUtil fu;
    std::vector<std::string> loads;
    fu.ExpandPathFile(volume + "/_db.load.*", loads);
    for (const std::string& load : loads) {
        if (quarvel_locked_by_other(load)) {
            warning("check if the database is being used by quarvel_dbadmin");
            return 1;
        }
    }
    for (const std::string& load : loads)
        std::cout << "- job lock file of a run that ended: " << load.substr(load.rfind('/') + 1) << "\n";
    if (quarvel_locked_by_other(volume + "/_db.lock")) {
        warning("check if the server is already launched...");
        return 1;
    }
    if (attached) {
        warning("check if the database is being used by another process");
        return 1;
    }
    return 0;
}

void print_init_success() {
    std::cout << rule(68) << "\n"
              << success_line("Initializing a quarvel db environment success") << "\n"
              << rule(68) << "\n";
}

int init_environment(qsm_m& q, const std::string& volume) {
    // Under the gate nobody opens the volume while its environment is reset.
    return under_gate(q, volume, [&](bool attached) {
        if (refuse_when_in_use(volume, attached) != 0) return 1;
        std::vector<std::string> names;
        if (layout_check(q, volume, names) != 0) return 1;
        const std::vector<std::string> unfinished = tables_of_dead_loads(volume, names);
        std::cout << rule(33) << "\n"
                  << "Start Initialize the quarvel db. "
                  << "\n";
        if (!sweep(volume, names)) return 1;
        if (rewrite_status(q, volume) != 0) return 1;
        std::cout << "- create environment stat file -----> ok\n";
        if (remove_set_store(q, volume) != 0) return 1;
        std::cout << "- delete set files -----------------> ok\n";
        if (!unfinished.empty()) return report_unfinished_tables(volume, unfinished);
        print_init_success();
        return 0;
    });
}

}  // namespace env_tools
