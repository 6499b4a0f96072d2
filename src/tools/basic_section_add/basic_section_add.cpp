// basic_section_add: adds one basic section to a schema and to every table
// that uses it; each stored document gets the section's initial value (a
// fixed-record section) or an empty slot (a variable one). No index is
// built.
#include <cstdint>
#include <iostream>
#include <string>

#include "reru/rm_m.h"
#include "tools/section_add.h"
#include "tools/valid_check.h"

namespace vc = valid_check;

namespace {

void usage(const char* program) {
    std::cout << "Usage:" << program << " DBDir DBName schemaName secName dataType idxType " << std::endl;
    vc::print_option_synopsis("defValue ");
    vc::print_lines({"", vc::kDirUsage, vc::kDbUsage, "  -schemaName : Schema Name ", "  -secName : Section Name ",
                     "  -dataType : Data type ", "  -idxType : Index  type ", "", "  -defValue : Default value "});
    vc::print_option_lines();
}

bool flag(const char* arg) { return std::string(arg) == "1"; }

// The width of a QCHAR data type sizes every document's fixed record: it
// must lie within what the schema model allows. 0, or 1 after the text.
int check_char_width(const std::string& data_type) {
    if (DataTypeCode(data_type) != QTYPE_QCHAR) return 0;
    const std::string::size_type lb = data_type.find('[');
    long width = 0;
    return vc::number_argument(lb == std::string::npos ? "" : data_type.substr(lb + 1), "QCHAR width of " + data_type,
                               1, kMaxCharWidth, width);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7 && argc != 18) {
        usage(argv[0]);
        return 1;
    }
    const std::string db = argv[2], schema = argv[3], name = argv[4];
    if (check_char_width(argv[5]) != 0) return 1;
    int start = -1, end = -1;
    if (argc == 18 && vc::index_positions(argv[16], argv[17], start, end) != 0) return 1;
    std::string vol;
    if (vc::check_section_add(argv[1], db, name, vol) != 0) return 1;
    // Without the options the section has no index range (-1, -1): a 0, 0
    // range would index only the first character.
    const Basic_Section section =
        argc == 7 ? Basic_Section(name, "", argv[5], argv[6], "", "", "", false, false, false, false, false, -1, -1)
                  : Basic_Section(name, argv[8], argv[5], argv[6], argv[7], argv[9], argv[10], flag(argv[11]),
                                  flag(argv[12]), flag(argv[13]), flag(argv[14]), flag(argv[15]), start, end);
    vc::SectionAdd add;
    add.name = name;
    add.has = [&](const Q_TABLE_SCHEMA& s) {
        for (const Basic_Section& b : s.BS)
            if (name == b.secName) return true;
        return false;
    };
    add.append = [&](Q_TABLE_SCHEMA& s) { s.BS.push_back(section); };
    add.records = [&](rm_m& rm, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& own) {
        return section._static_section ? rm.AddStaticSection(nullptr, table, own, section)
                                       : rm.AddVariableSection(nullptr, table, own, section);
    };
    add.table_mark = " table -";
    add.copy_failure = "failure -:";
    return vc::add_section(vol, db, schema, add);
}
