// One hit of a retrieval: the table it belongs to, the document and its
// ranking weight. Result lists everywhere in the engine are vectors of it, and
// the result-set store keeps a set's hits as an array of its stored form.
//
// Stored form, 12 bytes, little-endian:
//   0  i16  TID     table id
//   2  2    fill    written as zero, ignored when read
//   4  u32  DID     document id within the table
//   8  f32  Weight  IEEE-754 single (0.0 where the producer does not rank)
//
// A plain value type; nothing is shared.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qsm/qsm_define.h"

struct set_post_t {
    std::int16_t TID = 0;
    q_rec_t DID = 0;
    float Weight = 0.0f;

    set_post_t() = default;
    set_post_t(std::int16_t tid, q_rec_t did, float weight) : TID(tid), DID(did), Weight(weight) {}
    set_post_t(const set_post_t&) = default;
    set_post_t& operator=(const set_post_t&) = default;
    bool operator==(const set_post_t&) const = default;
};

// Bytes of one stored hit.
constexpr std::size_t SET_POST_STORED_SIZE = 12;

// Writes the stored form of the hit into the 12 bytes at `out`. On a
// little-endian host the fields' own bytes are the stored ones, copied
// whole; elsewhere they are written byte by byte.
inline void set_post_store(const set_post_t& hit, void* out) {
    unsigned char* b = static_cast<unsigned char*>(out);
    const std::uint16_t tid = static_cast<std::uint16_t>(hit.TID);
    std::uint32_t weight;
    std::memcpy(&weight, &hit.Weight, sizeof weight);
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint16_t fill = 0;
        std::memcpy(b, &tid, 2);
        std::memcpy(b + 2, &fill, 2);
        std::memcpy(b + 4, &hit.DID, 4);
        std::memcpy(b + 8, &weight, 4);
        return;
    }
    b[0] = static_cast<unsigned char>(tid & 0xFF);
    b[1] = static_cast<unsigned char>(tid >> 8);
    b[2] = 0;
    b[3] = 0;
    for (int i = 0; i < 4; ++i) {
        b[4 + i] = static_cast<unsigned char>((hit.DID >> (8 * i)) & 0xFF);
        b[8 + i] = static_cast<unsigned char>((weight >> (8 * i)) & 0xFF);
    }
}

// The hit whose stored form is the 12 bytes at `in`.
inline set_post_t set_post_load(const void* in) {
    const unsigned char* b = static_cast<const unsigned char*>(in);
    set_post_t hit;
    if constexpr (std::endian::native == std::endian::little) {
        std::uint16_t tid;
        std::memcpy(&tid, b, 2);
        hit.TID = static_cast<std::int16_t>(tid);
        std::memcpy(&hit.DID, b + 4, 4);
        std::memcpy(&hit.Weight, b + 8, 4);
        return hit;
    }
    hit.TID = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
    std::uint32_t did = 0, weight = 0;
    for (int i = 0; i < 4; ++i) {
        did |= static_cast<std::uint32_t>(b[4 + i]) << (8 * i);
        weight |= static_cast<std::uint32_t>(b[8 + i]) << (8 * i);
    }
    hit.DID = did;
    std::memcpy(&hit.Weight, &weight, sizeof weight);
    return hit;
}
