// Texts and names the table dump programs share: the version line of their
// usage texts, the encoding names they accept, and the frame of their
// option-style command lines, and the buffering of their standard output.
//
// Stateless.
#pragma once

#include <functional>
#include <string>

// Follows the program name on the first line of an option-style usage text.
inline constexpr const char* kDumpVersionLine = " Ver 3.1.30 on x86_64-unknown-linux-gnu";

// "euckr", "EUCKR", "euc-kr", "EUC-KR" become "euckr"; "utf8", "UTF8",
// "utf-8", "UTF-8" become "utf8". False (name unchanged) for any other.
bool normalise_encoding(std::string& name);

// The leading decimal number of a text (optional sign), 0 without digits,
// as the C library's atoi reads it but without its overflow behaviour.
long leading_number(const std::string& text);

// The start of an option-style dump program: the console's character set
// taken from the locale (the listing's Korean words); with no argument the
// usage text. False when the run ends there, with status 1.
bool start_option_program(int argc, void (*usage)());

// The usage text for an option getopt refused: 0 for a plain "-?", which
// asks for the help text, else 1.
int refused_option(void (*usage)());

// The refusal of parameters that do not fit: "\nCHECK your
// parameters....\n\n", the values read (`print_values`), two line ends and
// the usage text. Always 1.
int refuse_parameters(const std::function<void()>& print_values, void (*usage)());

// The optional encoding argument argv[at] of the positional dump programs,
// read when it is the last: "euckr" or "utf8" (exactly) sets `euckr`; any
// other prints "check encoding type..." and gives false.
bool encoding_argument(int argc, char** argv, int at, bool& euckr);

// Standard output, when it is a file or a pipe, written in pieces of a
// megabyte rather than of a page (a terminal keeps its line buffering).
// Called before the first output.
void buffer_standard_output();

// The exit status of a dump to standard output: after a failure (`rc` not
// 0) "QUARVEL Table Dump error..." and 1; else 0 when standard output took
// everything.
int dump_exit(int rc);
