// Framed error reports (see dbadmin_error.h).
#include "dbadmin_error.h"

#include <iostream>

#include "share/quarvel_error.h"

namespace {
// Draws both edges of a block, so the opening and closing lines cannot differ in width.
void frame() { QuarvelError::PrintRepeatMsg("#", 80); }
void close_frame() {
    frame();
    // The flush in std::endl pushes out what std::cout holds before the caller goes on, perhaps to
    // end the run.
    std::cout << std::endl;
}
}  // namespace

// The file name is only printed, never opened, so a path that cannot be read is still reported.
void DBAdminError::PrintDSErrorMsg(const std::string& f, int e, const std::string& msg) {
    frame();
    std::cout << "ERROR in database schema file '" << f << "'" << std::endl;
    QuarvelError::PrintError(e, msg);
    close_frame();
}

void DBAdminError::PrintLSErrorMsg(const std::string& f, int e, const std::string& msg) {
    frame();
    std::cout << "ERROR in loader schema file '" << f << "'" << std::endl;
    QuarvelError::PrintError(e, msg);
    close_frame();
}

void DBAdminError::PrintErrorMsg(const std::string& msg) {
    frame();
    QuarvelError::PrintError(msg);
    close_frame();
}

void DBAdminError::PrintErrorMsg(int e) {
    frame();
    QuarvelError::PrintError(e);
    close_frame();
}

// Code and text go to PrintError together, inside one frame.
void DBAdminError::PrintErrorMsg(int e, const std::string& msg) {
    frame();
    QuarvelError::PrintError(e, msg);
    close_frame();
}
