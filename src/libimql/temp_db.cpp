// The temporary database of joins and aggregates.
#include "imql/temp_db_m.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>

#include "qsm/bdb_dbt.h"
#include "share/file_util.h"
#include "share/quarvel_error.h"
#include "share/diagnostics.h"

namespace {

constexpr size_t kNameField = 256, kTypeField = 20;
const char kLockFile[] = "temp.lock";

void put_u32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

bool get_u32(const unsigned char*& p, const unsigned char* end, std::uint32_t& v) {
    if (end - p < 4) return false;
    v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    p += 4;
    return true;
}

// A stored record back into sections; false for a record that does not hold
// what its counts say.
bool parse_record(const unsigned char* p, size_t size, temp_record_t& rec) {
    const unsigned char* end = p + size;
    std::uint32_t n;
    if (!get_u32(p, end, n)) return false;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (static_cast<size_t>(end - p) < kNameField + kTypeField) return false;
        temp_section_t s;
        std::memcpy(s.name, p, kNameField);
        s.name[kNameField - 1] = '\0';
        p += kNameField;
        std::memcpy(s.dataType, p, kTypeField);
        s.dataType[kTypeField - 1] = '\0';
        p += kTypeField;
        std::uint32_t len;
        if (!get_u32(p, end, len) || static_cast<size_t>(end - p) < len) return false;
        s.length = len;
        s.value.assign(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), len));
        p += len;
        rec.put_section(s);
    }
    return true;
}

int set_lock(int fd, int table, short type, bool wait) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = table;
    fl.l_len = 1;
    return fcntl(fd, wait ? F_SETLKW : F_SETLK, &fl);
}

}  // namespace

temp_db_m* tdm = nullptr;

temp_table_t temp_db_t::getTempTable(const std::string& name) const {
    for (const temp_table_t& t : temp_tables)
        if (t.table_name == name) return t;
    return temp_table_t();
}

void temp_db_t::incTableSize(const std::string& name) {
    for (temp_table_t& t : temp_tables)
        if (t.table_name == name) {
            ++t.table_size;
            return;
        }
}

void temp_db_t::initTableSize(const std::string& name) {
    for (temp_table_t& t : temp_tables)
        if (t.table_name == name) {
            t.table_size = 0;
            return;
        }
}

temp_db_m::temp_db_m(const std::string& dir) {
    TEMPDB.temp_dir = dir;
    if (TEMPDB.temp_dir.size() > 1 && TEMPDB.temp_dir.back() == '/') TEMPDB.temp_dir.pop_back();
}

temp_db_m::~temp_db_m() {
    release_held();
    if (lock_fd_ >= 0) close(lock_fd_);
}

int temp_db_m::InitTemporaryDB(const int& n) {
    const std::string& dir = TEMPDB.temp_dir;
    if (check_db_exist(dir)) {
        std::string abs;
        if (absolute_path(dir, abs) != 0) return -6422;
        std::vector<std::string> names;
        if (read_dir(abs, names) != 0) return -6421;
        for (const std::string& e : names)
            if (int rc = remove((abs + "/" + e).c_str()); rc != 0) return rc;
    } else if (mkdir(dir.c_str(), 0755) != 0) {
        DiagText(DiagStream::Out) << dir << ":Cannot create temporary db directory.." << std::endl;
        return -6400;
    }
    return open_tables(n, true);
}

int temp_db_m::JoinTemporaryDB(const int& n) { return open_tables(n, false); }

int temp_db_m::open_tables(const int& n, bool create) {
    std::string abs;
    if (absolute_path(TEMPDB.temp_dir, abs) != 0) return -6400;
    if (db_env_create(&TEMPDB.temp_env, 0) != 0) return -6400;
    DB_ENV* env = TEMPDB.temp_env;
    if (env->set_data_dir(env, abs.c_str()) != 0 ||
        env->open(env, abs.c_str(), DB_CREATE | DB_INIT_CDB | DB_INIT_MPOOL, 0) != 0) {
        env->close(env, 0);
        TEMPDB.temp_env = nullptr;
        return -6400;
    }
    lock_fd_ = open((abs + "/" + kLockFile).c_str(), O_RDWR | O_CREAT, 0644);
    if (lock_fd_ < 0) return -6400;
    TEMPDB.table_count = n;
    TEMPDB.next_table = 1;
    for (int i = 1; i <= n; ++i) {
        temp_table_t t;
        t.table_name = "temp." + std::to_string(i);
        if (db_create(&t.table_db, env, 0) != 0) return -6400;
        if (t.table_db->open(t.table_db, nullptr, t.table_name.c_str(), t.table_name.c_str(), DB_RECNO,
                             create ? DB_CREATE : 0, 0) != 0) {
            t.table_db->close(t.table_db, 0);
            return -6400;
        }
        TEMPDB.temp_tables.push_back(t);
        refresh_size(TEMPDB.temp_tables.back());
    }
    return 0;
}

int temp_db_m::CloseTemporaryDB() {
    release_held();
    for (temp_table_t& t : TEMPDB.temp_tables) {
        if (t.table_db && t.table_db->close(t.table_db, 0) != 0) return -6401;
        t.table_db = nullptr;
    }
    TEMPDB.temp_tables.clear();
    if (TEMPDB.temp_env) {
        const int rc = TEMPDB.temp_env->close(TEMPDB.temp_env, 0);
        TEMPDB.temp_env = nullptr;
        if (rc != 0) return -6401;
    }
    return 0;
}

void temp_db_m::release_held() {
    if (held_ > 0 && lock_fd_ >= 0) set_lock(lock_fd_, held_, F_UNLCK, false);
    held_ = 0;
}

std::string temp_db_m::GetNextTable() {
    if (TEMPDB.table_count <= 0 || lock_fd_ < 0) return TEMP_NO_TABLE;
    release_held();
    // The first table in turn that no other process holds; when all are
    // held, wait for the one whose turn it is.
    int chosen = 0;
    for (int k = 0; k < TEMPDB.table_count && !chosen; ++k) {
        const int i = (TEMPDB.next_table - 1 + k) % TEMPDB.table_count + 1;
        if (set_lock(lock_fd_, i, F_WRLCK, false) == 0) chosen = i;
    }
    if (!chosen) {
        if (set_lock(lock_fd_, TEMPDB.next_table, F_WRLCK, true) != 0) return TEMP_NO_TABLE;
        chosen = TEMPDB.next_table;
    }
    const std::string name = "temp." + std::to_string(chosen);
    temp_table_t t;
    if (GetTemporaryTable(name, t) != 0 || (TableSize(name) != 0 && ClearTemporaryTable(name) != 0)) {
        set_lock(lock_fd_, chosen, F_UNLCK, false);
        return TEMP_NO_TABLE;
    }
    held_ = chosen;
    TEMPDB.next_table = chosen == TEMPDB.table_count ? 1 : chosen + 1;
    return name;
}

int temp_db_m::refresh_size(temp_table_t& t) {
    // Records are only appended and the table only emptied whole, so the
    // last record number is the count.
    DBC* c = nullptr;
    if (int rc = t.table_db->cursor(t.table_db, nullptr, &c, 0)) return rc;
    db_recno_t recno = 0;
    DBT key = bdb::dbt_recno(recno), data = bdb::dbt_none();  // the key is wanted, not the record
    int rc = c->get(c, &key, &data, DB_LAST);
    c->close(c);
    if (rc == DB_NOTFOUND) {
        t.table_size = 0;
        return 0;
    }
    if (rc == 0) t.table_size = recno;
    return rc;
}

int temp_db_m::temp_record_insert(const std::string& table, const temp_record_t& record) {
    temp_table_t t;
    if (GetTemporaryTable(table, t) != 0) return -6410;
    std::string buf;
    put_u32(buf, static_cast<std::uint32_t>(record.sections.size()));
    for (const temp_section_t& s : record.sections) {
        buf.append(s.name, kNameField);
        buf.append(s.dataType, kTypeField);
        const std::uint32_t len = std::min<std::uint32_t>(s.length, static_cast<std::uint32_t>(s.value.size()));
        put_u32(buf, len);
        buf.append(s.value.data(), len);
    }
    db_recno_t recno = 0;
    DBT key = bdb::dbt_recno(recno), data = bdb::dbt(buf);
    if (t.table_db->put(t.table_db, nullptr, &key, &data, DB_APPEND) != 0) return -6410;
    TEMPDB.incTableSize(table);
    return 0;
}

int temp_db_m::temp_record_read(const std::string& table, const unsigned& start, const bool& forward,
                                const unsigned& count, std::vector<temp_record_t>& out) {
    temp_table_t t;
    if (GetTemporaryTable(table, t) != 0) {
        DiagText(DiagStream::Out) << "Temp DB:" << db_strerror(-6411) << std::endl;
        return -6411;
    }
    const int size = TableSize(table);
    const unsigned have = size < 0 ? 0 : static_cast<unsigned>(size);
    if (start == 0 || start > have) {
        DiagText(DiagStream::Out) << "Temp DB:start:" << start << "tp.table_size:" << have << std::endl;
        return 0;
    }
    unsigned recno = start;
    for (unsigned k = 0; k < count; ++k) {
        if (recno == 0 || recno > have) break;
        db_recno_t key_no = recno;
        DBT key = bdb::dbt_recno(key_no), data = bdb::dbt_malloc();
        const int rc = t.table_db->get(t.table_db, nullptr, &key, &data, 0);
        if (rc == DB_NOTFOUND) return 0;
        if (rc != 0) return rc;
        temp_record_t rec;
        const bool ok = parse_record(static_cast<const unsigned char*>(data.data), data.size, rec);
        free(data.data);
        if (!ok) return -6411;
        out.push_back(std::move(rec));
        recno = forward ? recno + 1 : recno - 1;
    }
    return 0;
}

int temp_db_m::TableSize(const std::string& table) {
    for (temp_table_t& t : TEMPDB.temp_tables)
        if (t.table_name == table) {
            refresh_size(t);
            return static_cast<int>(std::min<unsigned>(t.table_size, INT_MAX));
        }
    return -6412;
}

int temp_db_m::GetTemporaryTable(const std::string& table, temp_table_t& out) {
    out = TEMPDB.getTempTable(table);
    return out.table_name.empty() ? -6412 : 0;
}

int temp_db_m::ClearTemporaryTable(const std::string& table) {
    temp_table_t t;
    if (GetTemporaryTable(table, t) != 0) return -6412;
    u_int32_t removed = 0;
    if (int rc = t.table_db->truncate(t.table_db, nullptr, &removed, 0)) return rc;
    TEMPDB.initTableSize(table);
    return 0;
}

std::string temp_db_m::err_msg(int code) {
    if (code == 0) return "Successful return: 0";
    if (code < 0) return QuarvelError::GetErrorMsg(code);
    return std::strerror(code);
}

int temp_db_m::absolute_path(const std::string& path, std::string& out) {
    char buf[PATH_MAX];
    if (!realpath(path.c_str(), buf)) return -6422;
    out = buf;
    return 0;
}

int temp_db_m::read_dir(const std::string& dir, std::vector<std::string>& names) {
    FileUtil files;
    return files.ListDirectory(dir, names) == 0 ? 0 : -6421;
}

bool temp_db_m::check_db_exist(const std::string& dir) {
    std::string abs;
    if (absolute_path(dir, abs) != 0) return false;
    DIR* d = opendir(abs.c_str());
    if (!d) return false;
    closedir(d);
    return true;
}

int temp_db_m::get_cwd(std::string& out) {
    char buf[1024];
    if (!getcwd(buf, sizeof buf)) return -6420;
    out = buf;
    return 0;
}
