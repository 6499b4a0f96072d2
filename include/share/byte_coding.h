// The one coding of the integers in stored records: little-endian, whatever
// the host, at fixed offsets (get_/put_ on raw bytes) or in sequence
// (ByteWriter appends to a string it owns; ByteReader reads a caller's
// buffer, checks every read against the bytes left and fails on a short
// one). Every writer and reader of a stored record codes its integers here,
// so a record's bytes do not depend on how the host lays out a struct.
//
// Plain values: nothing is shared; a ByteReader points into memory its
// caller keeps alive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace coding {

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

// The same for 16 bits.
inline std::uint16_t get_u16(const void* p) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}
inline void put_u16(void* p, std::uint16_t v) {
    unsigned char* b = static_cast<unsigned char*>(p);
    b[0] = static_cast<unsigned char>(v & 0xFF);
    b[1] = static_cast<unsigned char>(v >> 8);
}

// Little-endian image writer.
class ByteWriter {
public:
    std::string buf;
    void u8(unsigned v) { buf.push_back(static_cast<char>(v & 0xFF)); }
    void u16(std::uint16_t v) {
        u8(v);
        u8(v >> 8);
    }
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
        const std::uint16_t v = get_u16(p_ + pos_);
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

}  // namespace coding
