// Texts between a program and the person at its console: written and read
// in the character set of the process's locale (nl_langinfo(CODESET)):
// UTF-8 under a UTF-8 locale, EUC-KR under an EUC-KR locale and under the
// C/POSIX locale. Stored texts are UTF-8. A program calls setlocale(LC_ALL,
// "") first. Stateless apart from the locale.
#pragma once

#include <string>

// Whether console texts are UTF-8.
bool ConsoleIsUtf8();
// A stored (UTF-8) text as the console shows it.
std::string ToConsole(const std::string& utf8);
// A text typed at the console (or read from a console-encoded file) as UTF-8.
std::string FromConsole(const std::string& text);
