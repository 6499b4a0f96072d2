// Claims of set keys for evaluation (WORK_TABLE), so that two processes do
// not evaluate the same query at once.
//
// A state-1 claim has its owner recorded beside it, under "\0owner\0" + the
// set key: i32 pid, i64 claim time in Unix seconds (12 bytes). A claim whose
// owner is gone, or that is older than the engine's whole wait, was left by a
// process that died while evaluating: the next Set_start takes it over
// instead of reporting it busy for ever. A state-2 mark (out of memory) has
// no owner and is never taken over.
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "set_lock.h"
#include "stores/set_m.h"
#include "store_common.h"

using bdb::MallocDbt;
using stores::SetFileLock;

namespace {

constexpr std::size_t kOwnerSize = 12;

std::string owner_key(const std::string& setKey) { return std::string("\0owner\0", 7) + setKey; }

std::int64_t now_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

int put_owner(DB* work, const std::string& setKey) {
    unsigned char rec[kOwnerSize];
    const std::uint64_t when = static_cast<std::uint64_t>(now_seconds());
    stores::put_le32(rec, static_cast<std::uint32_t>(getpid()));
    stores::put_le32(rec + 4, static_cast<std::uint32_t>(when));
    stores::put_le32(rec + 8, static_cast<std::uint32_t>(when >> 32));
    const std::string k = owner_key(setKey);
    DBT key = bdb::dbt(k);
    DBT data = bdb::dbt(rec, sizeof rec);
    return work->put(work, nullptr, &key, &data, 0);
}

int delete_owner(DB* work, const std::string& setKey) {
    const std::string k = owner_key(setKey);
    DBT key = bdb::dbt(k);
    const int rc = work->del(work, nullptr, &key, 0);
    return rc == DB_NOTFOUND ? 0 : rc;
}

// Whether the claim's owner can no longer finish it: the process is gone, or
// the claim is older than the engine waits (or dated in the future by more,
// after a clock change). A claim without an owner record cannot be checked
// and counts as left behind.
bool claim_abandoned(DB* work, const std::string& setKey) {
    const std::string k = owner_key(setKey);
    DBT key = bdb::dbt(k);
    MallocDbt rec;
    if (work->get(work, nullptr, &key, &rec.d, 0) != 0 || rec.size() != kOwnerSize) return true;
    const pid_t pid = static_cast<pid_t>(static_cast<std::int32_t>(stores::le32(rec.bytes())));
    const std::int64_t when = static_cast<std::int64_t>(std::uint64_t(stores::le32(rec.bytes() + 4)) |
                                                        std::uint64_t(stores::le32(rec.bytes() + 8)) << 32);
    if (pid <= 0) return true;
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    const std::int64_t age = now_seconds() - when;
    return age >= SET_CLAIM_EXPIRY_SECONDS || age <= -SET_CLAIM_EXPIRY_SECONDS;
}

}  // namespace

int set_m::Set_start(const std::string& setKey, int& state) {
    SetFileLock lock(lock_file(), true);
    if (!lock.held()) return -8110;
    auto fail = [&] { return lock.release(-8113, -8111); };
    DB* work = SETDB.WORK_DB;
    if (work == nullptr) return fail();

    DBT key = bdb::dbt(setKey);
    MallocDbt rec;
    const int rc = work->get(work, nullptr, &key, &rec.d, 0);
    if (rc == DB_NOTFOUND) {
        unsigned char one[4];
        stores::put_le32(one, SET_STATE_EVALUATING);
        DBT data = bdb::dbt(one, sizeof one);
        if (work->put(work, nullptr, &key, &data, DB_NOOVERWRITE) || put_owner(work, setKey)) return fail();
        state = SET_STATE_FREE;
        return lock.release(0, -8111);
    }
    if (rc != 0 || rec.size() != 4) return fail();
    state = static_cast<int>(static_cast<std::int32_t>(stores::le32(rec.bytes())));
    if (state == SET_STATE_EVALUATING && claim_abandoned(work, setKey)) {
        if (put_owner(work, setKey)) return fail();
        state = SET_STATE_FREE;
    }
    return lock.release(0, -8111);
}

int set_m::Set_finish(const std::string& setKey, const int& state) {
    SetFileLock lock(lock_file(), true);
    if (!lock.held()) return -8110;
    auto fail = [&] { return lock.release(-8113, -8111); };
    DB* work = SETDB.WORK_DB;
    if (work == nullptr) return fail();

    DBT key = bdb::dbt(setKey);
    MallocDbt rec;
    if (work->get(work, nullptr, &key, &rec.d, 0)) return fail();
    if (state != SET_STATE_FREE) {
        unsigned char b[4];
        stores::put_le32(b, static_cast<std::uint32_t>(state));
        DBT data = bdb::dbt_partial(b, sizeof b, 0, sizeof b);
        if (work->put(work, nullptr, &key, &data, 0)) return fail();
    } else if (work->del(work, nullptr, &key, 0)) {
        return fail();
    }
    if (state != SET_STATE_EVALUATING && delete_owner(work, setKey)) return fail();
    return lock.release(0, -8111);
}
