// Writing terms into the caller's array, and the small text edits every
// index type shares: trimming, deletion of characters, ASCII lower-casing.
// Stateless; the caller owns the array and the texts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "idx/IDX_user.h"

// Fills one term: at most `max` bytes of s (cut at a character boundary,
// max <= IDX_KEY_SIZE), NUL-terminated when shorter than IDX_KEY_SIZE.
void IDX_PutTerm(POSTINFO* t, const char* s, size_t len, uint32_t psgNum, uint32_t wordNum, size_t max = IDX_KEY_SIZE);

// Lower-cases A-Z in place; every other byte stays.
void strlower(char* text);
void strlower(char* text, size_t len);

// Trims leading and trailing blanks and newlines, and turns inner newlines
// into blanks, in place. Always 1.
int IDX_FilterSecVal(char* value);

// Removes every byte of value that occurs in dCode, in place; returns the
// new length. A null or empty dCode changes nothing.
size_t IDX_RemoveBytes(char* value, size_t len, const char* dCode);
