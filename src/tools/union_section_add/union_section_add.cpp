// union_section_add: adds one union section (a name standing for several
// sections at query time) to a schema and to the schema copy of every table
// that uses it. Documents and indexes are not touched.
#include <iostream>
#include <string>
#include <vector>

#include "tools/section_add.h"
#include "tools/valid_check.h"

namespace vc = valid_check;

int main(int argc, char** argv) {
    if (argc != 7)
        return vc::print_usage(
            argv[0], " DBDir DBName schemaName secName alias \"secList\" ",
            {"", vc::kDirUsage, vc::kDbUsage, "  -schemaName : Schema Name ", "  -secName : Section Name ",
             "  -alias : section name alias ", "  -secList : section name list "});
    std::vector<std::string> members;
    vc::str_tokenize(argv[6], members, " ");
    const std::string db = argv[2], schema = argv[3], name = argv[4];
    std::string vol;
    if (vc::check_section_add(argv[1], db, name, vol) != 0) return 1;
    const Union_Section section(name, argv[5], members);
    vc::SectionAdd add;
    add.name = name;
    add.has = [&](const Q_TABLE_SCHEMA& s) {
        for (const Union_Section& u : s.US)
            if (name == u.unisecName) return true;
        return false;
    };
    add.append = [&](Q_TABLE_SCHEMA& s) { s.US.push_back(section); };
    add.table_mark = " table - ";
    add.copy_failure = "change table schema error..:";
    return vc::add_section(vol, db, schema, add);
}
