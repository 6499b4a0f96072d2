// Private helpers of the storage manager's sources: Berkeley DB descriptors,
// little-endian byte images, the catalog's element codecs, the volume's
// open/close gate and attach lock, and name checks.
//
// Nothing here is part of the library's interface. The codecs and byte
// images are plain values owned by their callers; descriptors from dbt_out()
// point into Berkeley DB's own memory until the next call on the handle. The
// gate (below) is the one piece shared between threads and processes.
#pragma once

#include <db.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "qsm/env_stat_t.h"
#include "qsm/qsm_define.h"
#include "qsm/section_type.h"

namespace qsm_internal {

// A descriptor over caller memory (key or data) with no flags.
inline DBT dbt(const void* data, std::size_t size) {
    DBT d;
    std::memset(&d, 0, sizeof d);
    d.data = const_cast<void*>(data);
    d.size = static_cast<u_int32_t>(size);
    return d;
}
inline DBT dbt(const std::string& s) { return dbt(s.data(), s.size()); }
// An empty descriptor that Berkeley DB fills with memory of its own
// (valid until the next call on the handle).
inline DBT dbt_out() {
    DBT d;
    std::memset(&d, 0, sizeof d);
    return d;
}
// A descriptor that Berkeley DB fills into `buf` (at most `cap` bytes).
inline DBT dbt_user(void* buf, std::size_t cap) {
    DBT d;
    std::memset(&d, 0, sizeof d);
    d.data = buf;
    d.ulen = static_cast<u_int32_t>(cap);
    d.flags = DB_DBT_USERMEM;
    return d;
}

// The little-endian 32-bit value in the four bytes at `p`, and its store.
inline std::uint32_t get_u32(const void* p) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}
inline void put_u32(void* p, std::uint32_t v) {
    unsigned char* b = static_cast<unsigned char*>(p);
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

// The bytes a basic section takes in a document's fixed record: its width
// when static, else the 4-byte number of its variable record.
inline int fixed_width(const Basic_Section& b) { return b._static_section ? (b._size > 0 ? b._size : 0) : 4; }

// Little-endian image writer.
class ByteWriter {
public:
    std::string buf;
    void u8(unsigned v) { buf.push_back(static_cast<char>(v & 0xFF)); }
    void u16(std::uint16_t v) { u8(v); u8(v >> 8); }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) u8((v >> (8 * i)) & 0xFF);
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) u8(static_cast<unsigned>((v >> (8 * i)) & 0xFF));
    }
    void bytes(const void* p, std::size_t n) { buf.append(static_cast<const char*>(p), n); }
    // A text field of `width` bytes: the text's bytes cut at width - 1 (or at
    // width when `fill_whole`), then zero bytes.
    void text(const char* s, std::size_t len, std::size_t width, bool fill_whole = false) {
        std::size_t cap = fill_whole ? width : width - 1;
        std::size_t n = len < cap ? len : cap;
        buf.append(s, n);
        buf.append(width - n, '\0');
    }
    void text(const std::string& s, std::size_t width, bool fill_whole = false) {
        text(s.data(), s.size(), width, fill_whole);
    }
    void field(const char* s, std::size_t width) { text(s, ::strnlen(s, width), width); }
};

// Little-endian image reader; every read checks the bytes left, and a short
// image makes `ok` false and yields zeros.
class ByteReader {
public:
    ByteReader(const void* p, std::size_t n) : p_(static_cast<const unsigned char*>(p)), n_(n) {}
    bool ok = true;
    std::size_t left() const { return n_ - pos_; }
    bool need(std::size_t n) {
        if (!ok || left() < n) ok = false;
        return ok;
    }
    unsigned u8() { return need(1) ? p_[pos_++] : 0; }
    std::uint32_t u32() {
        if (!need(4)) return 0;
        const std::uint32_t v = get_u32(p_ + pos_);
        pos_ += 4;
        return v;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::uint64_t u64() {
        const std::uint64_t lo = u32();
        return lo | (static_cast<std::uint64_t>(u32()) << 32);
    }
    std::uint16_t u16() {
        if (!need(2)) return 0;
        std::uint16_t v = static_cast<std::uint16_t>(p_[pos_] | (p_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    // A text field of `width` bytes, up to its first NUL.
    std::string text(std::size_t width) {
        if (!need(width)) return std::string();
        const char* s = reinterpret_cast<const char*>(p_ + pos_);
        std::string t(s, ::strnlen(s, width));
        pos_ += width;
        return t;
    }
    bool copy(void* dst, std::size_t n) {
        if (!need(n)) return false;
        std::memcpy(dst, p_ + pos_, n);
        pos_ += n;
        return true;
    }
    // A count that announces `elem_min` bytes per element must fit the rest.
    bool count(std::int32_t n, std::size_t elem_min) {
        if (n < 0 || (elem_min > 0 && static_cast<std::size_t>(n) > left() / elem_min)) ok = false;
        return ok;
    }

private:
    const unsigned char* p_;
    std::size_t n_;
    std::size_t pos_ = 0;
};

// The counted lists of a schema (int32 count, then the elements; layouts in
// qsm_codec.cpp), shared by the catalog records and the table's schema copy.
// Readers append to `out` and return false on a short or damaged image.
void put_list(ByteWriter& w, const std::vector<Basic_Section>& items);
void put_list(ByteWriter& w, const std::vector<Virtual_Section>& items);
void put_list(ByteWriter& w, const std::vector<Union_Section>& items);
void put_list(ByteWriter& w, const std::vector<std::string>& names);
void put_list(ByteWriter& w, const std::set<std::string>& names);
bool get_list(ByteReader& r, std::vector<Basic_Section>& out);
bool get_list(ByteReader& r, std::vector<Virtual_Section>& out);
bool get_list(ByteReader& r, std::vector<Union_Section>& out);
bool get_list(ByteReader& r, std::vector<std::string>& out);
bool get_list(ByteReader& r, std::set<std::string>& out);

// Key/value stores of user pairs (qsm_userdb.cpp). read_value: the whole
// value of `key` into `value` (untouched on failure); 0 or Berkeley DB's
// code. append_keys: every key of `db` in key order, through a cursor of
// no transaction; 0 at the end of the walk, -4140 / -4141 when the cursor
// cannot be opened / closed, else Berkeley DB's code of the failing step.
int read_value(DB* db, DB_TXN* txn, const std::string& key, std::string& value);
int append_keys(DB* db, std::vector<std::string>& keys);

// True when the name can become part of a file name: not empty, no '/', no
// NUL, not "." or "..".
bool name_is_file_safe(const std::string& name);
// A store handle in `env` (0 or Berkeley DB's code). A store it creates
// carries page checksums, so that a damaged page is refused with an error
// instead of being read as other values (or crashing the reader); a store
// made without them opens as it was made.
int store_handle(DB_ENV* env, DB** db);

// True when Berkeley DB can create a file of this name: 250 bytes at most.
bool file_name_fits(const std::string& file);

// The copy of "__db.stat" that stands in for it while an environment is
// rebuilt (qsm_env.cpp): written before the rebuild (0 or -1), removed once
// "__db.stat" is written again. Called under the volume's gate.
int keep_env_stat(const std::string& abs, const env_stat_t& st);
void drop_kept_env_stat(const std::string& abs);
// Normal recovery of the closed environment of the volume at `abs` (logging
// subsystems, DB_RECOVER), leaving it closed: 0 or -1.
int recover_env(const std::string& abs);

// Reads the value of `key` in `db` and writes the value `next` makes of it
// (qsm_update.cpp), with no other writer in between: under a write cursor in
// concurrent-store mode; in logging mode under a write lock inside `txn`, or
// inside a transaction of its own when txn is null. `next` gets the stored
// value (null when the key is missing) and returns false to write nothing.
enum class Update { kDone, kRefused, kReadFailed, kWriteFailed };
Update update_value(DB_ENV* env, bool logging, DB* db, DB_TXN* txn, const std::string& key,
                    const std::function<bool(const DBT* value, std::string& next)>& next);

// The volume's open/close gate and attach lock (qsm_env.cpp). Holding a
// Gate serialises opens, closes, creation, removal and recovery of one
// volume across threads (a process mutex) and processes (an fcntl write lock
// on byte 1 of the attach lock file).
class Gate {
public:
    Gate() = default;
    ~Gate() { leave(); }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    // 0, or -1 when the lock file cannot be opened or locked.
    int enter(const std::string& absdir);
    void leave();
    // True when some process (this one included) is attached to the volume.
    bool anyone_attached();
    // This process attaches (takes the shared lock on byte 0) or detaches.
    int attach();
    void detach();

private:
    std::string dir_;
    int fd_ = -1;
    bool held_ = false;
    std::unique_lock<std::mutex> lk_;
};

}  // namespace qsm_internal
