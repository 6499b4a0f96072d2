// The documents of a lone table file written as the loader's tagged text.
#include <sys/stat.h>

#include <fstream>
#include <iostream>

#include "orphan_table.h"
#include "reconstruct/reconstruct_m.h"
#include "share/iconv_str.h"

using reconstruct::OrphanTable;

namespace {

// True when both paths name one existing file.
bool same_file(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

int reconstruct_m::extract_doc(const Q_TABLE_SCHEMA& schema, const std::string& docFile, const std::string& delimiter,
                               const std::string& outFile, const std::string& encoding) {
    // Opening the output truncates it: never when it is the document file.
    if (same_file(docFile, outFile)) {
        std::cout << outFile << " is the document file itself" << std::endl;
        return 1;
    }
    std::ofstream out(outFile, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::cout << outFile << " output file open error" << std::endl;
        return 1;
    }
    OrphanTable doc;
    if (doc.open(docFile) != 0) return 1;
    const bool euckr = encoding == "euckr";
    int rc = doc.walk(*rm_, schema, [&](q_rec_t, std::vector<section_t>& sections) {
        std::string text = delimiter + "\n";
        for (const section_t& s : sections)
            text += "#" + s.secName + "=" + (euckr ? UECONVCODE(s.secVal) : s.secVal) + "\n";
        text += "\n";
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        return out ? 0 : 1;
    });
    out.close();
    if (!out) {
        std::cout << outFile << " output file write error" << std::endl;
        if (rc == 0) rc = 1;
    }
    if (rc != 0) return rc;
    return doc.close();
}
