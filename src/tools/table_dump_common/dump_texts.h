// Texts and names the table dump programs share: the version line of their
// usage texts and the encoding names they accept.
//
// Stateless.
#pragma once

#include <string>

// Follows the program name on the first line of an option-style usage text.
inline constexpr const char* kDumpVersionLine = " Ver 3.1.30 on x86_64-unknown-linux-gnu";

// "euckr", "EUCKR", "euc-kr", "EUC-KR" become "euckr"; "utf8", "UTF8",
// "utf-8", "UTF-8" become "utf8". False (name unchanged) for any other.
bool normalise_encoding(std::string& name);

// The leading decimal number of a text (optional sign), 0 without digits,
// as the C library's atoi reads it but without its overflow behaviour.
long leading_number(const std::string& text);
