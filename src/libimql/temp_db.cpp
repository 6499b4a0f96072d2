// The temporary database of joins and aggregates.
#include "imql/temp_db_m.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <iostream>

#include "qsm/bdb_dbt.h"
#include "share/byte_coding.h"
#include "share/file_util.h"
#include "share/quarvel_error.h"
#include "share/diagnostics.h"

namespace {

// Fixed widths of the name and type fields in a stored record. temp_record_insert and parse_record
// must agree on them, as both copy that many bytes from or to the section's arrays.
constexpr size_t kNameField = 256, kTypeField = 20;
const char kLockFile[] = "temp.lock";

// Lowest byte first, whatever the machine's own order: 300 (0x012C) is stored as 2C 01 00 00.
// get_u32 reads the same order.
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
    // Layout: a section count, then for each section a 256-byte name, a 20-byte type, a 4-byte
    // length and the value. One section with a 5-byte value takes 4 + 256 + 20 + 4 + 5 = 289
    // bytes.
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
        // The text ends at the first zero byte within len bytes, so value can be shorter than
        // length; p still moves on by the full len to reach the next section.
        s.value.assign(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), len));
        p += len;
        rec.put_section(s);
    }
    return true;
}

// Slot 0 holds the number of the table whose turn is next, slot i the generation of table i. Locks
// cover the same byte ranges: table 3 is bytes 24 to 31.
constexpr off_t kSlot = 8;  // bytes of one slot of the lock file

// A lock on one slot of the lock file; 0 or -1 with errno.
int set_lock(int fd, int slot, short type, bool wait) {
    // These locks belong to the process: its own do not conflict with each other, and closing any
    // descriptor of the lock file drops them all.
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = slot * kSlot;
    fl.l_len = kSlot;
    for (;;) {
        const int rc = fcntl(fd, wait ? F_SETLKW : F_SETLK, &fl);
        // A signal does not end a wait: the job waited for ends by itself
        // (a stopping server lets every worker finish its request).
        if (rc == 0 || errno != EINTR || !wait) return rc;
    }
}

std::uint64_t now_micros() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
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
    ReleaseTables();
    if (lock_fd_ >= 0) close(lock_fd_);
}

// The parent's start: empties or makes the directory, then creates the lock file and the tables.
// It must come before JoinTemporaryDB, which opens the lock file without O_CREAT and gives -6400
// when it is missing.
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
    // DB_INIT_CDB lets many readers or one writer into a database at a time, without transactions;
    // that is why the database calls below pass a null transaction.
    if (env->set_data_dir(env, abs.c_str()) != 0 ||
        env->open(env, abs.c_str(), DB_CREATE | DB_INIT_CDB | DB_INIT_MPOOL, 0) != 0) {
        env->close(env, 0);
        TEMPDB.temp_env = nullptr;
        return -6400;
    }
    if (lock_fd_ >= 0) close(lock_fd_);
    lock_fd_ = open((abs + "/" + kLockFile).c_str(), O_RDWR | (create ? O_CREAT : 0), 0644);
    if (lock_fd_ < 0) return -6400;
    TEMPDB.table_count = n;
    TEMPDB.next_table = 1;
    if (create) {
        // The first generation of every table: a result named before a
        // restart names an older one.
        const std::uint64_t first = now_micros();
        // The turn starts at table 1. The generations start at the clock's microseconds and grow
        // by one each time a table is taken, so a later start begins above the old ones as long as
        // the clock moves forward and tables are taken less than once a microsecond.
        if (!write_slot(0, 1)) return -6400;
        for (int i = 1; i <= n; ++i)
            if (!write_slot(i, first)) return -6400;
    }
    // The order matters: number_of takes a table's position in temp_tables plus one as its number,
    // which is also its slot in the lock file.
    for (int i = 1; i <= n; ++i) {
        temp_table_t t;
        t.table_name = "temp." + std::to_string(i);
        TEMPDB.temp_tables.push_back(t);
        // The parent makes every file; a worker opens a table when it first
        // uses it.
        if (create && !find(t.table_name)) return -6400;
    }
    return 0;
}

// Opens the table on first use and keeps the handle in its entry. The pointer returned leads into
// temp_tables, so it does not outlive a change to that vector. Null means an unknown name or a
// failed open.
temp_table_t* temp_db_m::find(const std::string& table) {
    for (temp_table_t& t : TEMPDB.temp_tables) {
        if (t.table_name != table) continue;
        if (t.table_db) return &t;
        DB* db = nullptr;
        if (!TEMPDB.temp_env || db_create(&db, TEMPDB.temp_env, 0) != 0) return nullptr;
        if (db->open(db, nullptr, t.table_name.c_str(), t.table_name.c_str(), DB_RECNO, DB_CREATE, 0) != 0) {
            // Berkeley DB requires a handle to be closed even when its open failed.
            db->close(db, 0);
            DiagText(DiagStream::Out) << "Temp DB:cannot open " << t.table_name << std::endl;
            return nullptr;
        }
        t.table_db = db;
        refresh_size(t);
        return &t;
    }
    return nullptr;
}

int temp_db_m::number_of(const std::string& table) const {
    for (std::size_t k = 0; k < TEMPDB.temp_tables.size(); ++k)
        if (TEMPDB.temp_tables[k].table_name == table) return static_cast<int>(k) + 1;
    return 0;
}

bool temp_db_m::holds(int table) const {
    for (int h : held_)
        if (h == table) return true;
    return false;
}

// Gives 0 when the slot cannot be read in full; GetNextTable takes a turn of 0 as out of range and
// falls back on next_table.
std::uint64_t temp_db_m::read_slot(int slot) {
    unsigned char b[kSlot] = {};
    if (lock_fd_ < 0 || pread(lock_fd_, b, sizeof b, slot * kSlot) != static_cast<ssize_t>(sizeof b)) return 0;
    coding::ByteReader r(b, sizeof b);
    return r.u64();
}

bool temp_db_m::write_slot(int slot, std::uint64_t value) {
    coding::ByteWriter w;
    w.u64(value);
    return lock_fd_ >= 0 &&
           pwrite(lock_fd_, w.buf.data(), w.buf.size(), slot * kSlot) == static_cast<ssize_t>(w.buf.size());
}

// Locks go first, then the tables, then the environment, which Berkeley DB wants closed after the
// databases opened in it.
int temp_db_m::CloseTemporaryDB() {
    ReleaseTables();
    for (temp_table_t& t : TEMPDB.temp_tables) {
        if (t.table_db && t.table_db->close(t.table_db, 0) != 0) return -6401;
        t.table_db = nullptr;
    }
    TEMPDB.temp_tables.clear();
    if (lock_fd_ >= 0) close(lock_fd_);
    lock_fd_ = -1;
    if (TEMPDB.temp_env) {
        const int rc = TEMPDB.temp_env->close(TEMPDB.temp_env, 0);
        TEMPDB.temp_env = nullptr;
        if (rc != 0) return -6401;
    }
    return 0;
}

// Gives up the locks but leaves the records, so a result named by ResultName can be paged until
// GetNextTable takes its table again.
void temp_db_m::ReleaseTables() {
    if (lock_fd_ >= 0)
        for (int h : held_) set_lock(lock_fd_, h, F_UNLCK, false);
    held_.clear();
}

// Takes a table for this process to write: under the lock on slot 0 it picks a table, locks its
// slot, raises its generation and moves the turn on; then it opens and empties the table. The lock
// on the table stays until ReleaseTables.
std::string temp_db_m::GetNextTable() {
    const int n = TEMPDB.table_count;
    if (n <= 0 || lock_fd_ < 0) return TEMP_NO_TABLE;
    if (set_lock(lock_fd_, 0, F_WRLCK, true) != 0) return TEMP_NO_TABLE;
    std::uint64_t turn = read_slot(0);
    if (turn < 1 || turn > static_cast<std::uint64_t>(n)) turn = static_cast<std::uint64_t>(TEMPDB.next_table);
    // The first table in turn that no other job holds or reads; this
    // process's own earlier tables are its to take again.
    int chosen = 0;
    for (int k = 0; k < n && !chosen; ++k) {
        // Tries the tables in a circle from the turn: with n = 4 and turn = 3 the order is 3, 4,
        // 1, 2.
        const int i = static_cast<int>((turn - 1 + static_cast<std::uint64_t>(k)) % static_cast<std::uint64_t>(n)) + 1;
        if (holds(i) || set_lock(lock_fd_, i, F_WRLCK, false) == 0) chosen = i;
    }
    if (!chosen) {
        // All busy: wait for the table in turn, without keeping the others
        // from choosing meanwhile. The kernel refuses a wait that closes a
        // circle of jobs waiting for one another's tables.
        set_lock(lock_fd_, 0, F_UNLCK, false);
        chosen = static_cast<int>(turn);
        if (set_lock(lock_fd_, chosen, F_WRLCK, true) != 0) {
            DiagText(DiagStream::Out) << "Temp DB:no temporary table is free (" << std::strerror(errno) << ")" << std::endl;
            return TEMP_NO_TABLE;
        }
        // The generation and the turn are changed under the lock on slot 0, so it is taken again
        // before going on.
        if (set_lock(lock_fd_, 0, F_WRLCK, true) != 0) {
            set_lock(lock_fd_, chosen, F_UNLCK, false);
            return TEMP_NO_TABLE;
        }
    }
    // Noted before held_ changes: a table already held must not be listed twice, nor lose its lock
    // if a later step fails.
    const bool was_held = holds(chosen);
    const std::string name = "temp." + std::to_string(chosen);
    const int after = chosen == n ? 1 : chosen + 1;
    // The generation is raised before the old records are cleared, so an older result name stops
    // matching even if the clearing fails.
    const bool noted = write_slot(chosen, read_slot(chosen) + 1) && write_slot(0, static_cast<std::uint64_t>(after));
    set_lock(lock_fd_, 0, F_UNLCK, false);
    if (!was_held) held_.push_back(chosen);
    if (!noted || !find(name) || (TableSize(name) != 0 && ClearTemporaryTable(name) != 0)) {
        // Its generation was raised: what it held is not paged any more.
        if (!was_held) {
            set_lock(lock_fd_, chosen, F_UNLCK, false);
            held_.pop_back();
        }
        return TEMP_NO_TABLE;
    }
    TEMPDB.next_table = after;
    return name;
}

// Table 3 at generation 1700 gives "temp.3@1700". The name goes stale once the table is taken
// again; an unknown table name comes back unchanged.
std::string temp_db_m::ResultName(const std::string& table) {
    const int no = number_of(table);
    return no == 0 ? table : table + "@" + std::to_string(read_slot(no));
}

// Pages through a result; start counts from 0 and size receives the table's full record count. A
// name with a generation is refused with -6412 if the table has been taken again since; a bare
// table name skips that test and waits for the table's writer.
int temp_db_m::ReadResult(const std::string& result, unsigned start, unsigned count, std::vector<temp_record_t>& out,
                          unsigned& size) {
    size = 0;
    const std::size_t at = result.find('@');
    const std::string table = result.substr(0, at);
    const bool named = at != std::string::npos;
    std::uint64_t generation = 0;
    if (named) {
        const std::string g = result.substr(at + 1);
        if (g.empty() || g.size() > 20 || g.find_first_not_of("0123456789") != std::string::npos) return -6412;
        generation = std::stoull(g);
    }
    const int no = number_of(table);
    if (no == 0 || lock_fd_ < 0 || !find(table)) return -6412;
    // A table this process holds is not locked again: a read lock would replace its write lock,
    // and the unlock at the end would drop it altogether.
    const bool mine = holds(no);
    if (!mine && set_lock(lock_fd_, no, F_RDLCK, !named) != 0) {
        // Held for writing: a job has taken the table again, so the result
        // named is gone.
        if (named && (errno == EAGAIN || errno == EACCES)) {
            DiagText(DiagStream::Out) << "Temp DB:" << result << " is being replaced by a later result" << std::endl;
            return -6412;
        }
        return -6411;
    }
    int rc = 0;
    // Compared after the lock is had, so no other process can take the table between this test and
    // the reading.
    if (named && read_slot(no) != generation) {
        DiagText(DiagStream::Out) << "Temp DB:" << result << " has been replaced by a later result" << std::endl;
        rc = -6412;
    } else {
        const int n = TableSize(table);
        size = n < 0 ? 0 : static_cast<unsigned>(n);
        // With 25 records, start 20 and count 10, this reads 5 records from record number 21,
        // since record numbers start at 1. A start at or past the end gives no records and returns
        // 0.
        if (start < size && count > 0) {
            rc = temp_record_read(table, start + 1, true, std::min(count, size - start), out);
            // Berkeley DB's own codes have no text of the system's.
            if (rc != 0) rc = -6411;
        }
    }
    if (!mine) set_lock(lock_fd_, no, F_UNLCK, false);
    return rc;
}

int temp_db_m::refresh_size(temp_table_t& t) {
    // Records are only appended and the table only emptied whole, so the
    // last record number is the count.
    DBC* c = nullptr;
    if (int rc = t.table_db->cursor(t.table_db, nullptr, &c, 0)) return rc;
    db_recno_t recno = 0;
    DBT key = bdb::dbt_recno(recno), data = bdb::dbt_none();  // the key is wanted, not the record
    int rc = c->get(c, &key, &data, DB_LAST);
    // Closed whatever the get returned: an open cursor keeps its read lock, and a later put or
    // truncate on the table would wait for it.
    c->close(c);
    if (rc == DB_NOTFOUND) {
        t.table_size = 0;
        return 0;
    }
    if (rc == 0) t.table_size = recno;
    return rc;
}

// Appends one record in the layout parse_record reads. No slot is locked here; the write lock from
// GetNextTable keeps other processes' ReadResult out meanwhile.
int temp_db_m::temp_record_insert(const std::string& table, const temp_record_t& record) {
    temp_table_t t;
    if (GetTemporaryTable(table, t) != 0) return -6410;
    std::string buf;
    put_u32(buf, static_cast<std::uint32_t>(record.sections.size()));
    for (const temp_section_t& s : record.sections) {
        buf.append(s.name, kNameField);
        buf.append(s.dataType, kTypeField);
        // The smaller of the two keeps the append within value: a length of 10 with 4 bytes of
        // text stores 4.
        const std::uint32_t len = std::min<std::uint32_t>(s.length, static_cast<std::uint32_t>(s.value.size()));
        put_u32(buf, len);
        buf.append(s.value.data(), len);
    }
    db_recno_t recno = 0;
    DBT key = bdb::dbt_recno(recno), data = bdb::dbt(buf);
    if (t.table_db->put(t.table_db, nullptr, &key, &data, DB_APPEND) != 0) return -6410;
    // The local t is a copy, so the count is raised by name in the entry itself.
    TEMPDB.incTableSize(table);
    return 0;
}

// Reads up to count records from record number start, which counts from 1, upwards or downwards.
// They are added to out, which is not cleared first; a start outside the table is reported but
// returns 0.
int temp_db_m::temp_record_read(const std::string& table, const unsigned& start, const bool& forward,
                                const unsigned& count, std::vector<temp_record_t>& out) {
    temp_table_t t;
    if (GetTemporaryTable(table, t) != 0) {
        DiagText(DiagStream::Out) << "Temp DB:" << err_msg(-6411) << std::endl;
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
        // Ends the walk at either side: backward from 3 with count 5 reads 3, 2, 1 and stops when
        // recno reaches 0.
        if (recno == 0 || recno > have) break;
        db_recno_t key_no = recno;
        DBT key = bdb::dbt_recno(key_no), data = bdb::dbt_malloc();
        const int rc = t.table_db->get(t.table_db, nullptr, &key, &data, 0);
        if (rc == DB_NOTFOUND) return 0;
        if (rc != 0) return rc;
        temp_record_t rec;
        const bool ok = parse_record(static_cast<const unsigned char*>(data.data), data.size, rec);
        // Berkeley DB allocated this buffer for the caller to free; parse_record has copied what
        // it needs, so it goes before the result is tested.
        free(data.data);
        if (!ok) return -6411;
        out.push_back(std::move(rec));
        recno = forward ? recno + 1 : recno - 1;
    }
    return 0;
}

int temp_db_m::TableSize(const std::string& table) {
    temp_table_t* t = find(table);
    if (!t) return -6412;
    // Counted afresh from the database, because other processes' appends do not reach this
    // process's table_size.
    refresh_size(*t);
    return static_cast<int>(std::min<unsigned>(t->table_size, INT_MAX));
}

// The copy shares the open database handle, but its table_size does not follow later changes; an
// unknown table resets out to a default entry.
int temp_db_m::GetTemporaryTable(const std::string& table, temp_table_t& out) {
    const temp_table_t* t = find(table);
    out = t ? *t : temp_table_t();
    return t ? 0 : -6412;
}

int temp_db_m::ClearTemporaryTable(const std::string& table) {
    temp_table_t t;
    if (GetTemporaryTable(table, t) != 0) return -6412;
    u_int32_t removed = 0;
    if (int rc = t.table_db->truncate(t.table_db, nullptr, &removed, 0)) return rc;
    TEMPDB.initTableSize(table);
    return 0;
}

// Negative codes are looked up in QuarvelError, positive ones are taken as errno values.
std::string temp_db_m::err_msg(int code) {
    if (code == 0) return "Successful return: 0";
    if (code < 0) return QuarvelError::GetErrorMsg(code);
    return std::strerror(code);
}

// realpath resolves links and fails for a path that does not exist, so the directory must be there
// before open_tables runs.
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

// True only for a directory that can be opened; for a plain file of that name it is false, and the
// mkdir in InitTemporaryDB then fails.
bool temp_db_m::check_db_exist(const std::string& dir) {
    std::string abs;
    if (absolute_path(dir, abs) != 0) return false;
    DIR* d = opendir(abs.c_str());
    if (!d) return false;
    closedir(d);
    return true;
}

// A working directory whose path does not fit in 1024 bytes with its ending zero gives -6420.
int temp_db_m::get_cwd(std::string& out) {
    char buf[1024];
    if (!getcwd(buf, sizeof buf)) return -6420;
    out = buf;
    return 0;
}
