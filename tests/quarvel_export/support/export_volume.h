// The volumes of the export tests: database "lib" with a keyed plain table
// (BOOKS, Korean alias, stop words, virtual and union sections), a table
// without key (MEMOS) and an XML-type table (XDOC), and the runs of
// quarvel_export on them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/test_files.h"
#include "dm/data_manager.h"

// "제목", "도서", "그리고", "없음" in UTF-8.
extern const std::string kTitleWord, kBookWord, kAndWord, kNoneWord;

class ExportVolume {
public:
    // Builds the volume under a fresh directory; `status` 0 when it was
    // made. With `blob` BOOKS has a QBLOB section, COVER, which tagged text
    // cannot carry.
    explicit ExportVolume(bool blob = true);
    int status = -1;
    TempDir dir;
    std::string vol;   // dir/vol
    std::string base;  // dir/out, the base directory of the bundles

    // Appends documents to a table (sections by name).
    int add(const std::string& table, const std::vector<std::vector<std::pair<std::string, std::string>>>& docs);

    // Stores n small documents in MEMOS through the bulk insertion
    // (unindexed), "TEXT" numbered from 1.
    int bulk_memos(int n);

    // Runs quarvel_export with the arguments (in `cwd`, default the base
    // directory); its exit status.
    int run(const std::vector<std::string>& args, std::string& out, const std::string& cwd = "") const;
    // A file of the bundle of "lib" (relative to the bundle root).
    std::string bundle(const std::string& path) const;
};
