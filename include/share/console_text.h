// Texts between a program and the person at its console: written and read
// in the character set of the process's locale (nl_langinfo(CODESET)):
// UTF-8 under a UTF-8 locale, EUC-KR under an EUC-KR locale and under the
// C/POSIX locale. Stored texts are UTF-8. A program calls
// setlocale(LC_CTYPE, "") (or LC_ALL) first; library code converts what it
// prints and leaves the locale to the program. Files, logs and messages keep
// their own encoding and do not come through here. Stateless apart from the
// locale.
#pragma once

#include <string>

// Whether console texts are UTF-8.
bool ConsoleIsUtf8();
// A stored (UTF-8) text as the console shows it.
std::string ToConsole(const std::string& utf8);
// An EUC-KR text (read from an EUC-KR file) as the console shows it: as it
// is on an EUC-KR console.
std::string EucKrToConsole(const std::string& euckr);
// A text typed at the console (or read from a console-encoded file) as UTF-8.
std::string FromConsole(const std::string& text);
