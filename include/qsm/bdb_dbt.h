// Berkeley DB descriptors (DBT) as every library and tool over the volume's
// stores builds them: over caller memory to write or look up, receiving into
// caller memory, into Berkeley DB's own memory, or into memory the caller
// owns.
//
// Ownership: the descriptors only point at the caller's bytes, which must
// outlive the call that uses them; dbt_out() is filled with memory of the
// handle or cursor, valid until its next call; what Berkeley DB allocates
// for dbt_malloc() and dbt_realloc() belongs to the caller, and MallocDbt
// frees it itself. Nothing here keeps state or is shared between threads.
#pragma once

#include <db.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "share/tool_stop.h"

namespace bdb {

// The next record of a tool's cursor walk (DB_NEXT), or DB_NOTFOUND once a
// stop signal arrived (share/tool_stop.h): the walk ends after the record
// in hand as at the end of the store, and its closes run as usual.
inline int next_unless_stopped(DBC* cursor, DBT* key, DBT* data) {
    return tool_stop::Requested() ? DB_NOTFOUND : cursor->get(cursor, key, data, DB_NEXT);
}

// A key or whole value over caller memory, no flags.
inline DBT dbt(const void* data, std::size_t size) {
    DBT d;
    std::memset(&d, 0, sizeof d);
    d.data = const_cast<void*>(data);
    d.size = static_cast<u_int32_t>(size);
    return d;
}
// Over the bytes of a string, or of a fixed key name (its length by
// strlen). A temporary string would be gone before the call that reads the
// descriptor, so it does not compile.
inline DBT dbt(const std::string& s) { return dbt(s.data(), s.size()); }
inline DBT dbt(const char* text) { return dbt(text, std::strlen(text)); }
DBT dbt(std::string&&) = delete;

// An empty descriptor that Berkeley DB fills with memory of the handle or
// cursor (valid until its next call).
inline DBT dbt_out() {
    DBT d;
    std::memset(&d, 0, sizeof d);
    return d;
}

// A descriptor that Berkeley DB fills into `buf`, at most `cap` bytes
// (DB_BUFFER_SMALL, with the length needed in size, when the value is longer).
inline DBT dbt_user(void* buf, std::size_t cap) {
    DBT d = dbt_out();
    d.data = buf;
    d.ulen = static_cast<u_int32_t>(cap);
    d.flags = DB_DBT_USERMEM;
    return d;
}

// A record-number key over `recno`: looks up that record, and receives the
// number where Berkeley DB hands one back (DB_APPEND, cursor reads).
inline DBT dbt_recno(db_recno_t& recno) {
    DBT d = dbt_user(&recno, sizeof recno);
    d.size = sizeof recno;
    return d;
}

// A partial write: size bytes of data replace dlen bytes at doff of the
// stored value.
inline DBT dbt_partial(const void* data, std::size_t size, std::uint32_t doff, std::uint32_t dlen) {
    DBT d = dbt(data, size);
    d.doff = doff;
    d.dlen = dlen;
    d.flags = DB_DBT_PARTIAL;
    return d;
}

// A partial read of len bytes at off into `buf` (size tells how many came).
inline DBT dbt_partial_user(void* buf, std::uint32_t off, std::uint32_t len) {
    DBT d = dbt_user(buf, len);
    d.doff = off;
    d.dlen = len;
    d.flags |= DB_DBT_PARTIAL;
    return d;
}

// A value descriptor that reads no bytes: for the key alone, or whether the
// record exists.
inline DBT dbt_none() { return dbt_partial_user(nullptr, 0, 0); }

// A receiving descriptor that Berkeley DB fills with memory it allocates
// for the caller, who frees data (std::free) after a successful read.
inline DBT dbt_malloc() {
    DBT d = dbt_out();
    d.flags = DB_DBT_MALLOC;
    return d;
}
// The same for a descriptor reused through a walk: each read grows the
// memory of the last one; the caller frees data once, at the end.
inline DBT dbt_realloc() {
    DBT d = dbt_out();
    d.flags = DB_DBT_REALLOC;
    return d;
}

// A dbt_malloc() descriptor that frees its memory itself, so that no
// handle's internal buffer is held between calls. One read per object.
struct MallocDbt {
    DBT d = dbt_malloc();
    MallocDbt() = default;
    ~MallocDbt() { std::free(d.data); }
    MallocDbt(const MallocDbt&) = delete;
    MallocDbt& operator=(const MallocDbt&) = delete;
    const unsigned char* bytes() const { return static_cast<const unsigned char*>(d.data); }
    std::size_t size() const { return d.size; }
};

}  // namespace bdb
