// Framed error reports of the administration tool: a block between two lines
// of 80 "#", followed by an empty line, on standard output. The caller
// decides what follows a report. Stateless.
#pragma once

#include <string>

class DBAdminError {
public:
    static void PrintDSErrorMsg(const std::string& f, int e, const std::string& msg);
    static void PrintLSErrorMsg(const std::string& f, int e, const std::string& msg);
    static void PrintErrorMsg(const std::string& msg);
    static void PrintErrorMsg(int e);
    static void PrintErrorMsg(int e, const std::string& msg);
};
