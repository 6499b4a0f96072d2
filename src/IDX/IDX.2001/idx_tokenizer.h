// Tokenizer of the indexer: a value is converted to UTF-32 once, each code
// point is classified by its Unicode block, and runs of one word class,
// separator runs, delimiter tokens and special characters are returned.
// Also the arithmetic between Hangul syllables and 16-bit Johab codes.
//
// The tokenizer holds one value at a time in process-wide buffers (not
// re-entrant); token buffers belong to the caller and must hold
// IDX_TOKEN_MAX code points.
#pragma once

#include "idx_utf.h"

constexpr int IDX_VALUE_MAX = 1000000;  // code points of one value
constexpr int IDX_DELS_MAX = 100;       // delimiter code points
constexpr int IDX_TOKEN_MAX = 50001;    // code points of one token

// Token types beyond the block classes.
enum {
    TOK_END = -1,
    TOK_DELIMITED = 90,
    TOK_SEPARATOR = 91,
    TOK_SPECIAL = 92,
};

// Word classes.
enum {
    CLS_HANJA = 17,
    CLS_CYRILLIC = 24,
    CLS_DIGIT = 27,
    CLS_HANGUL = 39,
    CLS_ILLFORMED = 45,
    CLS_JAPANESE = 49,
    CLS_LATIN = 55,
    CLS_PRIVATE = 71,
    CLS_SYMBOL = 81,
};

struct BLOCKNAMES_T {
    int idx;
    const char* description;
};
extern const BLOCKNAMES_T BlockName[90];

// Block number (0-89) of a code point, before collapsing.
int getCodeType(UTF32 c);
// Class of a code point: the block number with symbol blocks collapsed.
int GetCodeType(UTF32 c);
bool is_TPX_SpecialChar(UTF32 c);

// Loads a value; `dels` (UTF-8 or null) are the delimiters of the request.
void InitTokenizer(const char* value, const char* dels);
// Next token: type, code points in tok (IDX_TOKEN_MAX), count in *len.
// opt 0 plain, 1 digits and Latin letters join, 2 special characters.
int GetNextToken(UTF32* tok, int* len, int opt);
// GetNextToken for callers that pass over separators: the next token that
// is none, with the same history and position as GetNextToken's calls up
// to it leave.
int GetNextWord(UTF32* tok, int* len, int opt);
// Class of the next single code point (stored in *tok), -1 at the end.
int GetNextTokenChar(UTF32* tok);
// Type of the token k places before the newest (0 to -4), -1 when none.
int IDX_PrevToken(int k);
// The character right before the newest token of len code points: 0 at the
// start of the value or after white space, so that a nonzero answer is
// what the token is glued to (the ')' of 아이콘)를, the '%' of 100%로).
UTF32 IDX_GluedBefore(int len);
// The character before the white space that precedes the newest token of
// len code points (the 'R' of NPER 은): 0 when no white space precedes it
// or nothing precedes the white space.
UTF32 IDX_BeforeBlank(int len);

// Hangul syllable (U+AC00-U+D7A3) to Johab, and back. Inline and constexpr
// so that the analyser's word tables are Johab codes made at compile time.
constexpr uint16_t ucs2_to_johab(UTF32 c) {
    const unsigned s = c - 0xAC00;
    const unsigned ini = s / 588, med = (s % 588) / 28, fin = s % 28;
    const unsigned medCode = med <= 4 ? med + 3 : med <= 10 ? med + 5 : med <= 16 ? med + 7 : med + 9;
    const unsigned finCode = fin <= 16 ? fin + 1 : fin + 2;
    return static_cast<uint16_t>(0x8000 | (ini + 2) << 10 | medCode << 5 | finCode);
}
UTF32 johab_to_ucs2(uint16_t code);
