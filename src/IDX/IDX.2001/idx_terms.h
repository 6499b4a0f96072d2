// Writing terms into the caller's array, and the small text edits every
// index type shares: trimming, deletion of characters, ASCII lower-casing.
// Stateless; the caller owns the array and the texts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "idx/IDX_user.h"
#include "idx_utf.h"

// Fills one term: at most `max` bytes of s (cut at a character boundary,
// max <= IDX_KEY_SIZE), NUL-terminated when shorter than IDX_KEY_SIZE.
void IDX_PutTerm(POSTINFO* t, const char* s, size_t len, uint32_t psgNum, uint32_t wordNum, size_t max = IDX_KEY_SIZE);

// The key of a token of ASCII code points only, at most kAsciiTermMax of
// them, written straight from its code points (A-Z lowered when `lower`),
// with its NUL and keyLen: the key IDX_PutTerm of its UTF-8 text gives
// (then lowered). `text`, unless null, receives the text as it stands with
// a NUL (for a stop-word test). False, with nothing complete, for any other
// token; psgNum and wordNum are the caller's.
constexpr int kAsciiTermMax = 128;
// Inline: it runs for most tokens of every index path.
inline bool IDX_PutAsciiTerm(POSTINFO* t, const UTF32* tok, int len, bool lower, char* text) {
    if (len > kAsciiTermMax) return false;
    for (int i = 0; i < len; ++i) {
        const UTF32 c = tok[i];
        if (c >= 0x80) return false;
        if (text != nullptr) text[i] = static_cast<char>(c);
        t->key[i] = static_cast<char>(lower && c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (text != nullptr) text[len] = '\0';
    t->key[len] = '\0';
    t->keyLen = static_cast<uint32_t>(len);
    return true;
}

// Lower-cases A-Z in place; every other byte stays.
void strlower(char* text);
void strlower(char* text, size_t len);

// Trims leading and trailing blanks and newlines, and turns inner newlines
// into blanks, in place. Always 1.
int IDX_FilterSecVal(char* value);

// Removes every byte of value that occurs in dCode, in place; returns the
// new length. A null or empty dCode changes nothing.
size_t IDX_RemoveBytes(char* value, size_t len, const char* dCode);
