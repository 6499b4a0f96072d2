// The volume's "VERSION" file: the program version that built a volume,
// written by the administration tool and checked by every program that
// serves or changes the volume. Stateless; messages on standard output.
#pragma once

#include <string>

// The version of this release's programs.
inline constexpr const char* QUARVEL_PROGRAM_VERSION = "3.1.30";

// Reads "<dir>/VERSION" (dir with or without its trailing '/'): 0 when the
// text, trimmed of blanks and line feeds, equals the program version up to
// the program version's last '.'; -1 otherwise; the read's negative result
// when the file cannot be read.
int checkVersionFile(const std::string& dir);
// Writes "<dir>/VERSION" with the program version (created 0644 when
// missing, content replaced whole): 0, or -1 after its message.
int createVersionFile(const std::string& dir);
