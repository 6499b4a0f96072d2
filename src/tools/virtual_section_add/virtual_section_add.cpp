// virtual_section_add: adds one virtual section (an index over several
// basic sections) to a schema and to the schema copy of every table that
// uses it. Documents are not touched; the index is built later.
#include <iostream>
#include <string>
#include <vector>

#include "tools/section_add.h"
#include "tools/valid_check.h"

namespace vc = valid_check;

namespace {

void usage(const char* program) {
    std::cout << "Usage:" << program << " DBDir DBName schemaName secName idxType \"secList\" " << std::endl;
    vc::print_option_synopsis("");
    vc::print_lines({"", vc::kDirUsage, vc::kDbUsage, "  -schemaName : Schema Name ", "  -secName : Section Name ",
                     "  -idxType : Index  type ", "  -secList : basic section name list ", ""});
    vc::print_option_lines();
}

bool flag(const char* arg) { return std::string(arg) == "1"; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7 && argc != 17) {
        usage(argv[0]);
        return 1;
    }
    std::vector<std::string> sources;
    vc::str_tokenize(argv[6], sources, " ");
    const std::string db = argv[2], schema = argv[3], name = argv[4];
    int start = -1, end = -1;
    if (argc == 17 && vc::index_positions(argv[15], argv[16], start, end) != 0) return 1;
    std::string vol;
    if (vc::check_section_add(argv[1], db, name, vol) != 0) return 1;
    // Without the options the section has no index range (-1, -1): a 0, 0
    // range would index only the first character.
    const Virtual_Section section =
        argc == 7 ? Virtual_Section(name, "", argv[5], "", "", false, false, false, false, false, -1, -1, sources)
                  : Virtual_Section(name, argv[7], argv[5], argv[8], argv[9], flag(argv[10]), flag(argv[11]),
                                    flag(argv[12]), flag(argv[13]), flag(argv[14]), start, end, sources);
    vc::SectionAdd add;
    add.name = name;
    add.has = [&](const Q_TABLE_SCHEMA& s) {
        for (const Virtual_Section& v : s.VS)
            if (name == v.virsecName) return true;
        return false;
    };
    add.append = [&](Q_TABLE_SCHEMA& s) { s.VS.push_back(section); };
    add.table_mark = " table - ";
    add.copy_failure = "change table schema error..:";
    return vc::add_section(vol, db, schema, add);
}
