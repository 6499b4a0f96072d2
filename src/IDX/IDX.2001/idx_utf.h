// UTF-8, UTF-16 and UTF-32 conversions of the indexer.
//
// The routines follow the Unicode Consortium's reference conversions, with
// these differences: the UTF-8/UTF-32 pair counts the units written in a
// last out-parameter, and UTF-8 to UTF-32 skips an ill-formed sequence by
// its lead byte alone and goes on (so a bad lead byte never swallows the
// valid characters after it). Stateless; callers own every buffer.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint32_t UTF32;
typedef uint16_t UTF16;
typedef uint8_t UTF8;

enum ConversionResult { conversionOK, sourceExhausted, targetExhausted, sourceIllegal };
enum ConversionFlags { strictConversion = 0, lenientConversion };

// Converts [*srcStart, srcEnd) into [*dstStart, dstEnd); both pointers are
// advanced; *written counts the code points written.
ConversionResult ConvertUTF8toUTF32(const UTF8** srcStart, const UTF8* srcEnd, UTF32** dstStart, UTF32* dstEnd,
                                    ConversionFlags flags, int* written);
// *written counts the bytes written. Stops with sourceIllegal on a
// surrogate code point in strict mode, leaving the source on it.
ConversionResult ConvertUTF32toUTF8(const UTF32** srcStart, const UTF32* srcEnd, UTF8** dstStart, UTF8* dstEnd,
                                    ConversionFlags flags, int* written);
ConversionResult ConvertUTF16toUTF32(const UTF16** srcStart, const UTF16* srcEnd, UTF32** dstStart, UTF32* dstEnd,
                                     ConversionFlags flags);
// True for one well-formed sequence of `length` bytes (1 to 4).
bool isLegalUTF8(const UTF8* source, int length);

// Byte length a UTF-8 sequence announces by its lead byte (1 for a stray
// continuation or invalid byte).
int IDX_UTF8SeqLen(unsigned char lead);
// Largest length <= max that does not end inside a UTF-8 character of s.
size_t IDX_UTF8CutLen(const char* s, size_t len, size_t max);
// Appends the UTF-8 form of one code point to out (room for 4 bytes);
// returns the bytes written, 0 for a surrogate or a value above U+10FFFF.
int IDX_PutUTF8(UTF32 c, char* out);

// Whole strings. IDX_UTF8toUTF32 writes at most `cap` code points and
// returns their number; IDX_UTF32toUTF8 writes at most cap - 1 bytes
// (whole characters only), NUL-terminates and returns the byte count.
int IDX_UTF8toUTF32(const char* utf8, UTF32* out, int cap);
int IDX_UTF32toUTF8(const UTF32* text, int count, char* out, int cap);
