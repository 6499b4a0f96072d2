// Character-set conversion over iconv: EUC-KR, UTF-8 and UCS-2 (two bytes
// per character, most significant first, no byte-order mark), any pair that
// iconv knows, and the EUC-KR definition-file rewrite.
//
// Every call opens and closes its own converter, except UTF-8 to EUC-KR,
// which looks characters up in a table filled from iconv (shared by every
// thread, filled under a lock) and keeps one converter per thread for the
// characters beyond the basic plane: callers may run in parallel. Results are
// returned in caller-owned strings, except the block of iconv_string,
// which the caller frees with free().
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Converts the whole input; each byte that cannot be decoded becomes '?' and
// conversion goes on. 0 after a conversion, 1 (with a line on the diagnostics
// error stream, share/diagnostics.h)
// when no converter exists for the pair; the output is then untouched.
int IconvString(const std::string& fromcode, const std::string& tocode, const std::string& input, std::string& output);

// Whether the text is well-formed UTF-8: no overlong form, no surrogate,
// nothing above U+10FFFF, no character cut short at the end. Exactly the
// texts that a UTF-8 to UTF-8 conversion gives back unchanged.
bool IsWellFormedUtf8(std::string_view text);

// iconv_string over the whole input; 0, or -1 after the line "iconv_string: <reason>".
int IconvString2(const std::string& input, const std::string& fromcode, std::string& output, const std::string& tocode);

// UTF-8 to EUC-KR appended to `out`, byte for byte as iconv gives it:
// each byte that is no part of a UTF-8 character becomes '?'; a character
// EUC-KR lacks is handed to `lacking` (its code point; it appends what
// stands for the character) or, without one, becomes a '?' for each of its
// bytes (IconvString's way). 1 when every character was converted, 0 when
// some were not, -1 (nothing appended) when iconv has no such converter.
// Each block of 256 code points is looked up in iconv once per process.
int AppendUtf8AsEucKr(std::string_view in, std::string& out,
                      const std::function<void(unsigned, std::string&)>& lacking = nullptr);

int EUCKR_TO_UTF8(const std::string& input, std::string& output);
int UTF8_TO_EUCKR(const std::string& input, std::string& output);
int UTF8_TO_UCS2(const std::string& input, std::string& output);
int UCS2_TO_UTF8(const std::string& input, std::string& output);

// EUC-KR -> UTF-8 and UTF-8 -> EUC-KR as new strings.
std::string EUCONVCODE(const std::string& text);
std::string UECONVCODE(const std::string& text);

// Print the converted text as one line on standard output.
void EUPRINT(const std::string& text);
void UEPRINT(const std::string& text);

// Two-pass conversion of [start, end) into a block of exactly the needed
// length (no NUL added), stored in *resultp (reallocated when it already
// holds a block). The from-codes "autodetect_utf8", "autodetect_jp" and
// "autodetect_kr" try a fixed list of real encodings. 0, or -1 with errno
// (EINVAL unknown encoding, EILSEQ invalid input, ENOMEM).
int iconv_string(const char* tocode, const char* fromcode, const char* start, const char* end, char** resultp,
                 size_t* lengthp);

// When the first line of an XML definition text names "EUC-KR", "EUCKR",
// "euc-kr" or "euckr" (tried in that order), that occurrence in the source
// becomes "utf-8" and the destination the whole text converted to UTF-8;
// otherwise the destination is a copy. Always 0.
int convert_code_euckr2utf8(std::string& source, std::string& destination);
