// The bulk index and rebuild index commands (admin/index_commands.h).
#include "admin/index_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "admin/admin_guard.h"
#include "admin/dbadmin_error.h"
#include "loader/csv_loader_schema.h"
#include "dm/data_manager.h"
#include "share/file_util.h"
#include "share/quarvel_error.h"
#include "share/stopwatch.h"

namespace {

// A table's job lock file "_db.load.<table>", locked while the object lives.
class JobLock {
public:
    ~JobLock() { release(); }
    // Opens (creating, never truncating) and locks the file, then writes the
    // text: 0; -1 when it cannot be created; 1 when another process holds a
    // lock that excludes this one (the file is left as it was).
    int take(const std::string& path, const std::string& text, bool exclusive) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) return -1;
        const int rc = exclusive ? quarvel_write_lock(fd_, 0, SEEK_SET, 0) : quarvel_read_lock(fd_, 0, SEEK_SET, 0);
        if (rc != 0) {
            ::close(fd_);
            fd_ = -1;
            return 1;
        }
        if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
            return -1;
        return 0;
    }
    void release() {
        if (fd_ < 0) return;
        quarvel_un_lock(fd_, 0, SEEK_SET, 0);
        ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

std::string job_lock_path(const std::string& vol, const std::string& table) { return vol + "/_db.load." + table; }

// Takes the job lock of an indexing run: 0 when held; -1 when the file
// cannot be made and 1 when another process holds it, each after its
// message.
int take_job_lock(JobLock& job, const std::string& path, const char* text, bool exclusive) {
    const int taken = job.take(path, text, exclusive);
    if (taken < 0) std::cout << "failed to create lock file" << std::endl;
    if (taken > 0) std::cout << "ERROR!! Please check other process ....\n";
    return taken;
}

// The checks both commands make before the database is opened: 0, or the
// command's result after the message.
int refuse_busy(DataManager& dm) {
    bool log_mode = false;
    int processes = 0;
    if (dm.GetDBStatus(log_mode, processes) != 0) {
        std::cout << "WARNING!!: database does not exist ..." << std::endl;
        return -5103;
    }
    if (log_mode && processes > 0) {
        std::cout << "WARNING!!: database being used by other process using log." << std::endl
                  << "First, end the process." << std::endl;
        return -5145;
    }
    return 0;
}

// The rebuild's result when a named section could not be cleared.
constexpr int kClearFailed = -6;

// Whether a bulk index job was cut short on the volume: its status file is
// there or set aside below it ("backup"; the pattern's '*' spans
// directories), or an index run's job lock file is held by no process.
bool interrupted_job(const std::string& vol) {
    std::vector<std::string> found;
    FileUtil fu;
    fu.ExpandPathFile(vol + "/*.IDX.info", found);
    if (!found.empty()) return true;
    fu.ExpandPathFile(vol + "/_db.load.*", found);
    for (const std::string& f : found) {
        std::string text;
        if (!quarvel_locked_by_other(f) && fu.ReadFile2(f, text) == 0 && text.starts_with("LOCKFILE : for indexing"))
            return true;
    }
    return false;
}

int volume_lock(const std::string& vol, VolumeLock& lock) {
    if (lock.Acquire(vol) != 0) {
        std::cout << "WARNING!!! Please Check If Your Server Is \"On\" State ... " << std::endl;
        return -1;
    }
    return 0;
}

}  // namespace

int checkOtherProcess(const std::string& vol_dir, const std::string& table_name) {
    return FileUtil().IsExist(vol_dir + "/" + table_name + ".IDX.info") ? 1 : 0;
}

int print_index_info(const index_info_t& idx_info) {
    std::cout << std::string(41, '=') << std::endl
              << " m_volume_dir = " << idx_info.m_volume_dir << std::endl
              << " m_quarvel_root = " << idx_info.m_quarvel_root << std::endl
              << " m_database_name = " << idx_info.m_database_name << std::endl;
    return 0;
}

int PrepareIndexing(const std::string& volume, const std::string& root, const std::string& database,
                    std::int64_t mem_size, VolumeLock& lock, std::unique_ptr<DataManager>& dm) {
    if (volume_lock(volume, lock) != 0) return -1;
    dm = std::make_unique<DataManager>(volume, root, false, true);
    if (int rc = refuse_busy(*dm); rc != 0) return rc;
    if (dm->OpenDatabase(database) != 0) {
        if (dm->m_errmsg.empty())
            QuarvelError::PrintError("Can't open database - " + database);
        else
            QuarvelError::PrintError("Can't open database - " + database, dm->m_errmsg);
        // A bulk index job that was killed left its volume refused: the
        // job's own steps bring it back, without a rebuild.
        if (interrupted_job(volume)) std::cout << "       - " << dm->resumeAdvice() << std::endl;
        return -1;
    }
    if (int rc = dm->SetMaxBulkMemory(mem_size); rc != 0) {
        std::cout << "we can't set max bulk memory " << std::endl;
        return rc;
    }
    return 0;
}

int IndexOneTable(DataManager& dm, const std::string& table, std::string& desc) {
    if (int rc = dm.OpenTable(table, false); rc != 0) {
        QuarvelError::PrintError(rc);
        return -2;
    }
    UserTime timer;
    timer.StartTime();
    const int rc = dm.BulkIndexTable(table);
    timer.StopTime();
    std::string elapsed;
    timer.GetTime(elapsed);
    desc += dm.m_log_msg + " " + std::string(74, '-') + "\n Time for indexing documents in '" + table +
            "' table : " + elapsed + "\n";
    dm.m_log_msg.clear();
    if (rc != 0) {
        QuarvelError::PrintError(rc);
        return -3;
    }
    if (int c = dm.CloseTable(); c != 0) {
        QuarvelError::PrintError(c);
        return -4;
    }
    return 0;
}

int IndexTables(const index_info_t& info, const std::string& schema_file, std::int64_t mem_size,
                std::string& _str_desc) {
    FileUtil fu;
    if (info.m_quarvel_root.empty() || !fu.IsExist(info.m_quarvel_root)) {
        std::cout << "\n\nERROR : quarvel-root directory[" << info.m_quarvel_root << "] was not found\n"
                  << "        Check schema file[" << schema_file << "]\n\n";
        return -1;
    }
    VolumeLock volume;
    std::unique_ptr<DataManager> dm;
    if (int rc = PrepareIndexing(info.m_volume_dir, info.m_quarvel_root, info.m_database_name, mem_size, volume, dm);
        rc != 0)
        return rc;
    for (const std::string& table : info.m_table_names) {
        const std::string lockPath = job_lock_path(info.m_volume_dir, table);
        JobLock job;
        const int taken = take_job_lock(job, lockPath, "LOCKFILE : for indexing sections", false);
        if (taken > 0) {
            if (int rc = dm->CloseDatabase(); rc != 0) QuarvelError::PrintError(rc);
        }
        if (taken != 0) return -1;
        if (int rc = IndexOneTable(*dm, table, _str_desc); rc != 0) return rc;
        // The job's last process removes the file; the others leave it for it.
        if (checkOtherProcess(info.m_volume_dir, table) == 0 && ::unlink(lockPath.c_str()) != 0)
            std::cout << "file deletion failed: " << std::strerror(errno) << std::endl;
    }
    if (int rc = dm->CloseDatabase(); rc != 0) {
        QuarvelError::PrintError(rc);
        return -5;
    }
    return 0;
}

int RebuildIndexes(const index_info_t& info, const std::vector<re_idx_t>& entries, std::int64_t mem_size,
                   std::string& _str_desc) {
    VolumeLock volume;
    if (volume_lock(info.m_volume_dir, volume) != 0) return -1;
    DataManager dm(info.m_volume_dir, info.m_quarvel_root, false, true);
    if (int rc = refuse_busy(dm); rc != 0) return rc;
    std::cout << ":: Rebuild indexing :: " << std::endl;
    // A name that could not be cleared fails the run once every entry is done.
    bool failed = false;
    for (const re_idx_t& entry : entries) {
        const std::string& table = entry.tbl_name;
        const std::string lockPath = job_lock_path(info.m_volume_dir, table);
        JobLock job;
        if (take_job_lock(job, lockPath, "LOCKFILE : for Rebuilding Indexes", true) != 0) return -1;
        const bool all = !entry.secnames.empty() && entry.secnames.front() == "all";
        std::vector<std::string> names = entry.secnames;
        if (all) {
            std::cout << std::endl << "- clear index on '" << table << "' table -" << std::endl;
            // The table's own sections, from the catalog.
            Reru store;
            std::string schemaName, alias;
            short id = 0;
            Q_TABLE_SCHEMA schema;
            names.clear();
            if (store.OpenDatabase(info.m_database_name, info.m_volume_dir, false) == 0) {
                if (store.TableInfo(nullptr, table, schemaName, id, alias, schema) == 0) {
                    for (const Basic_Section& b : schema.BS) names.push_back(b.secName);
                    for (const Virtual_Section& v : schema.VS) names.push_back(v.virsecName);
                }
                store.CloseDatabase(info.m_volume_dir);
            }
        } else {
            std::cout << std::endl << "- clear index on some sections of '" << table << "' table -" << std::endl;
        }
        // Only the stores that are gone are built again: a store that is
        // still there would receive every posting a second time.
        std::vector<std::string> cleared;
        if (dm.ClearIndexSection(info.m_database_name, table, names, &cleared) != 0) {
            std::cout << "clear indexing error" << std::endl;
            failed = true;
        }
        UserTime timer;
        timer.StartTime();
        if (dm.OpenDatabase(info.m_database_name) != 0) {
            QuarvelError::PrintError("Can't open database - " + info.m_database_name);
            return -1;
        }
        if (int rc = dm.SetMaxBulkMemory(mem_size); rc != 0) {
            QuarvelError::PrintError(rc);
            return rc;
        }
        if (int rc = dm.OpenTable(table, false); rc != 0) {
            QuarvelError::PrintError(rc);
            return -2;
        }
        for (const std::string& n : names)
            if (std::string type; std::find(cleared.begin(), cleared.end(), n) == cleared.end() &&
                                  dm.rm->get_idxType(dm.m_table_schema, n, type) == 0)
                std::cout << "'" << n << "' section of '" << table
                          << "' table keeps its old index: its store could not be removed, it is not re-indexed"
                          << std::endl;
        std::cout << (all ? "re-indexing on all sections of '" : "re-indexing on some sections of '") << table
                  << "' table" << std::endl;
        if (int rc = dm.PartIndexTable(table, cleared, true); rc != 0) {
            QuarvelError::PrintError(rc);
            return -3;
        }
        if (int rc = dm.CloseTable(); rc != 0) {
            QuarvelError::PrintError(rc);
            return -4;
        }
        if (int rc = dm.CloseDatabase(); rc != 0) {
            QuarvelError::PrintError(rc);
            return -5;
        }
        timer.StopTime();
        std::string elapsed;
        timer.GetTime(elapsed);
        std::string timing = " " + std::string(58, '-');
        if (all) {
            timing += "\n Time for Rebuilding indexes on documents in '" + table + "' table : " + elapsed + "\n";
        } else {
            timing += "\n Time for Rebuilding indexes on documents of ";
            for (const std::string& n : names) timing += "'" + n + "' ";
            timing += " section(s) in '" + table + "' table : " + elapsed + "\n";
        }
        _str_desc += dm.m_log_msg + timing;
        dm.m_log_msg.clear();
        job.release();
        if (::unlink(lockPath.c_str()) != 0)
            std::cout << "file[" << lockPath << "] deletion failed: " << std::strerror(errno) << std::endl;
    }
    return failed ? kClearFailed : 0;
}

namespace {

// The roots and tables of a parsed schema of either kind; a parse failure
// is reported with the parser's detail.
template <class Schema>
int index_info_of(const Schema& schema, int rc, const std::string& file, index_info_t& idx_info) {
    idx_info.m_volume_dir = schema.m_volume_dir;
    idx_info.m_quarvel_root = schema.m_quarvel_root;
    idx_info.m_database_name = schema.m_database_name;
    schema.GetTableNames(idx_info.m_table_names);
    if (rc != 0) DBAdminError::PrintLSErrorMsg(file, rc, schema.GetErrMsg());
    return rc;
}

}  // namespace

int get_index_info(const std::string& xml_schema_filename, index_info_t& idx_info) {
    LoaderSchema schema;
    const int rc = schema.ParseLoaderSchema(xml_schema_filename);
    return index_info_of(schema, rc, xml_schema_filename, idx_info);
}

int get_index_info_csv(const std::string& xml_schema_filename, index_info_t& idx_info) {
    CSVLoaderSchema schema;
    const int rc = schema.CSVParseLoaderSchema(xml_schema_filename);
    return index_info_of(schema, rc, xml_schema_filename, idx_info);
}

int ProcessIndexSchema(const std::string& xml_schema_filename, const long& mem_size, std::string& _str_desc,
                       int data_option) {
    index_info_t info;
    // A schema that does not parse may name other tables than it seems to:
    // nothing is indexed from it.
    const int rc =
        data_option == 0 ? get_index_info(xml_schema_filename, info) : get_index_info_csv(xml_schema_filename, info);
    if (rc != 0) return rc;
    return IndexTables(info, xml_schema_filename, mem_size, _str_desc);
}

int ProcessRebuildIndexSchema(const std::string& xml_schema_filename, const long& mem_size, std::string& _str_desc) {
    LoaderSchema schema;
    index_info_t info;
    if (int rc = index_info_of(schema, schema.ParseLoaderSchema(xml_schema_filename), xml_schema_filename, info);
        rc != 0)
        return rc;
    return RebuildIndexes(info, schema.m_re_idx_structs, mem_size, _str_desc);
}
