// Framed error reports of the tool.
#include <gtest/gtest.h>

#include "common/captured_stdout.h"

#include <iostream>
#include <sstream>

#include "admin/dbadmin_error.h"

namespace {

// Checks the exact text that the DBAdminError printers write to standard output, by capturing each
// call and comparing the whole string. A report is framed by a line of 80 '#' characters above and
// below it, and one empty line follows the lower frame.
const std::string kFrame = std::string(80, '#') + "\n";

}  // namespace

TEST(DBAdminError, FramedReports) {
    EXPECT_EQ(
        CapturedStdout([] { DBAdminError::PrintLSErrorMsg("load.xml", -5103, ""); }),
        kFrame + "ERROR in loader schema file 'load.xml'\nERROR(-5103): Database does not exist\n" + kFrame + "\n");
    // An empty file name still prints its quotes, and a detail text adds its own indented line.
    EXPECT_EQ(CapturedStdout([] { DBAdminError::PrintDSErrorMsg("", -5104, "db=x"); }),
              kFrame + "ERROR in database schema file ''\nERROR(-5104): Database already exists\n   - db=x\n" + kFrame +
                  "\n");
    EXPECT_EQ(CapturedStdout([] { DBAdminError::PrintErrorMsg(std::string()); }), kFrame + "ERROR: \n" + kFrame + "\n");
    // A code with no text ends right after "): ".
    EXPECT_EQ(CapturedStdout([] { DBAdminError::PrintErrorMsg(-1); }), kFrame + "ERROR(-1): \n" + kFrame + "\n");
    EXPECT_EQ(CapturedStdout([] { DBAdminError::PrintErrorMsg(-5103, "x"); }),
              kFrame + "ERROR(-5103): Database does not exist\n   - x\n" + kFrame + "\n");
}
