// The volume version check.
#include "share/version_file.h"

#include "share/diagnostics.h"
#include "share/file_util.h"
#include "share/string_util.h"

// Ties a volume directory to the program's version through a VERSION file. createVersionFile
// writes the program's version string there, and checkVersionFile reads it back and accepts the
// volume when the part before the last dot agrees.
int checkVersionFile(const std::string& dir) {
    const std::string path = dir + (dir.empty() || dir.back() != '/' ? "/" : "") + "VERSION";
    std::string text;
    FileUtil files;
    if (int rc = files.ReadFile2(path, text); rc < 0) {
        DiagText(DiagStream::Out) << "WARNING : Failed in reading QUARVEL VERSION file(" << path << ")\n"
                  << "if you use QUARVEL version 3.1.x, retry after create file" << path << ")\n"
                  << std::flush;
        // The read's own negative code goes back, while a version mismatch gives -1.
        return rc;
    }
    // An editor's closing newline would otherwise show up in the error message.
    StringUtil::TrimString(text, " \n");
    const std::string own = QUARVEL_PROGRAM_VERSION;
    const size_t p = own.rfind('.');
    // For "3.1.4" the last dot is at 3, so "3.1" is compared: a stored "3.1.9" passes and "3.2.4"
    // is refused.
    if (own.compare(0, p, text, 0, p) == 0 && text.size() >= p) return 0;
    DiagText(DiagStream::Out) << "ERROR : this version(" << own << ") is not compatable with built versin(" << text << ")\n"
              << std::flush;
    return -1;
}

int createVersionFile(const std::string& dir) {
    const std::string path = dir + "/VERSION";
    FileUtil files;
    if (files.CreateFile(path) != 0) {
        DiagText(DiagStream::Out) << "ERROR : Failed in creating QUARVEL VERSION file(" << path << ")" << std::endl;
        return -1;
    }
    if (files.WriteFile(path, QUARVEL_PROGRAM_VERSION) != 0) {
        DiagText(DiagStream::Out) << "ERROR : Failed in writing QUARVEL VERSION file(" << path << ")" << std::endl;
        return -1;
    }
    return 0;
}
