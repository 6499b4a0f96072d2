// Texts as the bundle's files carry them: the EUC-KR conversion of stored
// UTF-8 (characters EUC-KR lacks as numeric character references in the
// XML files, as "?" in data), XML attribute values, and words of the
// generated scripts and Makefile.
//
// Stateless (the conversion's table is the foundation's, share/iconv_str.h).
#pragma once

#include <string>

enum class Lacking { Reference, Question };

// Stored UTF-8 as EUC-KR. Characters EUC-KR lacks become "&#N;" or "?",
// bytes that are no UTF-8 "?". True when every character was carried.
bool to_euc_kr(const std::string& utf8, std::string& out, Lacking lacking);
// As above, the result returned.
std::string euc_kr_text(const std::string& utf8, Lacking lacking = Lacking::Reference);

// An attribute value: & < > " ' tab LF CR as references.
std::string attribute_value(const std::string& text);

// A word of a shell line: as it is when it holds only [A-Za-z0-9._-],
// else single-quoted (a quote as '\'').
std::string shell_word(const std::string& text);
// A line of a Makefile recipe: every "$" doubled.
std::string make_text(const std::string& text);
