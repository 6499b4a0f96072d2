// The index tools' fixture: database "db" with tables A (id 3) and B (id
// 1) of schema "s" (key ID; BODY indexed by token; NOTE not indexed; virtual section V
// over BODY and NOTE), documents appended online in logging mode so that
// every indexed section has its two store files, and NOTE given a pair of
// store files of its own that no tool may take. Beside it: reads of a
// table's files and key marks, and the built programs.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/test_files.h"

namespace index_tools_test {

// The built program src/tools/<name>/<name>.
std::string Tool(const std::string& name);
// Runs it with the arguments (standard output into `out`); its status.
int Exec(const std::string& name, const std::vector<std::string>& args, std::string& out, const std::string& cwd = "");

class IndexVolume {
public:
    // `a` and `b` documents in tables A and B (keys "k000", "k001", ...);
    // `indexed_cdate` gives the system section SYS.CDATE an index type.
    IndexVolume(int a = 3, int b = 2, bool indexed_cdate = false);
    const std::string& dir() const { return dir_.path(); }
    std::string file(const std::string& name) const { return dir_.file(name); }
    int status() const { return status_; }
    // Appends documents to a table in logging mode, indexed as they come
    // (`online`) or left for a bulk index run.
    int Append(const std::string& table, int first, int count, bool online = true);

    // Every file of the table in "data" (T.DOC, .T.PK, .T.S.IDX, .T.S.POST)
    // with its bytes.
    std::map<std::string, std::string> Files(const std::string& table) const;
    // Key -> indexed mark; empty when the table cannot be read.
    std::map<std::string, bool> Keys(const std::string& table) const;
    // Whether a file or directory exists under the volume.
    bool Has(const std::string& name) const;

private:
    TempDir dir_;
    int status_ = 0;
};

}  // namespace index_tools_test
