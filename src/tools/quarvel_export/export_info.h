// The settings of one export run (`T_EXPORT`), filled from the command line
// and the volume's catalog, and the steps that prepare the bundle: the
// selection of schemas and tables, the in-use check and the bundle's
// directories.
//
// Every storage-manager call goes through the run's one `rm_m`, which the
// caller owns; each step opens the database in concurrent-store mode and
// closes it again before it returns, on its failure paths too. While the
// run's `HeldDatabase` lives, the first successful open stays open for the
// later steps and their closes leave it open. Single process, single
// thread: nothing here is shared.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "reru/rm_m.h"

// Data file formats (`format_flag`).
enum ExportFormat : int { kFormatPlain = 0, kFormatXml = 1, kFormatCsv = 2 };

struct T_EXPORT {
    std::string db_dir;
    std::string db_name;
    std::string table_name;
    std::vector<std::string> schema_lists;  // filled by the CSV loader-schema writer
    std::string base_dir;                   // always ends in "/"
    std::string root_dir;
    std::string schema_dir, stopword_dir, data_dir, config_dir, dist_dir;
    int format_flag = kFormatPlain;
    int utf8_encoding_flag = 0;
    int reuse_date_flag = 0;
    int document_count = -1;  // below 0 all, 0 none, N the first N by key
    std::set<std::string> schema_names;
    std::set<std::string> table_names;
    // XML-type tables among table_names: their data are node records in
    // tagged text whatever the format (loaded through their own loader
    // schema in the xml and csv formats).
    std::set<std::string> xml_tables;
};

void init_t_export(T_EXPORT& info);

// The volume directory as given, made absolute: a relative one is the
// working directory + "/" + the value less a leading "./".
std::string resolve_volume_dir(const std::string& given);

// Names that may stand in the bundle's file names and lines: file-safe and
// without control characters.
bool bundle_safe_name(const std::string& name);

// Paths, database name and selection. 0; 1 when the catalog cannot be
// found or the database not opened or closed; 2 when a -t name is no table
// (the names before it stay selected). Messages on standard output.
int make_export_info(rm_m& rm, const std::string& volume, const std::string& base, int utf8, int dates,
                     const std::set<std::string>& schemas, const std::set<std::string>& tables, T_EXPORT& info);

// Why the database name cannot be carried by the bundle (environ.dat's sed
// commands and the EUC-KR files); empty when it can.
std::string database_name_problem(const std::string& name);

// 0 when the database can be opened in concurrent-store mode and closed;
// -1 while another process holds it in log mode (the in-use lines
// printed); -2 after any other open failure (its message printed); 1 when
// it cannot be closed.
int check_running_mode(rm_m& rm, const T_EXPORT& info);

// The bundle's directories: 0; 1 when the root exists already (nothing
// made); -1 when a directory cannot be made. Messages on standard output.
int make_directory(const T_EXPORT& info);

// The database held open across the steps of one run: an open rebuilds
// the volume's environment when no other process is attached, which costs
// more than most steps, so the run opens once. One per run, made by main
// before the first step; the destructor closes what is held, unreported.
class HeldDatabase {
public:
    explicit HeldDatabase(rm_m& rm);
    ~HeldDatabase();
    HeldDatabase(const HeldDatabase&) = delete;
    HeldDatabase& operator=(const HeldDatabase&) = delete;

    // Closes the held open, for a step that opens the volume through
    // another handle of this process (or at the end of the run); a later
    // step opens and holds it again. 0, or the close's code (its message
    // printed).
    static int release();

private:
    friend class ExportSession;
    rm_m& rm_;
    std::string dir_;
    bool open_ = false;
};

// The database opened for one step and closed when the step ends (left
// open for the later steps while a HeldDatabase lives).
class ExportSession {
public:
    ExportSession(rm_m& rm, const T_EXPORT& info) : rm_(rm), dir_(info.db_dir), name_(info.db_name) {}
    ~ExportSession() {
        if (open_ && !held_) rm_.CloseDatabase(dir_);
    }
    ExportSession(const ExportSession&) = delete;
    ExportSession& operator=(const ExportSession&) = delete;

    // 0, or the storage manager's code (`before` and its message printed).
    int open(const std::string& before = "");
    // As open, nothing printed.
    int open_quietly();
    // 0, or the code of the close (its message printed).
    int close();
    // Prints the message of a failed call and gives back its code.
    int report(int code);

private:
    rm_m& rm_;
    std::string dir_, name_;
    bool open_ = false;
    bool held_ = false;  // the open belongs to the run's HeldDatabase
};

// Creates (truncating) a bundle file with the whole text: 0, or 1 after
// "file[" path "] open failed....".
int write_bundle_file(const std::string& path, const std::string& text);
