// bulk_index_resume volume_dir [table_name]: prepares a volume whose bulk
// index run was interrupted so that quarvel_dbadmin can start the run again
// and go on where it stopped. The volume is initialised with db_env_init;
// in the table's status file every section the interrupted processes had
// claimed ("active") becomes "ready" again, and the attach count goes down
// to 0: a section's postings of the documents the job indexes (those not
// marked indexed) are removed, those of documents indexed before stay, and
// a store that holds the job's postings alone is cleared whole with
// section_index_clear; the file
// goes back into the volume directory and the spill files are removed.
// With a table name it instead writes a new status file for that table
// with every indexed section "ready", for the user to edit.
//
// The two programs are the ones installed beside this one (in the build
// tree: in their own folders next to this one's), started directly and
// waited for. Refuses while another process has the volume open.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "dm/data_manager.h"
#include "qsm/qsm_define.h"
#include "share/quarvel_error.h"
#include "reru/rm_m.h"
#include "share/file_util.h"
#include "tools/volume_busy.h"

namespace {

const char* const kInfoSuffix = ".IDX.info";

// The directory of the running program, from /proc/self/exe.
bool own_directory(std::string& dir) {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return false;
    std::string path(buf, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    dir = path.substr(0, slash + 1);
    return true;
}

// The program `name` beside this one, or in the build tree's folder of its
// own next to this one's.
std::string sibling(const std::string& dir, const std::string& name) {
    const std::string beside = dir + name;
    if (::access(beside.c_str(), X_OK) == 0) return beside;
    return dir + "../" + name + "/" + name;
}

// Runs the program with the arguments and waits for it: its exit status, or
// -1 when it could not be started or did not exit.
int run_program(const std::string& path, const std::vector<std::string>& args) {
    std::cout.flush();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::execv(path.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The status files of the volume directory and its "backup" directory.
std::vector<std::string> status_files(const std::string& vol) {
    std::vector<std::string> found;
    for (const std::string& dir : {vol, vol + QSM_BACKUP_DIR + "/"}) {
        std::vector<std::string> names;
        FileUtil().ListDirectory(dir, names);
        for (const std::string& n : names)
            if (struct stat st; n.ends_with(kInfoSuffix) && ::stat((dir + n).c_str(), &st) == 0 && S_ISREG(st.st_mode))
                found.push_back(dir + n);
    }
    return found;
}

int create_info_file(const std::string& vol, const std::string& db, const std::string& table) {
    rm_m rm;
    std::cout << std::endl << "[Step 2] Creating bulk index information file for[" << table << "]..." << std::endl;
    int rc = rm.OpenDatabase(db, vol, true);
    if (rc != 0) {
        std::cout << qsm_m::err_msg(rc) << std::endl;
        return 1;
    }
    auto fail = [&](const std::string& what, int code) {
        std::cout << what << std::endl;
        if (code != 0) std::cout << "err_no = " << code << std::endl << std::endl;
        rm.CloseDatabase(vol);
        return 1;
    };
    // The whole catalog must read back before a status file is written.
    std::vector<std::string> schemas, tables;
    if ((rc = rm.get_schema_list(schemas)) != 0) return fail("ERROR :: rm->get_schema_list()", rc);
    for (const std::string& s : schemas) {
        Q_TABLE_SCHEMA schema;
        if ((rc = rm.ReadSchema(nullptr, s, schema)) != 0) return fail("ERROR :: rm->ReadSchema(" + s + ")", rc);
    }
    if ((rc = rm.DescribeTable(tables)) != 0) return fail("ERROR :: rm->DescribeTable()", rc);
    for (const std::string& t : tables) {
        bool xml = false, aux = false;
        unsigned df = 0;
        std::string schemaName, alias;
        short id = 0;
        if ((rc = rm.TableInfo(nullptr, t, xml, aux, df, schemaName, id, alias)) != 0)
            return fail("ERROR :: rm->TableInfo(1)", rc);
    }
    tables.clear();
    if ((rc = rm.DescribeTable(tables)) != 0) return fail("ERROR :: rm->DescribeTable()", rc);

    bool xml = false, aux = false;
    std::string schemaName, alias;
    short id = 0;
    if ((rc = rm.TableInfo(nullptr, table, xml, aux, schemaName, id, alias)) != 0)
        return fail("ERROR :: rm->TableInfo(table_name = " + table + ")", rc);
    Q_TABLE_SCHEMA schema;
    if (rm.ReadSchema(nullptr, schemaName, schema) != 0)
        return fail("ERROR :: rm->ReadSchema(table_name = " + table + ", shcmeaName = " + schemaName + ")", 0);

    std::string text = "<?xml version=\"1.0\" encoding=\"euc-kr\" ?>\n<Attach count=\"0\"/>\n<IndexStatus>\n";
    auto line = [&](const std::string& sec) { text += "\t<secname=\"" + sec + "\" status=\"ready\"/>\n"; };
    for (const Basic_Section& b : schema.BS)
        if (!std::string(b.secName).starts_with("SYS.") && std::string(b.idxType) != QSM_DO_NOT_INDEX) line(b.secName);
    for (const Virtual_Section& v : schema.VS)
        if (std::string(v.idxType) != QSM_DO_NOT_INDEX) line(v.virsecName);
    text += "</IndexStatus>";
    const std::string path = vol + table + kInfoSuffix;
    if (FileUtil().WriteFile(path, text) != 0) {
        std::cout << "ERROR : couldn't write bulk index file[" << path << "]" << std::endl << std::endl;
        rm.CloseDatabase(vol);
        return 1;
    }
    if ((rc = rm.CloseDatabase(vol)) != 0) {
        std::cout << qsm_m::err_msg(rc) << std::endl;
        return 1;
    }
    std::cout << "Bulk index information file[" << path << "] was created successfully..." << std::endl
              << "Edit the file & run your job" << std::endl
              << std::endl;
    return 0;
}

// Sets the attach count to 0: the count before, or -1 when the text shows
// none of 1 to 3.
int clear_attach_count(std::string& text) {
    for (int n = 3; n >= 1; --n) {
        const std::string from = "<Attach count=\"" + std::to_string(n) + "\"/>";
        const std::size_t at = text.find(from);
        if (at == std::string::npos) continue;
        text.replace(at, from.size(), "<Attach count=\"0\"/>");
        return n;
    }
    return -1;
}

int resume(const std::string& self, const std::string& vol, const std::string& db, const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.find(kInfoSuffix, slash == std::string::npos ? 0 : slash);
    const std::string table =
        slash == std::string::npos || dot == std::string::npos ? "" : path.substr(slash + 1, dot - slash - 1);
    if (!IsFileSafeName(table)) {
        std::cout << "ERROR : invalid bulk index file name[" << path << "]" << std::endl << std::endl;
        return 1;
    }
    std::string text;
    if (FileUtil().ReadFile2(path, text) != 0) {
        std::cout << "ERROR : couldn't read bulk index file[" << path << "]" << std::endl << std::endl;
        return 1;
    }
    auto error = [&](const std::string& what) {
        std::cout << what << std::endl << std::endl;
        return 1;
    };
    if (text.find("<Attach count=\"0\"/>") != std::string::npos) {
        std::cout << "WARNING !! this volume might have been already resumed ...(Skip [Step 2])" << std::endl
                  << std::endl;
    } else {
        if (clear_attach_count(text) < 0) return error("ERROR : <Attach> element might have some wrong value");
        // Every process still counted is gone (the volume is not in use), so
        // every section still "active" was left unfinished by one of them,
        // also when a process died between two sections and holds none.
        const std::string open = "<secname=\"", active = "\" status=\"active\"/>";
        std::vector<std::string> sections;
        for (std::size_t at = 0; (at = text.find(active, at)) != std::string::npos; at += active.size()) {
            const std::size_t name = text.rfind(open, at);
            if (name == std::string::npos)
                return error("ERROR : couldn't find \"secname\" attribute in file[" + path + "]");
            const std::string sec = text.substr(name + open.size(), at - name - open.size());
            if (!IsFileSafeName(sec)) return error("ERROR : invalid section name[" + sec + "] in file[" + path + "]");
            sections.push_back(sec);
        }
        // A section may hold the postings of documents indexed before the
        // job besides those of the job's own documents (the ones not marked
        // indexed, which the next run indexes again): then only the job's
        // postings go, and the store keeps the others. A store that holds
        // the job's postings alone is cleared whole.
        std::vector<bool> whole(sections.size(), true);
        if (!sections.empty()) {
            DataManager dm(vol, false);
            if (int rc = dm.OpenDatabase(db); rc != 0)
                return error("ERROR : couldn't open database[" + db + "]: " + qsm_m::err_msg(rc));
            int rc = dm.OpenTable(table, false);
            for (std::size_t i = 0; rc == 0 && i < sections.size(); ++i) {
                bool earlier = false;
                std::size_t withdrawn = 0;
                rc = dm.WithdrawUnindexedPostings(table, sections[i], earlier, withdrawn);
                if (rc != 0 || !earlier) continue;
                whole[i] = false;
                std::cout << std::endl
                          << "[Step 2] Clearing index file of '" << sections[i] << "' section" << std::endl
                          << "  the postings of " << withdrawn
                          << " document(s) not marked indexed were removed; those indexed before stay" << std::endl;
            }
            if (rc != 0) {
                dm.CloseTable();
                dm.CloseDatabase();
                return error("ERROR : couldn't remove the unfinished postings of table[" + table +
                             "]: " + QuarvelError::GetErrorMsg(rc));
            }
            if ((rc = dm.CloseTable()) != 0 || (rc = dm.CloseDatabase()) != 0)
                return error("ERROR : couldn't close database[" + db + "]: " + QuarvelError::GetErrorMsg(rc));
        }
        for (std::size_t i = 0; i < sections.size(); ++i) {
            const std::string& sec = sections[i];
            if (whole[i]) {
                std::cout << std::endl << "[Step 2] Clearing index file of '" << sec << "' section" << std::endl;
                const int rc = run_program(sibling(self, "section_index_clear"), {vol, db, table, sec});
                const std::string base = vol + QSM_DATA_DIR + "/." + table + "." + sec;
                FileUtil fu;
                // A section whose build had not begun has nothing to clear.
                if (rc != 0 && (rc < 0 || fu.IsExist(base + ".IDX") || fu.IsExist(base + ".POST")))
                    return error("ERROR : section_index_clear failed for '" + sec + "' section (" +
                                 std::to_string(rc) + ")");
            }
            const std::string claimed = open + sec + active;
            text.replace(text.find(claimed), claimed.size(), open + sec + "\" status=\"ready\"/>");
        }
    }
    // The dead processes' slot file goes with them.
    if (const std::string attach = vol + table + ".IDX.attach"; !quarvel_locked_by_other(attach))
        std::remove(attach.c_str());
    const std::string target = vol + table + kInfoSuffix;
    if (FileUtil().WriteFile(target, text) != 0) return error("ERROR : couldn't write bulk index file[" + target + "]");
    std::cout << std::endl
              << "[Step 3] Making bulk indexing information file[" << target << "]" << std::endl
              << std::endl;
    if (path != target) std::remove(path.c_str());
    std::cout << "[Step 4] Removing flushing files...." << std::endl << std::endl;
    const std::string cache = vol + "idx_cache/";
    std::vector<std::string> names;
    FileUtil().ListDirectory(cache, names);
    for (const std::string& n : names)
        if (n.ends_with(".gz")) std::remove((cache + n).c_str());
    std::cout << "Bulk indexing status was resumed....OK..." << std::endl
              << std::endl
              << "Continue bulk indexing job with 'quarvel_dbadmin'" << std::endl
              << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cout << "Usage : bulk_index_resume volume_dir [table_name]" << std::endl << std::endl;
        return 1;
    }
    std::cout << std::endl << std::endl;
    std::string self;
    if (!own_directory(self)) {
        std::cout << "ERROR : Invalid command[" << argv[0] << "]" << std::endl;
        return 1;
    }
    char* resolved = ::realpath(argv[1], nullptr);
    if (resolved == nullptr) {
        std::cout << "ERROR :: given vol_dir[" << argv[1] << "] was not exist" << std::endl << std::endl;
        return 1;
    }
    std::string vol = resolved;
    std::free(resolved);
    if (!vol.ends_with("/")) vol += "/";
    if (valid_check::refuse_busy_volume(vol) != 0) return 1;

    std::cout << "[Step 1] Initializing volume directory...." << std::endl;
    // db_env_init refuses only while a run of the administration tool holds
    // a job lock file (one that died left its file unheld, and it goes):
    // a job of a live run is not the resume's to change.
    if (run_program(sibling(self, "db_env_init"), {vol}) != 0) {
        std::cout << "ERROR : db_env_init failed: the bulk indexing status was not resumed" << std::endl << std::endl;
        return 1;
    }
    const bool create = argc == 3;
    std::string info;
    if (!create) {
        const std::vector<std::string> found = status_files(vol);
        if (found.empty()) {
            std::cout << "WARNING !! : bulk indexing information file was not found..." << std::endl << std::endl;
            return 0;
        }
        if (found.size() > 1) {
            std::cout << "ERROR : more than one bulk indexing information file was found:" << std::endl;
            for (const std::string& f : found) std::cout << "        " << f << std::endl;
            std::cout << "        keep the one to resume and remove the others" << std::endl << std::endl;
            return 1;
        }
        info = found.front();
    }
    std::vector<std::string> catalogs;
    const std::string pattern = vol + QSM_DATA_DIR + "/*" + QSM_CATALOG_SUFFIX;
    FileUtil().ExpandPathFile(pattern, catalogs);
    if (catalogs.empty()) {
        std::cout << "ERROR : ExpandPathfile(db_dir = " << pattern << ")" << std::endl;
        return 1;
    }
    if (catalogs.size() > 1) std::cout << "WARNING !! more than two catalogs in volue directory..." << std::endl;
    const std::string& cat = catalogs.front();
    const std::size_t slash = cat.rfind('/'), dot = cat.rfind('.');
    if (slash == std::string::npos || dot == std::string::npos || dot < slash) {
        std::cout << "ERROR : invalid catalog file name[" << cat << "]" << std::endl << std::endl;
        return 1;
    }
    const std::string db = cat.substr(slash + 1, dot - slash - 1);
    if (create) return create_info_file(vol, db, argv[2]);
    return resume(self, vol, db, info);
}
