// Element codecs of the stored schema forms, shared by the catalog records
// (qsm_schema.cpp) and the table's own schema copy (qsm_table_schema.cpp).
//
// Basic section: its 2,332-byte image as it lies in memory.
// Virtual section: name (256), alias (256), int32 m, m names (256 each),
//   index type (256), delimiters (128), delete characters (128), five flag
//   bytes, int32 start, int32 end: 1,041 + 256 m bytes.
// Union section: name (256), alias (256), int32 m, m names (256 each).
// Names and stop words: 256-byte NUL-padded fields.
// Every list is an int32 count followed by its elements; a count that the
// rest of the image cannot hold at the elements' least size is refused.
#include "qsm_internal.h"

namespace qsm_internal {

namespace {

// The least stored size of each element kind.
constexpr std::size_t kVirtualMin = 1041;
constexpr std::size_t kUnionMin = 516;

template <class List, class Put>
void put_counted(ByteWriter& w, const List& items, Put put) {
    w.i32(static_cast<std::int32_t>(items.size()));
    for (const auto& x : items) put(w, x);
}

// Reads the count, then calls `get` once per element until one fails.
template <class Get>
bool get_counted(ByteReader& r, std::size_t elem_min, Get get) {
    const std::int32_t n = r.i32();
    if (!r.count(n, elem_min)) return false;
    for (std::int32_t i = 0; i < n; ++i)
        if (!get()) return false;
    return r.ok;
}

void put_name(ByteWriter& w, const std::string& name) { w.text(name, QSM_NAME_FIELD); }

void put_basic(ByteWriter& w, const Basic_Section& bs) { w.bytes(&bs, sizeof bs); }

bool get_basic(ByteReader& r, Basic_Section& bs) {
    if (!r.copy(&bs, sizeof bs)) return false;
    // Every reader stops at a text's first NUL: make sure there is one.
    bs.secName[sizeof bs.secName - 1] = '\0';
    bs.alias[sizeof bs.alias - 1] = '\0';
    bs.dataType[sizeof bs.dataType - 1] = '\0';
    bs.idxType[sizeof bs.idxType - 1] = '\0';
    bs.defValue[sizeof bs.defValue - 1] = '\0';
    bs.delimstring[sizeof bs.delimstring - 1] = '\0';
    bs.delstring[sizeof bs.delstring - 1] = '\0';
    // bool members must hold 0 or 1.
    bool* flags[] = {&bs.stemming, &bs.hanja, &bs.stopword, &bs.removeElementTag, &bs.indexBigram, &bs._static_section};
    for (bool* f : flags) {
        unsigned char b;
        std::memcpy(&b, f, 1);
        *f = b != 0;
    }
    return true;
}

void put_virtual(ByteWriter& w, const Virtual_Section& vs) {
    w.field(vs.virsecName, 256);
    w.field(vs.alias, 256);
    put_list(w, vs.secList);
    w.field(vs.idxType, 256);
    w.field(vs.delimstring, 128);
    w.field(vs.delstring, 128);
    w.u8(vs.stemming);
    w.u8(vs.hanja);
    w.u8(vs.stopword);
    w.u8(vs.removeElementTag);
    w.u8(vs.indexBigram);
    w.i32(vs.idxStartPosition);
    w.i32(vs.idxEndPosition);
}

bool get_virtual(ByteReader& r, Virtual_Section& vs) {
    std::string name = r.text(256), alias = r.text(256);
    std::vector<std::string> list;
    if (!get_list(r, list)) return false;
    std::string idx = r.text(256), delim = r.text(128), del = r.text(128);
    bool f[5];
    for (bool& b : f) b = r.u8() != 0;
    std::int32_t start = r.i32(), end = r.i32();
    if (!r.ok) return false;
    vs = Virtual_Section(name, alias, idx, delim, del, f[0], f[1], f[2], f[3], f[4], start, end, list);
    return true;
}

void put_union(ByteWriter& w, const Union_Section& us) {
    w.field(us.unisecName, 256);
    w.field(us.alias, 256);
    put_list(w, us.secList);
}

bool get_union(ByteReader& r, Union_Section& us) {
    std::string name = r.text(256), alias = r.text(256);
    std::vector<std::string> list;
    if (!get_list(r, list)) return false;
    us = Union_Section(name, alias, list);
    return true;
}

// Reads one element of type T through `get` and appends it to `out`.
template <class T, class List, class Get>
bool get_one(ByteReader& r, List& out, Get get) {
    T x;
    if (!get(r, x)) return false;
    out.push_back(x);
    return true;
}

}  // namespace

void put_list(ByteWriter& w, const std::vector<Basic_Section>& items) { put_counted(w, items, put_basic); }
void put_list(ByteWriter& w, const std::vector<Virtual_Section>& items) { put_counted(w, items, put_virtual); }
void put_list(ByteWriter& w, const std::vector<Union_Section>& items) { put_counted(w, items, put_union); }
void put_list(ByteWriter& w, const std::vector<std::string>& names) { put_counted(w, names, put_name); }
void put_list(ByteWriter& w, const std::set<std::string>& names) { put_counted(w, names, put_name); }

bool get_list(ByteReader& r, std::vector<Basic_Section>& out) {
    return get_counted(r, sizeof(Basic_Section), [&] { return get_one<Basic_Section>(r, out, get_basic); });
}
bool get_list(ByteReader& r, std::vector<Virtual_Section>& out) {
    return get_counted(r, kVirtualMin, [&] { return get_one<Virtual_Section>(r, out, get_virtual); });
}
bool get_list(ByteReader& r, std::vector<Union_Section>& out) {
    return get_counted(r, kUnionMin, [&] { return get_one<Union_Section>(r, out, get_union); });
}
bool get_list(ByteReader& r, std::vector<std::string>& out) {
    return get_counted(r, QSM_NAME_FIELD, [&] {
        out.push_back(r.text(QSM_NAME_FIELD));
        return r.ok;
    });
}
bool get_list(ByteReader& r, std::set<std::string>& out) {
    return get_counted(r, QSM_NAME_FIELD, [&] {
        out.insert(r.text(QSM_NAME_FIELD));
        return r.ok;
    });
}

}  // namespace qsm_internal
