// The system-wide error table and the console printing of error reports.
//
// Every failure in the system is a negative int code; this table gives each
// code its message text. The table is constant data shared read-only by all
// threads; lookups return their own std::string. The printing operations
// write whole lines to the diagnostics sink (share/diagnostics.h), out stream.
#pragma once

#include <string>

// One record of the error table: a negative code and its NUL-terminated text
// (at most 255 bytes). A few texts carry a line break inside.
struct QuarvelErrorRecord {
    int code;
    char msg[256];
};

// The table in its fixed order (not sorted by code) and its record count.
extern const QuarvelErrorRecord pErrors[];
extern const int nMsgCnt;

class QuarvelError {
public:
    // Text of the code; the empty string for a code with no record
    // (Berkeley DB's own codes are not in the table).
    static std::string GetErrorMsg(const int& code);

    // "ERROR(<code>): <text>"
    static void PrintError(const int& code);
    // As above, then "   - <detail>" when the detail is not empty.
    static void PrintError(const int& code, const std::string& detail);
    // "ERROR: <text>"
    static void PrintError(const std::string& text);
    // "ERROR: <text>", then always "       - <detail>".
    static void PrintError(const std::string& text, const std::string& detail);

    // The text as one line.
    static void PrintMsg(const std::string& text);
    // The text count times, then the line break.
    static void PrintRepeatMsg(const std::string& text, const int& count);
    // fill x4, "[ ", title, " ]", fill x(72 - title bytes): 80 columns with
    // a one-byte fill.
    static void PrintTitle(const std::string& title, const std::string& fill);
};
