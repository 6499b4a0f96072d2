// The bulk build shared by table_index_build and section_index_build: a
// data manager on the volume (dictionaries from the root), the fixed memory
// budget, and the named sections of every stored document of the table
// indexed in one run. Prints the programs' lines on standard output and
// returns 0 or 1 (a program exit status). One thread; nothing is kept.
#pragma once

#include <string>
#include <vector>

namespace index_build {

// 1848 MB in kilobytes, the administration tool's default budget.
constexpr long long kBulkBudget = 1892352;

enum class Tool { Table, Section };

int build_sections(Tool tool, const std::string& vol, const std::string& root, const std::string& db,
                   const std::string& table, const std::vector<std::string>& sections);

}  // namespace index_build
