// One link of a posting header: where the link's rank and location blocks
// lie in the posting store and what they hold. The in-memory layout is the
// stored layout (seven little-endian 32-bit words, 28 bytes; see
// postsize_t.h). Plain value type.
#pragma once

#include <cstdint>

#include "qsm/rankinfo_t.h"

struct linksize_t {
    q_rec_t rank_id = 0;          // record number of the rank block
    q_rec_t loc_id = 0;           // record number of the location block, 0 = none
    std::uint32_t df = 0;         // postings in the link
    std::uint32_t ttf = 0;        // sum of their tf (= location entries)
    q_rec_t start_did = 0;        // document id of the first posting
    std::uint32_t rank_size = 0;  // always written 0, never read
    std::uint32_t loc_size = 0;   // always written 0, never read

    linksize_t() = default;
    linksize_t(q_rec_t r, q_rec_t l, std::uint32_t d, std::uint32_t t, q_rec_t s)
        : rank_id(r), loc_id(l), df(d), ttf(t), start_did(s) {}
    bool operator==(const linksize_t&) const = default;
};

static_assert(sizeof(linksize_t) == 28, "links are stored as 28 raw bytes");
