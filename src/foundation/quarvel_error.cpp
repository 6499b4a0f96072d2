// Lookup and console printing over the error table (error_table.cpp).
#include "share/quarvel_error.h"

#include "share/diagnostics.h"

std::string QuarvelError::GetErrorMsg(const int& code) {
    // Linear scan: the table is in family order, not sorted by code. The last
    // record with the code wins (each code stands once).
    std::string msg;
    for (int i = 0; i < nMsgCnt; ++i) {
        if (pErrors[i].code == code) msg = pErrors[i].msg;
    }
    return msg;
}

void QuarvelError::PrintError(const int& code) {
    DiagnoseLine(DiagStream::Out, "ERROR(" + std::to_string(code) + "): " + GetErrorMsg(code));
}

void QuarvelError::PrintError(const int& code, const std::string& detail) {
    PrintError(code);
    if (!detail.empty()) DiagnoseLine(DiagStream::Out, "   - " + detail);
}

void QuarvelError::PrintError(const std::string& text) { DiagnoseLine(DiagStream::Out, "ERROR: " + text); }

void QuarvelError::PrintError(const std::string& text, const std::string& detail) {
    PrintError(text);
    DiagnoseLine(DiagStream::Out, "       - " + detail);
}

void QuarvelError::PrintMsg(const std::string& text) { DiagnoseLine(DiagStream::Out, text); }

void QuarvelError::PrintRepeatMsg(const std::string& text, const int& count) {
    std::string line;
    for (int i = 0; i < count; ++i) line += text;
    DiagnoseLine(DiagStream::Out, line);
}

void QuarvelError::PrintTitle(const std::string& title, const std::string& fill) {
    std::string line;
    for (int i = 0; i < 4; ++i) line += fill;
    line += "[ " + title + " ]";
    // A title longer than 72 bytes gets no trailing fill.
    const long rest = 72 - static_cast<long>(title.size());
    for (long i = 0; i < rest; ++i) line += fill;
    DiagnoseLine(DiagStream::Out, line);
}
