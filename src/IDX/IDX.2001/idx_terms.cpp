// Term writing and shared text edits (see idx_terms.h).
#include "idx_terms.h"

#include <cstring>

#include "idx_utf.h"
#include "share/string_util.h"

void IDX_PutTerm(POSTINFO* t, const char* s, size_t len, uint32_t psgNum, uint32_t wordNum, size_t max) {
    if (max > static_cast<size_t>(IDX_KEY_SIZE)) max = IDX_KEY_SIZE;
    // Only a text longer than the field is cut (nearly every term fits).
    if (len > max) len = IDX_UTF8CutLen(s, len, max);
    // memmove, unlike memcpy, also allows s to point into t->key itself.
    std::memmove(t->key, s, len);
    // A key of exactly IDX_KEY_SIZE bytes fills the field and gets no NUL, so its end is known
    // only from keyLen.
    if (len < static_cast<size_t>(IDX_KEY_SIZE)) t->key[len] = '\0';
    t->keyLen = static_cast<uint32_t>(len);
    t->psgNum = psgNum;
    t->wordNum = wordNum;
}

void strlower(char* text, size_t len) { StringUtil::LowerAscii(text, len); }

void strlower(char* text) { strlower(text, std::strlen(text)); }

// For " a\nb \n", b stops at 1 and e at 4, so three bytes move to the front and the result is "a
// b". A value of blanks only becomes empty.
int IDX_FilterSecVal(char* value) {
    size_t len = std::strlen(value);
    size_t b = 0;
    while (b < len && (value[b] == ' ' || value[b] == '\n')) ++b;
    size_t e = len;
    while (e > b && (value[e - 1] == ' ' || value[e - 1] == '\n')) --e;
    size_t n = e - b;
    std::memmove(value, value + b, n);
    value[n] = '\0';
    for (size_t i = 0; i < n; ++i)
        if (value[i] == '\n') value[i] = ' ';
    return 1;
}

size_t IDX_RemoveBytes(char* value, size_t len, const char* dCode) {
    if (!dCode || !*dCode) return len;
    bool del[256] = {};
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(dCode); *p; ++p) del[*p] = true;
    size_t o = 0;
    // o never passes i, so no byte is overwritten before it is read.
    for (size_t i = 0; i < len; ++i)
        if (!del[static_cast<unsigned char>(value[i])]) value[o++] = value[i];
    // With nothing removed, value[len] is left untouched.
    if (o < len) value[o] = '\0';
    return o;
}
