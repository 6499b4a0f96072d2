// One occurrence of a term in a location block: the indexer's two position
// numbers as signed 16-bit values. The in-memory layout is the stored layout
// (4 bytes, little-endian; see postsize_t.h). Plain value type.
#pragma once

#include <cstdint>

struct locinfo_t {
    std::int16_t psgNum = 0;
    std::int16_t wordNum = 0;

    locinfo_t() = default;
    locinfo_t(std::int16_t p, std::int16_t w) : psgNum(p), wordNum(w) {}

    // From the indexer's 32-bit numbers. The kind keeps its low 16 bits, so
    // the small kinds and their bitwise complements (word pairs) survive the
    // narrowing; a word number beyond 32767 is stored as 32767, so positions
    // past that point all read as the last one.
    static locinfo_t fromTerm(std::uint32_t psg, std::uint32_t word) {
        return locinfo_t(static_cast<std::int16_t>(static_cast<std::uint16_t>(psg & 0xFFFFu)),
                         static_cast<std::int16_t>(word > 32767u ? 32767u : word));
    }
    bool operator==(const locinfo_t&) const = default;
};

static_assert(sizeof(locinfo_t) == 4, "location entries are stored as 4 raw bytes");
