// The noun suffixes (JUBMI) and noun classes that the stem analysis and
// the compound-noun chains both test, in one table.
//
// Read-only constants; safe from any thread.
#pragma once

#include <bitset>
#include <cstdint>

// The suffix syllables in the analyser's code, and whether each one also
// reads as a particle (1: tagged "JUBMISA JN").
inline constexpr uint16_t JUBMI[29] = {0x93B1, 0x9769, 0x9777, 0x8981, 0x89C1, 0x89C5, 0x8A61, 0x8A82, 0x8A85, 0x8AA5,
                                       0x8B73, 0x9CB7, 0x9D62, 0x9DA5, 0x9F49, 0xA463, 0xAA85, 0xA3B9, 0xB3A1, 0xB3A2,
                                       0xB8E2, 0xBC81, 0xBF71, 0xC362, 0xD097, 0xA569, 0x9881, 0xD177, 0xD1C1};
inline constexpr uint16_t JUBMI_Info[29] = {1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1,
                                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Syllables the noun rules name: 과, 뿐, 만, 다.
inline constexpr uint16_t kGwa = 0x89C1, kPpun = 0xAA85, kMan = 0xA065, kDa = 0x9461;

// Asked for nearly every noun stem; a bit per code answers it at once.
inline bool IsJubmi(uint16_t c) {
    static const std::bitset<65536> bits = [] {
        std::bitset<65536> b;
        for (uint16_t j : JUBMI) b.set(j);
        return b;
    }();
    return bits[c];
}

// Dictionary classes that are nouns.
inline bool IsNoun(unsigned c) { return (c >= 30 && c <= 41) || (c >= 90 && c <= 94); }
