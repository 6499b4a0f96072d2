// Console texts in the locale's character set.
#include "share/console_text.h"

#include <langinfo.h>

#include <cctype>

#include "share/iconv_str.h"

// Passes text between the program and the console, asking the locale on each call and treating any
// codeset other than UTF-8 as EUC-KR.
bool ConsoleIsUtf8() {
    // The answer follows the locale set through setlocale, not the environment directly.
    std::string codeset = nl_langinfo(CODESET);
    for (char& c : codeset) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return codeset == "utf-8" || codeset == "utf8";
}

std::string ToConsole(const std::string& utf8) { return ConsoleIsUtf8() ? utf8 : UECONVCODE(utf8); }

std::string FromConsole(const std::string& text) { return ConsoleIsUtf8() ? text : EUCONVCODE(text); }

std::string EucKrToConsole(const std::string& euckr) { return ConsoleIsUtf8() ? EUCONVCODE(euckr) : euckr; }
