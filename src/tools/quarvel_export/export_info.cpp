/*
 * Prepares an export run and gives its steps access to the database. make_export_info turns the
 * command-line values into paths, takes the database name from the catalog file and fills the
 * selection in T_EXPORT; check_running_mode and make_directory work from those fields, so they
 * need it to have run. Access goes through ExportSession, which asks the file-level pointer g_held
 * whether a HeldDatabase already has the volume open. Such an open is borrowed and left alone on
 * close, while a session's own open is closed by that session.
 */
#include "export_info.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <iostream>

#include "share/file_util.h"

namespace {

std::string working_directory() {
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string(".");
}

const int kInUseByLogMode = -4014;

}  // namespace

void init_t_export(T_EXPORT& info) { info = T_EXPORT(); }

std::string resolve_volume_dir(const std::string& given) {
    // With /home/u as working directory, "./vol" and "vol" both give /home/u/vol, "../vol" gives
    // /home/u/../vol because nothing is normalised, and an empty value gives /home/u/.
    if (!given.empty() && given[0] == '/') return given;
    const std::string rest = given.compare(0, 2, "./") == 0 ? given.substr(2) : given;
    return working_directory() + "/" + rest;
}

bool bundle_safe_name(const std::string& name) {
    if (!IsFileSafeName(name)) return false;
    // As unsigned char, bytes from 0x80 up stay out of the control range; as negative chars they
    // would count as below 0x20 and refuse non-ASCII names.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

std::string database_name_problem(const std::string& name) {
    // The first offending byte decides, so "a=b&c" reports only the "=". In a sed replacement &
    // stands for the matched text and a backslash escapes, so neither would arrive literally.
    for (unsigned char c : name) {
        if (c == '=' || c == '&' || c == '\\') return std::string("it holds \"") + char(c) + "\"";
        if (c < 0x20 || c == 0x7F) return "it holds a control character";
        if (c >= 0x80) return "it holds a character outside ASCII";
    }
    return "";
}

int make_export_info(rm_m& rm, const std::string& volume, const std::string& base, int utf8, int dates,
                     const std::set<std::string>& schemas, const std::set<std::string>& tables, T_EXPORT& info) {
    info.utf8_encoding_flag = utf8;
    info.reuse_date_flag = dates;
    info.db_dir = resolve_volume_dir(volume);
    info.base_dir = base.empty() ? working_directory() : base;
    // back() needs a non-empty string: an empty base was replaced above, and working_directory
    // gives at least ".".
    if (info.base_dir.back() != '/') info.base_dir += '/';

    const std::string pattern = info.db_dir + (info.db_dir.back() == '/' ? "data/*.CAT" : "/data/*.CAT");
    FileUtil fu;
    std::vector<std::string> catalogs;
    if (fu.ExpandPathFile(pattern, catalogs) == 0 || catalogs.empty()) {
        std::cout << "ERROR : ExpandPathfile(db_dir = " << pattern << ")\n";
        return 1;
    }
    if (catalogs.size() > 1) std::cout << "WARNING !! more than two catalogs in volue directory...\n";
    const std::string& first = catalogs.front();
    const std::size_t slash = first.rfind('/');
    const std::size_t dot = first.rfind('.');
    // The text between the last slash and the last dot: in /vol/data/SAMPLE.CAT these stand at 9
    // and 16, so substr(10, 6) gives SAMPLE.
    info.db_name = first.substr(slash + 1, dot - slash - 1);
    info.root_dir = info.base_dir + info.db_name;
    info.schema_dir = info.root_dir + "/schema";
    info.stopword_dir = info.root_dir + "/stopword";
    info.data_dir = info.root_dir + "/data";
    info.config_dir = info.root_dir + "/config";
    info.dist_dir = info.root_dir + "/distdir";

    // Built only now because the session copies db_dir and db_name from info when it is
    // constructed.
    ExportSession db(rm, info);
    if (db.open() != 0) return 1;
    int rc = 0;
    int result = 0;
    // Adds the table and its schema; names the bundle cannot carry are
    // left out with a message.
    auto select = [&](const std::string& table, const std::string& schema, bool xml) {
        if (!bundle_safe_name(table) || !bundle_safe_name(schema)) {
            std::cout << "WARNING : table[" << table << "] of schema[" << schema
                      << "] skipped: its names cannot name the bundle's files\n";
            result = 2;
            return;
        }
        info.schema_names.insert(schema);
        info.table_names.insert(table);
        if (xml) info.xml_tables.insert(table);
    };
    struct Entry {
        bool xml = false, aux = false;
        std::string schema, alias;
        short id = 0;
    };
    auto entry = [&](const std::string& table, Entry& e) {
        return rm.TableInfo(nullptr, table, e.xml, e.aux, e.schema, e.id, e.alias);
    };
    // With neither set given the whole database is selected. Schemas alone filter the table list,
    // tables alone skip it, and both together give the union, where the sets absorb a table chosen
    // twice.
    if (!schemas.empty() || tables.empty()) {
        std::vector<std::string> all;
        if ((rc = rm.DescribeTable(all)) != 0) {
            std::cout << rm.err_msg(rc) << std::endl;
            result = 2;
        }
        for (const std::string& t : all) {
            Entry e;
            if ((rc = entry(t, e)) != 0) {
                std::cout << rm.err_msg(rc) << std::endl;
                result = 2;
                break;
            }
            if (schemas.empty() || schemas.count(e.schema) != 0) select(t, e.schema, e.xml);
        }
    }
    for (const std::string& t : tables) {
        Entry e;
        if ((rc = entry(t, e)) != 0) {
            std::cout << rm.err_msg(rc) << std::endl;
            result = 2;
            break;
        }
        select(t, e.schema, e.xml);
    }
    // A failed close gives 1 even where result already holds 2.
    if (db.close() != 0) return 1;
    return result;
}

int check_running_mode(rm_m& rm, const T_EXPORT& info) {
    ExportSession db(rm, info);
    // An open held by the run answers for the mode: no process can open the
    // volume in log mode while this one is attached.
    const int rc = db.open_quietly();
    // The quiet open leaves the printing to this function, so the in-use case shows its own advice
    // instead of the storage manager's message.
    if (rc == kInUseByLogMode) {
        std::cout << "WARNING!!: database being used by other process(quarveld)..\n"
                  << "First, end the process.\n\n";
        return -1;
    }
    if (rc != 0) {
        std::cout << rm.err_msg(rc) << std::endl;
        return -2;
    }
    if (db.close() != 0) return 1;
    return 0;
}

int make_directory(const T_EXPORT& info) {
    std::cout << "MAKING DIRECTORIES\n"
              << "ROOT DIRECTORY = " << info.root_dir << "\n";
    FileUtil fu;
    if (fu.IsExist(info.root_dir)) {
        std::cout << "WARNING !! directory[" << info.root_dir << "] already exists.\n"
                  << "FIRST, REMOVE IT\n\n";
        return 1;
    }
    // The root comes first because mkdir makes no missing parents and the others lie inside it.
    // Its label is null since its path is printed above.
    const std::pair<const char*, const std::string*> dirs[] = {
        {nullptr, &info.root_dir},
        {"CONFIG DIRECTORY = ", &info.config_dir},
        {"SCHEMA DIRECTORY = ", &info.schema_dir},
        {"DATA DIRECTORY = ", &info.data_dir},
        {"STOPWORD DIRECTORY = ", &info.stopword_dir},
        {"DISTRIBUTION DIRECTORY = ", &info.dist_dir},
    };
    for (const auto& [label, path] : dirs) {
        if (label != nullptr) std::cout << label << *path << "\n";
        // Directories made before a failure stay, so a second run stops at the existing root until
        // it is removed.
        if (::mkdir(path->c_str(), 0755) != 0) {
            std::cout << "ERROR : make directory [" << *path << "]\n";
            return -1;
        }
    }
    std::cout << "\n";
    std::cout.flush();
    return 0;
}

int ExportSession::report(int code) {
    std::cout << rm_.err_msg(code) << std::endl;
    return code;
}

namespace {

// The living HeldDatabase or null, not owned. It lets sessions and the static release() find the
// holder without being handed it.
HeldDatabase* g_held = nullptr;

}  // namespace

HeldDatabase::HeldDatabase(rm_m& rm) : rm_(rm) { g_held = this; }

HeldDatabase::~HeldDatabase() {
    if (open_) rm_.CloseDatabase(dir_);
    g_held = nullptr;
}

int HeldDatabase::release() {
    if (g_held == nullptr || !g_held->open_) return 0;
    // Cleared before the close, so that the destructor does not close a second time even when this
    // close fails.
    g_held->open_ = false;
    const int rc = g_held->rm_.CloseDatabase(g_held->dir_);
    if (rc != 0) std::cout << g_held->rm_.err_msg(rc) << std::endl;
    return rc;
}

int ExportSession::open_quietly() {
    // A holder made for another rm_m is ignored, since its open belongs to a different handle.
    HeldDatabase* held = g_held != nullptr && &g_held->rm_ == &rm_ ? g_held : nullptr;
    if (held != nullptr && held->open_ && held->dir_ == dir_) {
        open_ = held_ = true;
        return 0;
    }
    if (const int rc = rm_.OpenDatabase(name_, dir_, false); rc != 0) return rc;
    open_ = true;
    // The first successful open passes to the holder. If the holder has another directory open,
    // held_ stays false and this session closes its own open.
    if (held != nullptr && !held->open_) {
        held->open_ = held_ = true;
        held->dir_ = dir_;
    }
    return 0;
}

int ExportSession::open(const std::string& before) {
    const int rc = open_quietly();
    if (rc != 0) {
        std::cout << before;
        return report(rc);
    }
    return 0;
}

int ExportSession::close() {
    if (!open_) return 0;
    // Cleared first, so a repeated close returns 0 and the destructor does nothing more, even
    // after a failed close.
    open_ = false;
    if (held_) return 0;
    const int rc = rm_.CloseDatabase(dir_);
    return rc != 0 ? report(rc) : 0;
}

int write_bundle_file(const std::string& path, const std::string& text) {
    FileUtil fu;
    if (fu.WriteFile(path, text) != 0) {
        std::cout << "file[" << path << "] open failed....\n";
        return 1;
    }
    return 0;
}
