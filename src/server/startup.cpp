// Start-up checks on the volume and the stores the parent prepares before
// it forks; their closing at shutdown.
//
// The parent prepares each store once (emptying what must start empty) and
// closes it again: no Berkeley DB handle crosses the fork. Every child then
// joins the prepared stores with handles of its own (JoinParentStores).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "imql/temp_db_m.h"
#include "qsm/qsm_define.h"
#include "reru/reru.h"
#include "server_state.h"
#include "share/file_util.h"
#include "share/version_file.h"
#include "stores/mem_m.h"
#include "stores/set_m.h"
#include "stores/summary_m.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

namespace {

const std::string kLine(58, '-');
int volume_lock_fd = -1;  // "_db.lock", held for the server's life

std::string stat_path() { return config->m_db_dir + "__db.stat"; }

// Whether a process still has the volume's environment open: the storage
// manager holds a shared lock on byte 0 of its attach lock file while it does.
bool someone_attached(const std::string& dir) { return quarvel_locked_by_other(dir + QSM_ATTACH_LOCK_FILE, 0, 1); }

// The first four bytes of the status file hold the count, lowest byte first, so 2, 1, 0, 0 reads
// as 2 + 1 * 256 = 258. A file that cannot be opened, or that has fewer than four bytes, gives -1
// with count left at 0.
int read_process_count(const std::string& dir, int& count) {
    count = 0;
    const int fd = open((dir + "__db.stat").c_str(), O_RDONLY);
    if (fd < 0) return -1;
    unsigned char b[8] = {};
    const ssize_t n = read(fd, b, sizeof b);
    close(fd);
    if (n < 4) return -1;
    count = static_cast<int>(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                             std::uint32_t(b[3]) << 24);
    return 0;
}

// Writes a clean status record and removes the region files; 0 or 1.
int reset_environment(const std::string& dir, const char* open_failure) {
    // There is no O_CREAT, so the status file must already exist. Both callers get here only after
    // reading a non-zero count from it.
    const int fd = open((dir + "__db.stat").c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0) {
        std::cout << open_failure << std::endl;
        return 1;
    }
    // The four leading zeros are the count that read_process_count reads back, so a later
    // env_check or initDBStatFile returns at once.
    const unsigned char clean[8] = {0, 0, 0, 0, 1, 0, 0, 0};
    const bool written = write(fd, clean, sizeof clean) == static_cast<ssize_t>(sizeof clean);
    close(fd);
    if (!written) return 1;
    std::vector<std::string> names;
    FileUtil files;
    if (files.ListDirectory(dir, names) != 0) return 1;
    for (const std::string& n : names)
        if (n.rfind("__db.", 0) == 0 && n != "__db.stat" && unlink((dir + n).c_str()) != 0) return 1;
    return 0;
}

// Works in three passes: gather one record per table and section, make the memory database from
// all records in one call, then read each section into it. The tree must be open and mem_m set. On
// a failure mem_m is deleted and the error code goes back to initial, which closes the tree.
int load_memory_sections(Reru& tree) {
    say(kLine);
    say("Checking... Memory DB");
    VadeZuvido tables(tree);
    // Each failure exit below runs this. Setting mem_m to null matters because Parent_close tests
    // it before destroying and deleting the store.
    auto clean_up = [&] {
        initDBStatFile();
        delete mem_m;
        mem_m = nullptr;
    };
    std::vector<memory_section_info_t> records;
    for (auto& [section, group] : config->m_memory_sections) {
        // Schema names are replaced in the configuration itself by the tables found for them, and
        // the flag is cleared so that the names are not looked up as schemas again. The loading
        // loop further down relies on m_target_names holding table names by then.
        if (group.m_by_schema) {
            std::vector<std::string> found;
            for (const std::string& schema : group.m_target_names) tables.FindSchema(schema, found);
            group.m_target_names = found;
            group.m_by_schema = false;
        }
        for (const std::string& table : group.m_target_names) {
            std::string type;
            std::uint64_t size = 0;
            tables.FindTable(table, section, type, size);
            unsigned width = 0;
            q_rec_t max_id = 0;
            if (int rc = mem_m->read_section_info(table, section, width, max_id); rc != 0) {
                std::cerr << "Checking memory_db source files in memdb directory!\n\t -- " << table << "." << section
                          << std::endl;
                clean_up();
                return rc;
            }
            records.emplace_back(table, section, type, width, max_id, static_cast<std::uint32_t>(size),
                                 static_cast<std::uint32_t>(config->m_additional_memory));
        }
    }
    if (int rc = mem_m->CreateMemoryDB(records); rc != 0) {
        std::cerr << "Checking memory_db source file in memdb directory!\n" << mem_m->err_msg(rc) << std::endl;
        clean_up();
        return rc;
    }
    for (const auto& [section, group] : config->m_memory_sections)
        for (const std::string& table : group.m_target_names) {
            memory_table_t* t = mem_m->MEMDB.get_tableMap(table);
            memory_section_t* s = t ? t->get_secMap(section) : nullptr;
            // A table or section that the new memory database does not know becomes -6005, so it
            // leaves through the same error path as a failed read.
            const int rc = s ? mem_m->readSectionIntoMemory(table, section, s) : -6005;
            if (rc != 0) {
                say(mem_m->err_msg(rc));
                clean_up();
                return rc;
            }
            say(" - TableName:" + table + " section:" + section + " was loaded into the memory-db...");
        }
    say(kLine);
    return 0;
}

// The summary store is optional, which is why nothing is returned. A missing directory leaves
// sum_m unset, and a failed initialization only clears bsummary_db_checking; the start goes on in
// both cases.
void prepare_summary_store() {
    say(kLine);
    say("Checking... Summary DB");
    const std::string path = config->m_db_dir + SUMMARY_DIR_NAME;
    if (ExistFile(path) != 0) return;
    const std::string name = config->m_db_name + ".summaryDB";
    say("-Summary DB Name:" + name);
    say("-Summary DB Path:" + path);
    sum_m = new summary_m(name, path);
    bsummary_db_checking = sum_m->db_exist;
    if (bsummary_db_checking) {
        if (sum_m->InitSummaryDB() != 0) {
            std::cerr << "summary-db initalize error" << std::endl;
            bsummary_db_checking = false;
        } else {
            // Only the handles are closed. The object behind sum_m stays, because the children
            // inherit the pointer and call JoinSummaryDB on it.
            sum_m->CloseSummaryDB();  // each child joins it
        }
    }
    say("finished... Summary DB");
}

// Without reuse the set store is destroyed, created and opened; with reuse it is opened, and
// created only if that open returns 2. Either way it ends closed, with sm kept for the children to
// open in JoinParentStores.
int prepare_set_store() {
    sm = new set_m(config->m_db_name, config->m_db_dir, static_cast<unsigned>(config->m_set_limit), false);
    auto failed = [](int rc) {
        say(sm->err_msg(rc));
        return rc;
    };
    int rc;
    if (!config->m_reuse_set) {
        rc = sm->DestroySetDB();
        if (rc != 0) {
            say("Please check set DB!! ");
            // Code 2 from the destroy does not stop the start: creation follows anyway, just as it
            // does after a 2 from OpenSetDB in the reuse branch.
            if (rc != 2) return failed(rc);
        }
        if ((rc = sm->CreateSetDB()) != 0 || (rc = sm->OpenSetDB()) != 0) return failed(rc);
    } else {
        rc = sm->OpenSetDB();
        // rc is reassigned inside the condition. If the open gives 2 and both the create and the
        // second open give 0, the condition is false, rc is 0 and the next test passes. Any other
        // open error skips the creation and is caught by that next test.
        if (rc == 2 && ((rc = sm->CreateSetDB()) != 0 || (rc = sm->OpenSetDB()) != 0)) return failed(rc);
        if (rc != 0) return failed(rc);
    }
    sm->CloseSetDB();  // each child opens its own
    return 0;
}

}  // namespace

// Returns 0 when the path exists and -1 when it does not, so a caller's "!= 0" means missing.
int ExistFile(const std::string& path) { return access(path.c_str(), F_OK) == 0 ? 0 : -1; }

// Refuses the start with -1 if marker files of a load are present, and only then tries for the
// volume lock. A refusal for a marker therefore leaves no lock behind.
int check_db_ok() {
    FileUtil files;
    const std::string& dir = config->m_db_dir;
    if (files.IsExist(dir + "_db.ctrl_c")) {
        say("");
        say("WARNING !!, the last loading job might be terminated abnormally.");
        say("            check the status of DATABASE....");
        return -1;
    }
    std::vector<std::string> loads;
    files.ExpandPathFile(dir + "_db.load.*", loads);
    if (!loads.empty()) {
        say("");
        say("WARNING !!, check if the database is being used by quarvel_dbadmin");
        return -1;
    }
    const std::string lock = dir + "_db.lock";
    if (!files.IsExist(lock)) {
        say("WARNING !!," + lock + " not found");
        say("now create it....");
        // create_file also returns 0 if another process made the file in the meantime. Which of
        // two simultaneous starts goes on is decided by GetLockFile, not by who created the file.
        if (create_file(lock) != 0) {
            say("ERROR : can't create file[" + lock + "]");
            return -1;
        }
    }
    // The lock is taken here, even when the file was just made, and kept by
    // the process that serves (detaching does not end the process holding it).
    volume_lock_fd = files.GetLockFile(lock);
    if (volume_lock_fd < 0) {
        say("");
        say("WARNING !!, check if the server is already launched...");
        return -1;
    }
    return 0;
}

// Gives up the current descriptor and takes the volume lock again in the calling process. It tries
// up to 5000 times with a pause of 1000 microseconds, so about five seconds pass before it returns
// 1.
int relock_volume() {
    close(volume_lock_fd);
    volume_lock_fd = -1;
    FileUtil files;
    const std::string lock = config->m_db_dir + "_db.lock";
    // The process that held it is ending; give it a few seconds.
    for (int tries = 0; tries < 5000; ++tries) {
        if ((volume_lock_fd = files.GetLockFile(lock)) >= 0) return 0;
        usleep(1000);
    }
    say("WARNING !!, check if the server is already launched...");
    return 1;
}

// Returns 0 when there is nothing to reset, which includes a status file that cannot be read;
// OpenDatabase in initial then reports a missing one. The force option only adds the message: a
// stale count is reset without it, and an attached process blocks the reset even with it.
int env_check(const std::string& dir, int force) {
    int count = 0;
    if (read_process_count(dir, count) != 0 || count == 0) return 0;
    if (force) {
        std::cout << "\t" << count << " processors are running...\n"
                  << "\tDB Management processor or Defunct processor..\n"
                  << "\t== INITIALIZE DB ENVIRONMENT WITH 'FORCE' OPTION ==" << std::endl;
    }
    // Only a count that no live process backs is reset.
    if (someone_attached(dir)) {
        say("\tCannot Kill all processor and restart..");
        return 1;
    }
    return reset_environment(dir, "\tCannot Kill all processor and restart..");
}

// Follows the same steps as env_check but has no force option. It returns 0 after a reset or when
// none is needed, and 1 when a process is still attached or the reset fails.
int initDBStatFile() {
    const std::string& dir = config->m_db_dir;
    int count = 0;
    if (read_process_count(dir, count) != 0 || count == 0) return 0;
    std::cout << "FOUND ERRORS : some children might be terminated abnormally\n"
              << "               Database Closing ERROR was detected..\n"
              << "               now initialize related environments...\n"
              << std::flush;
    if (someone_attached(dir)) return 1;
    return reset_environment(dir, ("\tcan't open file[" + stat_path() + "] to update").c_str());
}

namespace {
// Tables of the temporary database per worker when the configuration sets
// none: a statement takes one or two, and the tables go round in one turn
// shared by all workers, so an answered result survives the next several
// statements of every worker.
constexpr int kTemporaryTablesPerWorker = 16;
// With no configured number and 8 children this gives 16 * 8 = 128; with 0 children the max still
// gives 16. The parent's initialization and each child's join both call it, so they pass the same
// number as long as the configuration is unchanged.
int temporary_tables() {
    if (config->m_temp_tables > 0) return config->m_temp_tables;
    return kTemporaryTablesPerWorker * std::max(1, config->m_no_of_child);
}
}  // namespace

int InitTemporaryDatabase() {
    char buf[PATH_MAX];
    // realpath fails for a directory that does not exist, and otherwise gives an absolute path,
    // which stays valid if the process later changes its working directory.
    if (!realpath(config->m_db_dir.c_str(), buf)) {
        say("Does not exist database diectory:" + config->m_db_dir);
        return -6422;
    }
    tdm = new temp_db_m(std::string(buf) + "/" + TEMP_DB_DIR_NAME);
    if (int rc = tdm->InitTemporaryDB(temporary_tables()); rc != 0) {
        say("InitTemporaryDB error :" + tdm->err_msg(rc));
        return rc;
    }
    tdm->CloseTemporaryDB();  // each child joins it
    say("Temporary database initialized...");
    return 0;
}

int CloseTemporaryDatabase() {
    if (!tdm) return 0;
    const int rc = tdm->CloseTemporaryDB();
    if (rc != 0) say("Close TemporaryDB error :" + tdm->err_msg(rc));
    return rc;
}

// The order matters: stale region files must go before OpenDatabase opens the environment, and the
// memory sections need the open tree for their table lookups. The tree is closed and deleted
// before the set and temporary stores are prepared, so it does not outlive this function.
int initial(int force) {
    if (int rc = env_check(config->m_db_dir, force); rc != 0) return rc;
    if (checkVersionFile(config->m_db_dir) != 0) return -1;

    Reru* tree = new Reru();
    if (int rc = tree->OpenDatabase(config->m_db_name, config->m_db_dir, true); rc != 0) {
        if (rc == -4311 || rc == -4016) {
            say("Database directory does not exist : " + config->m_db_dir);
            say("or couldn't find the environment status file in the above directory");
        } else if (rc == -4005) {
            say("Database name does not exist : " + config->m_db_name);
        }
        delete tree;
        return -1;
    }
    // Made even when no memory sections are configured; only the loading depends on them.
    mem_m = new memory_db(config->m_db_name, config->m_db_dir);
    if (!config->m_memory_sections.empty()) {
        if (int rc = load_memory_sections(*tree); rc != 0) {
            tree->CloseDatabase(config->m_db_dir);
            delete tree;
            return rc;
        }
    }
    prepare_summary_store();
    say(kLine);
    if (tree->CloseDatabase(config->m_db_dir) != 0) {
        say("ERROR: error on DB!!!!!");
        delete tree;
        return -1;
    }
    delete tree;
    if (int rc = prepare_set_store(); rc != 0) return rc;
    say(kLine);
    say("Checking... Temporary DB");
    return InitTemporaryDatabase();
}

// Runs in a child, on the store objects inherited from the parent. A failure of the set or
// temporary store is returned, while a failed summary join only clears the flag in this process,
// so LeaveParentStores then skips that store.
int JoinParentStores() {
    if (int rc = sm->OpenSetDB(); rc != 0) {
        say(sm->err_msg(rc));
        return rc;
    }
    if (bsummary_db_checking && sum_m->JoinSummaryDB() != 0) {
        std::cerr << "summary-db initalize error" << std::endl;
        bsummary_db_checking = false;
    }
    if (int rc = tdm->JoinTemporaryDB(temporary_tables()); rc != 0) {
        say("InitTemporaryDB error :" + tdm->err_msg(rc));
        return rc;
    }
    return 0;
}

// Closes in the reverse order of joining. The null tests allow a call when some stores were not
// made, and the objects themselves are kept.
void LeaveParentStores() {
    if (tdm) tdm->CloseTemporaryDB();
    if (bsummary_db_checking && sum_m) sum_m->CloseSummaryDB();
    if (sm) sm->CloseSetDB();
}

// Destroys the memory database itself, not just its handle, before deleting the object. Errors are
// reported but do not stop the remaining steps, and the result is 0 in every case. Resetting the
// pointers to null lets a second call pass harmlessly.
int Parent_close() {
    if (mem_m) {
        if (int rc = mem_m->DestroyMemoryDB(); rc != 0) say(mem_m->err_msg(rc));
        delete mem_m;
        mem_m = nullptr;
    }
    delete sum_m;
    sum_m = nullptr;
    bsummary_db_checking = false;
    CloseTemporaryDatabase();  // the parent's handles were closed after preparing the store
    delete tdm;
    tdm = nullptr;
    return 0;
}
