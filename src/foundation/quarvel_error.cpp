// Lookup and console printing over the error table (error_table.cpp).
#include "share/quarvel_error.h"

#include <iostream>

std::string QuarvelError::GetErrorMsg(const int& code)
{
    // Linear scan: the table is in family order, not sorted by code. The last
    // record with the code wins (each code stands once).
    std::string msg;
    for (int i = 0; i < nMsgCnt; ++i) {
        if (pErrors[i].code == code) msg = pErrors[i].msg;
    }
    return msg;
}

void QuarvelError::PrintError(const int& code)
{
    std::cout << "ERROR(" << code << "): " << GetErrorMsg(code) << std::endl;
}

void QuarvelError::PrintError(const int& code, const std::string& detail)
{
    PrintError(code);
    if (!detail.empty()) std::cout << "   - " << detail << std::endl;
}

void QuarvelError::PrintError(const std::string& text)
{
    std::cout << "ERROR: " << text << std::endl;
}

void QuarvelError::PrintError(const std::string& text, const std::string& detail)
{
    PrintError(text);
    std::cout << "       - " << detail << std::endl;
}

void QuarvelError::PrintMsg(const std::string& text)
{
    std::cout << text << std::endl;
}

void QuarvelError::PrintRepeatMsg(const std::string& text, const int& count)
{
    for (int i = 0; i < count; ++i) std::cout << text;
    std::cout << std::endl;
}

void QuarvelError::PrintTitle(const std::string& title, const std::string& fill)
{
    for (int i = 0; i < 4; ++i) std::cout << fill;
    std::cout << "[ " << title << " ]";
    // A title longer than 72 bytes gets no trailing fill.
    const long rest = 72 - static_cast<long>(title.size());
    for (long i = 0; i < rest; ++i) std::cout << fill;
    std::cout << std::endl;
}
