// The volume's environment status file "__db.stat", the Berkeley DB limits
// file "DB_CONFIG", recovery of a closed environment, and the gate and
// attach lock through which the processes of one volume agree.
//
// "__db.stat" (8 bytes, as env_stat_t lies in memory): int32 LE count of
// opens not yet closed, readers' left out (qsm/reading_process.h); byte 4 log mode (1 logging, 0 concurrent store);
// bytes 5-7 zero. It is never seen half written: a write goes to a file of
// its own ("qsm.stat.<pid>") that is then renamed over it. Removing or
// recovering an environment deletes every "__db" file of the directory, the
// status file too, so the opener that rebuilds an environment first keeps a
// copy under "qsm.stat.keep" and removes the copy once "__db.stat" is
// written again; a reader that finds no "__db.stat" reads the copy. A
// process killed at any point thus leaves a status file to read.
//
// "qsm.attach.lock" in the database directory: byte 0 is held with a shared
// fcntl lock by every process that has the environment open, for as long as
// it is open; byte 1 is the gate, held with an exclusive lock around every
// open, close, creation, removal and recovery. A process holding the gate
// that also gets byte 0 exclusively (non-waiting) knows that no process is
// attached, so a count left by a process that died is recognised as stale
// and the environment can be recreated or recovered safely. fcntl locks
// vanish when any descriptor of the file is closed in the process, so each
// process opens the file once per volume and keeps it open for its lifetime.
// A thread holds at most one gate at a time: the process mutex under it is
// not recursive, so a second enter on the same thread is refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>

#include "qsm/qsm.h"
#include "qsm/reading_process.h"
#include "qsm/store_flush.h"
#include "qsm/volume_gate.h"
#include "qsm_internal.h"
#include "share/file_util.h"

namespace qsm_internal {
namespace {

struct Volume {
    int fd = -1;
    int local_opens = 0;  // environments of this process open on the volume
    pid_t pid = 0;
};

// Never destroyed: a volume may still be closed from another object's static
// destructor at exit, after function-local statics would have gone.
std::mutex& volumes_mutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}
std::map<std::string, Volume>& volumes() {
    static auto* v = new std::map<std::string, Volume>;
    return *v;
}

// One byte of the attach lock file; a wait cut short by a signal is taken up
// again.
int set_lock(int fd, short type, off_t start, int cmd) {
    int rc;
    do {
        rc = quarvel_lock_reg(fd, cmd, type, start, SEEK_SET, 1);
    } while (rc == -1 && errno == EINTR);
    return rc;
}

// Whether this thread holds a gate.
thread_local bool t_in_gate = false;

Volume& volume_of(const std::string& dir) {
    Volume& v = volumes()[dir];
    if (v.pid != ::getpid()) {
        // A child after fork(): it inherited the descriptor but none of the
        // parent's locks and none of its open environments.
        v.local_opens = 0;
        v.pid = ::getpid();
    }
    return v;
}

}  // namespace

bool Gate::enter(const std::string& absdir) {
    leave();
    if (t_in_gate) return false;
    lk_ = std::unique_lock<std::mutex>(volumes_mutex());
    Volume& v = volume_of(absdir);
    if (v.fd < 0) {
        std::string path = absdir + "/" + QSM_ATTACH_LOCK_FILE;
        v.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (v.fd < 0) {
            lk_.unlock();
            return false;
        }
    }
    if (set_lock(v.fd, F_WRLCK, 1, F_SETLKW) != 0) {
        lk_.unlock();
        return false;
    }
    dir_ = absdir;
    fd_ = v.fd;
    held_ = true;
    t_in_gate = true;
    return true;
}

void Gate::leave() {
    if (held_) {
        set_lock(fd_, F_UNLCK, 1, F_SETLK);
        held_ = false;
        t_in_gate = false;
    }
    if (lk_.owns_lock()) lk_.unlock();
}

bool Gate::anyone_attached() {
    Volume& v = volume_of(dir_);
    if (v.local_opens > 0) return true;
    if (set_lock(fd_, F_WRLCK, 0, F_SETLK) != 0) return true;  // a shared holder exists
    set_lock(fd_, F_UNLCK, 0, F_SETLK);
    return false;
}

bool Gate::attach() {
    Volume& v = volume_of(dir_);
    if (v.local_opens == 0 && set_lock(fd_, F_RDLCK, 0, F_SETLK) != 0) return false;
    ++v.local_opens;
    return true;
}

void Gate::detach() {
    Volume& v = volume_of(dir_);
    if (v.local_opens > 0 && --v.local_opens == 0) set_lock(fd_, F_UNLCK, 0, F_SETLK);
}

}  // namespace qsm_internal

qsm_m::qsm_m() {
    QDBH.DBDir[sizeof QDBH.DBDir - 1] = '\0';
    QDBH.logging = true;
}

qsm_m::~qsm_m() {}

std::uint32_t qsm_m::store_open_flags() const { return QDBH.logging ? (DB_CREATE | DB_AUTO_COMMIT) : DB_CREATE; }

namespace {
bool g_flushes_deferred = false;
}  // namespace

void qsm_defer_store_flushes(bool on) { g_flushes_deferred = on; }

namespace {
bool g_only_reads = false;
}  // namespace

void qsm_opens_only_to_read(bool on) { g_only_reads = on; }

bool qsm_opens_only_to_read() { return g_only_reads; }

bool qsm_store_flushes_deferred() { return g_flushes_deferred; }

std::uint32_t qsm_internal::store_close_flags(bool logging) { return logging && g_flushes_deferred ? DB_NOSYNC : 0; }

int qsm_internal::close_file_stores(std::initializer_list<DB*> others, DB* last, std::uint32_t flags) {
    int first = 0;
    auto close = [&first](DB* d, std::uint32_t f) {
        if (d == nullptr) return;
        const int rc = d->close(d, f);
        if (first == 0) first = rc;
    };
    for (DB* d : others) close(d, last != nullptr ? DB_NOSYNC : flags);
    close(last, flags);
    return first;
}

namespace {

// Writes the record to a file of this process and renames it to `path`.
bool write_stat(const std::string& dir, const std::string& path, const env_stat_t& st) {
    unsigned char img[8] = {0};
    qsm_internal::put_u32(img, static_cast<std::uint32_t>(st.num_of_process));
    img[4] = st.log_mode ? 1 : 0;
    const std::string tmp = dir + "/qsm.stat." + std::to_string(::getpid());
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(img, 1, sizeof img, f) == sizeof img;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

std::string stat_path(const std::string& abs) { return abs + "/" + QSM_ENV_STAT_FILE; }
std::string kept_path(const std::string& abs) { return abs + "/" + QSM_ENV_STAT_KEEP; }

}  // namespace

int qsm_m::create_env_stat_file(const std::string& dir, const bool& log_mode) {
    std::string abs;
    int rc = absolute_path(dir, abs, true);
    if (rc != 0) return rc;
    return write_stat(abs, stat_path(abs), env_stat_t(0, log_mode)) ? 0 : -4015;
}

int qsm_m::read_env_stat_file(const std::string& dir, env_stat_t& stat) {
    std::string abs;
    int rc = absolute_path(dir, abs, true);
    if (rc != 0) return rc;
    FILE* f = std::fopen(stat_path(abs).c_str(), "rb");
    // Missing while an environment was being rebuilt: the kept copy.
    if (f == nullptr && errno == ENOENT) f = std::fopen(kept_path(abs).c_str(), "rb");
    if (f == nullptr) return -4016;
    unsigned char img[8] = {0};
    std::size_t got = std::fread(img, 1, sizeof img, f);
    std::fclose(f);
    // Fields a short file does not cover keep their values.
    if (got >= 4) {
        stat.num_of_process = static_cast<std::int32_t>(qsm_internal::get_u32(img));
    }
    if (got >= 5) stat.log_mode = img[4] != 0;
    return 0;
}

int qsm_m::update_env_stat_file(const std::string& dir, const env_stat_t& stat) {
    std::string abs;
    int rc = absolute_path(dir, abs, true);
    if (rc != 0) return rc;
    return write_stat(abs, stat_path(abs), stat) ? 0 : -4017;
}

int qsm_m::destroy_env_stat_file(const std::string& dir) {
    std::string abs;
    int rc = absolute_path(dir, abs, true);
    if (rc != 0) return rc;
    return std::remove(stat_path(abs).c_str()) == 0 ? 0 : -4016;
}

int qsm_m::with_volume_gate(const std::string& dir, const std::function<void(bool attached)>& work) {
    std::string abs;
    int rc = absolute_path(dir, abs, true);
    if (rc != 0) return rc;
    qsm_volume_gate gate;
    bool attached = false;
    rc = gate.enter(abs, attached);
    if (rc != 0) return rc;
    work(attached);
    return 0;
}

int qsm_m::volume_in_use(const std::string& dir, bool& in_use) {
    std::string abs;
    int rc = absolute_path(dir, abs, true);
    if (rc != 0) return rc;
    // Every opener makes the lock file before it attaches.
    if (!isFileExist(abs + "/" + QSM_ATTACH_LOCK_FILE)) {
        in_use = false;
        return 0;
    }
    qsm_volume_gate gate;
    rc = gate.enter(abs, in_use);
    return rc;
}

qsm_volume_gate::qsm_volume_gate() : gate_(std::make_unique<qsm_internal::Gate>()) {}

qsm_volume_gate::~qsm_volume_gate() = default;

int qsm_volume_gate::enter(const std::string& dir, bool& in_use) {
    gate_->leave();
    std::string abs;
    qsm_m q;
    int rc = q.absolute_path(dir, abs, true);
    if (rc != 0) return rc;
    if (!gate_->enter(abs)) return -4003;
    in_use = gate_->anyone_attached();
    return 0;
}

void qsm_volume_gate::leave() { gate_->leave(); }

bool qsm_volume_gate::held() const { return gate_->held(); }

bool qsm_internal::keep_env_stat(const std::string& abs, const env_stat_t& st) {
    return write_stat(abs, kept_path(abs), st);
}

void qsm_internal::drop_kept_env_stat(const std::string& abs) { std::remove(kept_path(abs).c_str()); }

int qsm_m::create_db_config_file(const std::string& dir) {
    static const char text[] =
        "set_lk_max_locks 500000\n"
        "set_lk_max_lockers 100000\n"
        "set_lk_max_objects 50000\n"
        "set_lg_regionmax 600000\n"
        "set_lg_bsize 3276800\n"
        "set_tx_max 500000\n";
    FILE* f = std::fopen((dir + "/" + QSM_DB_CONFIG_FILE).c_str(), "wb");
    if (f == nullptr) return 0;  // Berkeley DB then runs with its default limits
    std::fwrite(text, 1, sizeof text - 1, f);
    std::fclose(f);
    return 0;
}

bool qsm_internal::recover_env(const std::string& abs) {
    DB_ENV* env = nullptr;
    if (db_env_create(&env, 0) != 0) return false;
    std::string data = abs + "/" + QSM_DATA_DIR, log = abs + "/" + QSM_LOG_DIR;
    if (env->set_data_dir(env, data.c_str()) != 0 || env->set_lg_dir(env, log.c_str()) != 0 ||
        env->open(env, abs.c_str(), DB_CREATE | DB_INIT_LOCK | DB_INIT_LOG | DB_INIT_MPOOL | DB_INIT_TXN | DB_RECOVER,
                  0) != 0) {
        env->close(env, 0);
        return false;
    }
    return env->close(env, 0) == 0;
}

int qsm_m::init_subsystem(const std::string& dir) {
    std::string abs;
    int rc = absolute_path(dir, abs, true);
    if (rc != 0) return rc;
    qsm_internal::Gate gate;
    if (!gate.enter(abs)) return -4019;
    // Recovery under a live process would corrupt its environment.
    if (gate.anyone_attached()) return -4019;
    // The recovery deletes "__db.stat": a kill before it is written again
    // leaves the copy, with the state before this call.
    env_stat_t before(0, true);
    const bool kept = read_env_stat_file(abs, before) == 0 && qsm_internal::keep_env_stat(abs, before);
    if (!qsm_internal::recover_env(abs)) {
        if (kept && !isFileExist(abs + "/" + QSM_ENV_STAT_FILE)) update_env_stat_file(abs, before);
        qsm_internal::drop_kept_env_stat(abs);
        return -4019;
    }
    rc = create_env_stat_file(abs, true);
    if (rc == 0) qsm_internal::drop_kept_env_stat(abs);
    return rc;
}
