// Hanja services of the indexer: the compiled-in map from a Hanja to the
// Hangul syllable of its usual reading (HjHgMap, generated at build time),
// the table of all readings ("HANJA2HANGUL.TBL"), the table of variant
// characters ("hv_table") and the Korean initial-sound rule.
//
// File formats (both in the dictionary directory, UTF-8 text):
//   HANJA2HANGUL.TBL  one line per Hanja: "U+" four hex digits, a tab, the
//                     readings separated by blanks, "$", ascending codes.
//                     The code of the first line is the table's first row;
//                     the first line's readings end four bytes before its
//                     end of line (so it ends in "$$$\n").
//   hv_table          one line per Hanja, ascending: "U+hex", then markers
//                     "$S", "$V", "$T" each followed by the "U+hex" codes of
//                     that list (simplified, semantic, traditional variants).
// The tables are process-wide, named by IDX_InitIDX and read by the first
// lookup that needs them (any thread), then kept until the next
// initialisation; lookups return pointers into them (owned here).
#pragma once

#include <cstddef>
#include <cstdint>

#include "idx/IDX_user.h"
#include "idx_utf.h"

extern const uint16_t HjHgMap[65536];

constexpr int HANJA_TABLE_ROWS = 70000;
constexpr int HANJA_READING_MAX = 49;  // bytes of one readings text
constexpr int HVARIANT_MAX = 11877;
constexpr uint32_t HVARIANT_END = 999999;

struct HVARIANT {
    uint32_t h_code;
    uint32_t T_val[10];
    uint32_t V_val[10];
    uint32_t S_val[10];
};

// dest receives src with every three-byte Hanja replaced by the Hangul of
// its usual reading (same byte length; dest holds strlen(src) + 1 bytes).
void Hanja2Hangul_UTF8(const char* src, char* dest);
// The same in place over len bytes.
void IDX_Hanja2HangulInPlace(char* text, size_t len);
void Hanja2Hangul_UCS4(const UTF32* src, int count, UTF32* dest);

// 1 loaded, 0 file missing.
int LoadHanjaTable(const char* path);
// 1 and the readings (blank-separated) in out (HANJA_READING_MAX + 1
// bytes), or 0 when the character has none.
int GetHangulChars(UTF32 code, char* out);

int LoadHanjaVariantTable(const char* path);
const HVARIANT* GetHanjaVariantInfo(UTF32 code);
// Variant terms of `code` (lists S, V, T as the option's tens, hundreds and
// thousands digits select) written into at[0, room): psgNum 0, the given
// word number. Returns the number written.
int AppendHanjaVariableToPostInfo(UTF32 code, POSTINFO* at, uint32_t wordNum, int option, int room);

// 1 and the changed syllable in dest (4 bytes) when the initial-sound rule
// applies to the reading, else 0.
int DuemConv(const char* reading, char* dest);

// Readings (psgNum 1000, and their initial-sound forms) when hanjaFlag is
// nonzero, then the variants when option > 9, of one Hanja or private-use
// character whose word number is charWordNum. Writes into at[0, room) and
// returns the number written.
int MixedHanjaProc(UTF32 code, uint32_t charWordNum, POSTINFO* at, int room, int hanjaFlag, int option);

// Loads "hv_table", then "HANJA2HANGUL.TBL", from the dictionary directory
// now; a missing file leaves its table empty.
void IDX_LoadHanjaTables(const char* dicDir);
// Drops both tables and names the same two files, each read by the first
// lookup of its table (IDX_InitIDX does this): most sections never look a
// Hanja up. Loading a table directly cancels its deferred read.
void IDX_DeferHanjaTables(const char* dicDir);

// Number of variant entries loaded.
int IDX_HanjaVariantCount();

// Drops both tables (tests; IDX_InitIDX reloads them).
void IDX_ClearHanjaTables();
