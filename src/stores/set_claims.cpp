// Claims of set keys for evaluation (WORK_TABLE), so that two processes do
// not evaluate the same query at once.
//
// A state-1 claim has its owner recorded beside it, under "\0owner\0" + the
// set key: i32 pid, u64 the process's start time (clock ticks after boot,
// /proc/<pid>/stat), u64 the boot it ran in (the first 16 hex digits of
// the kernel's boot id, 0 when unknown); 20 bytes, little-endian. A claim
// is held while its owner lives, however long it evaluates; a claim whose
// owner is gone (no such process, a zombie, or the pid now names another
// process or the claim is from an earlier boot) was left by a process that
// died while evaluating, and the next Set_start takes it over instead of
// reporting it busy for ever: at once when the owner is gone, within 20 ms
// when it ended unreaped or its pid names another process (a process
// trusts its own reading of an owner that briefly). A state-2 mark (out of
// memory) has no owner and is never taken over.
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "set_lock.h"
#include "set_wake.h"
#include "share/file_util.h"
#include "stores/set_m.h"
#include "store_common.h"

using stores::SetFileLock;

namespace {

constexpr std::size_t kOwnerSize = 20;

std::string owner_key(const std::string& setKey) { return std::string("\0owner\0", 7) + setKey; }

struct ProcessIdentity {
    bool known = false;   // /proc/<pid>/stat could be read
    bool ended = false;   // a zombie: it can finish nothing
    std::uint64_t start = 0;
};

// State and start time from /proc/<pid>/stat: the fields after the command
// name, which may itself hold blanks and parentheses, so the text after
// its last ')' is read. A busy claim is checked under the store's exclusive
// lock, so the file is read into a buffer on the stack, with no stream or
// allocation; the line is far shorter than the buffer (the command name has
// at most 64 bytes), and a line cut short reads as unknown.
ProcessIdentity identity_of(pid_t pid) {
    ProcessIdentity id;
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    char line[1024];
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return id;
    ssize_t size = 0;
    while (size < static_cast<ssize_t>(sizeof line)) {
        const ssize_t got = ::read(fd, line + size, sizeof line - static_cast<std::size_t>(size));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        size += got;
    }
    ::close(fd);
    if (size <= 0 || size == static_cast<ssize_t>(sizeof line)) return id;
    const std::string_view text(line, static_cast<std::size_t>(size));
    const std::size_t close = text.rfind(')');
    if (close == std::string_view::npos) return id;
    std::size_t at = close + 1;
    // state is field 3 and starttime field 22: the 1st and 20th after ')'
    for (int field = 1; field <= 20; ++field) {
        while (at < text.size() && text[at] == ' ') ++at;
        std::size_t endOf = text.find_first_of(" \n", at);
        if (endOf == std::string_view::npos) endOf = text.size();
        const std::string_view value = text.substr(at, endOf - at);
        if (value.empty()) return id;
        if (field == 1) id.ended = value == "Z" || value == "X" || value == "x";
        if (field == 20) {
            id.start = 0;
            for (char c : value) {
                if (c < '0' || c > '9') return id;
                id.start = id.start * 10 + static_cast<std::uint64_t>(c - '0');
            }
            id.known = true;
        }
        if (endOf >= text.size() || text[endOf] == '\n') return id;
        at = endOf;
    }
    return id;
}

// The kernel's boot id as a tag, 0 when unknown.
std::uint64_t read_boot_tag() {
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string text;
    std::getline(in, text);
    std::uint64_t tag = 0;
    int digits = 0;
    for (char c : text) {
        int v = -1;
        if (c >= '0' && c <= '9') v = c - '0';
        if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        if (v < 0) continue;
        tag = tag << 4 | static_cast<std::uint64_t>(v);
        if (++digits == 16) break;
    }
    return tag;
}

// The boot this process runs in cannot change while it lives: it is read
// once (again while it could not be read), not at every claim.
std::uint64_t boot_tag() {
    thread_local std::uint64_t tag = 0;
    if (tag == 0) tag = read_boot_tag();
    return tag;
}

// This process's own start time and boot: they cannot change while it
// lives, so they are read once per process (again in a forked child, whose
// pid differs) instead of from /proc at every claim. A read that failed is
// tried again the next time, as it was before.
struct OwnIdentity {
    pid_t pid = 0;
    std::uint64_t start = 0;  // 0: not read yet or unreadable
    std::uint64_t boot = 0;
};

const OwnIdentity& own_identity() {
    thread_local OwnIdentity own;  // per thread: no lock between the request threads
    const pid_t self = OwnProcessId();
    if (own.pid != self) own = OwnIdentity{self, 0, 0};
    if (own.start == 0) own.start = identity_of(self).start;
    if (own.boot == 0) own.boot = boot_tag();
    return own;
}

// This process as a claim's owner, made before the store's lock is taken.
struct OwnerRecord {
    unsigned char bytes[kOwnerSize];
    OwnerRecord() {
        const OwnIdentity& own = own_identity();
        stores::put_le32(bytes, static_cast<std::uint32_t>(own.pid));
        stores::put_le64(bytes + 4, own.start);
        stores::put_le64(bytes + 12, own.boot);
    }
};

int put_owner(DB* work, const std::string& ownerKey, const OwnerRecord& owner) {
    DBT key = bdb::dbt(ownerKey);
    DBT data = bdb::dbt(owner.bytes, sizeof owner.bytes);
    return work->put(work, nullptr, &key, &data, 0);
}

int delete_owner(DB* work, const std::string& ownerKey) {
    DBT key = bdb::dbt(ownerKey);
    const int rc = work->del(work, nullptr, &key, 0);
    return rc == DB_NOTFOUND ? 0 : rc;
}

// Owners this process found running, with the start time their claims
// record. A process waiting for an equal query asks about the same few
// owners (the other workers) again and again, each time under the store's
// exclusive lock; for kOwnerSeenFor after a reading of /proc found the owner
// running, that reading stands. A process that is gone and reaped is still
// seen at once (kill), one that ended unreaped or whose pid was taken again
// at most kOwnerSeenFor later: its claim is only reported busy a little
// longer, never taken over early.
constexpr auto kOwnerSeenFor = std::chrono::milliseconds(20);
constexpr std::size_t kOwnersSeen = 16;

struct SeenOwner {
    pid_t pid = 0;
    std::uint64_t start = 0;
    std::chrono::steady_clock::time_point at{};
};

struct SeenOwners {
    SeenOwner owners[kOwnersSeen];
    std::size_t next = 0;  // the entry replaced next
};

SeenOwners& seen_owners() {
    thread_local SeenOwners seen;  // per thread, as the rest of a process's claim state
    return seen;
}

bool seen_running(pid_t pid, std::uint64_t start) {
    const auto now = std::chrono::steady_clock::now();
    for (const SeenOwner& o : seen_owners().owners)
        if (o.pid == pid && o.start == start && now - o.at < kOwnerSeenFor) return true;
    return false;
}

void remember_running(pid_t pid, std::uint64_t start) {
    SeenOwners& seen = seen_owners();
    const auto now = std::chrono::steady_clock::now();
    for (SeenOwner& o : seen.owners)
        if (o.pid == pid && o.start == start) {
            o.at = now;
            return;
        }
    seen.owners[seen.next] = SeenOwner{pid, start, now};
    seen.next = (seen.next + 1) % kOwnersSeen;
}

// Whether the claim's owner can no longer finish it. A claim without an
// owner record (or with one of another size, from an older release) cannot
// be checked and counts as left behind. A process whose identity cannot be
// read but that exists counts as the owner: taking over a live claim would
// let two processes evaluate one key.
bool claim_abandoned(DB* work, const std::string& ownerKey) {
    DBT key = bdb::dbt(ownerKey);
    unsigned char rec[kOwnerSize];
    DBT data = bdb::dbt_user(rec, sizeof rec);
    if (work->get(work, nullptr, &key, &data, 0) != 0 || data.size != kOwnerSize) return true;
    const pid_t pid = static_cast<pid_t>(static_cast<std::int32_t>(stores::le32(rec)));
    const std::uint64_t start = stores::le64(rec + 4);
    const std::uint64_t boot = stores::le64(rec + 12);
    if (pid <= 0) return true;
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    const std::uint64_t nowBoot = boot_tag();
    if (boot != 0 && nowBoot != 0 && boot != nowBoot) return true;
    if (start != 0 && seen_running(pid, start)) return false;
    const ProcessIdentity id = identity_of(pid);
    if (!id.known) return false;
    const bool gone = id.ended || (start != 0 && id.start != start);
    if (!gone && start != 0) remember_running(pid, start);
    return gone;
}

}  // namespace

int set_m::Set_start(const std::string& setKey, int& state) {
    m_waitSlot = -1;
    m_foundKey.clear();
    // What is written is made before the lock: every other operation of the
    // store waits while it is held.
    const std::string ownerKey = owner_key(setKey);
    const OwnerRecord owner;
    SetFileLock lock(lock_file(), true);
    if (!lock.held()) return -8110;
    auto fail = [&] { return lock.release(-8113, -8111); };
    DB* work = SETDB.WORK_DB;
    if (work == nullptr) return fail();

    // A key nobody claims is the usual case: the put that claims it tells
    // whether a claim is there already, and only then is that one read.
    DBT key = bdb::dbt(setKey);
    unsigned char one[4];
    stores::put_le32(one, SET_STATE_EVALUATING);
    DBT data = bdb::dbt(one, sizeof one);
    const int put = work->put(work, nullptr, &key, &data, DB_NOOVERWRITE);
    if (put == 0) {
        if (put_owner(work, ownerKey, owner)) return fail();
        state = SET_STATE_FREE;
        return lock.release(0, -8111);
    }
    if (put != DB_KEYEXIST) return fail();
    unsigned char rec[4];
    DBT stored = bdb::dbt_user(rec, sizeof rec);
    if (work->get(work, nullptr, &key, &stored, 0) || stored.size != sizeof rec) return fail();
    state = static_cast<int>(static_cast<std::int32_t>(stores::le32(rec)));
    if (state == SET_STATE_EVALUATING && claim_abandoned(work, ownerKey)) {
        if (put_owner(work, ownerKey, owner)) return fail();
        state = SET_STATE_FREE;
    }
    if (state == SET_STATE_EVALUATING) {
        // Read under the lock: news of the holder after this is seen by the
        // wait that follows.
        m_waitSlot = stores::ClaimWake::slot(setKey);
        m_waitSeen = m_wake->generation(static_cast<std::uint32_t>(m_waitSlot));
    }
    return lock.release(0, -8111);
}

void set_m::wait_claim(std::chrono::nanoseconds most) {
    const long slot = m_waitSlot;
    m_waitSlot = -1;
    if (slot < 0) {  // no busy claim was seen: a plain pause
        if (most > std::chrono::nanoseconds::zero()) std::this_thread::sleep_for(most);
        return;
    }
    m_wake->wait(static_cast<std::uint32_t>(slot), m_waitSeen, most);
}

void set_m::wake_waiters(const std::string& setKey) { m_wake->wake(stores::ClaimWake::slot(setKey)); }

int set_m::Set_finish(const std::string& setKey, const int& state) {
    const std::string ownerKey = owner_key(setKey);
    SetFileLock lock(lock_file(), true);
    if (!lock.held()) return -8110;
    auto fail = [&] { return lock.release(-8113, -8111); };
    DB* work = SETDB.WORK_DB;
    if (work == nullptr) return fail();

    // Releasing a claim that is not there fails: the delete says so itself
    // (DB_NOTFOUND), so only a recorded state reads the claim first.
    DBT key = bdb::dbt(setKey);
    if (state != SET_STATE_FREE) {
        DBT none = bdb::dbt_none();
        if (work->get(work, nullptr, &key, &none, 0)) return fail();
        unsigned char b[4];
        stores::put_le32(b, static_cast<std::uint32_t>(state));
        DBT data = bdb::dbt_partial(b, sizeof b, 0, sizeof b);
        if (work->put(work, nullptr, &key, &data, 0)) return fail();
    } else if (work->del(work, nullptr, &key, 0)) {
        return fail();
    }
    if (state != SET_STATE_EVALUATING && delete_owner(work, ownerKey)) return fail();
    // A claim released after its set was found, or ended in a failure, has
    // news for its waiters; one released before its set is stored has none
    // yet (Set_insert brings it).
    const bool news = state != SET_STATE_FREE || m_foundKey == setKey;
    m_foundKey.clear();
    const int rc = lock.release(0, -8111);
    if (news) wake_waiters(setKey);
    return rc;
}
