// section_relength: widens a fixed-width text section (QCHAR) of a schema
// and of every table that uses it; every stored document gets zero bytes
// inserted after the section's old bytes. Only growth is possible.
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "reru/rm_m.h"
#include "share/index_type.h"
#include "share/tool_stop.h"
#include "tools/valid_check.h"

namespace vc = valid_check;

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7)
        return vc::print_usage(
            argv[0], " DBDir DBName SchemaName SecName SecLen [backup_dir]",
            {vc::kDirUsage, vc::kDbUsage, "  -SchemaName : Schema Name ", "  -SecName : Section Name ",
             "  -SecLen : Section Length ", "  -backup_dir : Backup directory "});
    const std::string db = argv[2], schemaName = argv[3], name = argv[4];
    // A width beyond the schema model's limit is refused before anything is
    // copied or changed; one below the old width is refused at the first
    // table, before its documents change.
    long read_width = 0;
    if (vc::number_argument(argv[5], "SecLen", INT32_MIN, kMaxCharWidth, read_width) != 0) return 1;
    const int width = static_cast<int>(read_width);
    auto rm = std::make_unique<rm_m>();
    vc::SectionChange run;
    if (vc::start_section_change(*rm, argv[1], db, schemaName, name, argc == 7 ? argv[6] : nullptr, run) != 0) return 1;
    const std::string& vol = run.volume;
    const Q_TABLE_SCHEMA& schema = run.schema;
    const int kind = run.kind;
    if (kind != vc::kBasicKind) {
        std::cout << name << " is not basic section name." << std::endl;
        return 1;
    }
    if (vc::refuse_dependents(schema, name) != 0) return 1;

    Q_TABLE_SCHEMA changed = schema;
    Basic_Section* section = nullptr;
    for (Basic_Section& b : changed.BS)
        if (name == b.secName) section = &b;
    if (section->_type != QTYPE_QCHAR) {
        std::cout << name << " is not QCHAR data type section.." << std::endl;
        return 1;
    }
    // The width lives in the data-type text too: catalog texts and exports
    // are rebuilt from it.
    section->_size = width;
    const std::string type = "QCHAR[" + std::to_string(width) + "]";
    qsm_detail::copy_field(section->dataType, sizeof section->dataType, type);

    std::cout << std::endl << "Start " << name << " section resize " << std::endl;
    vc::print_line();
    for (const std::string& table : run.tables) {
        if (tool_stop::Requested()) return 1;  // a rerun finishes the change
        std::cout << "  - resize " << name << " section in " << table << " table." << std::endl;
        const int rc = vc::table_cycle(*rm, vol, db, table, [&](const Q_TABLEHandler& h, const Q_TABLE_SCHEMA& own) {
            // A copy that already has the new width was widened by an
            // earlier run: its records are not widened twice.
            bool done = false;
            for (const Basic_Section& b : own.BS)
                if (name == b.secName) done = b._size == width;
            int r = done ? 0 : rm->ResizeSection(nullptr, h, own, name, width);
            if (r != 0) {
                std::cout << "resize Section value error..:" << rm->err_msg(r) << std::endl;
                return r;
            }
            r = vc::replace_table_schema(*rm, h, changed);
            if (r != 0) std::cout << "change table schema error..:" << rm->err_msg(r) << std::endl;
            return r;
        });
        if (rc != 0) return 1;
    }
    std::cout << std::endl << "  -" << schemaName << " schema change : " << std::flush;
    if (vc::schema_cycle(*rm, vol, db, schemaName, schema, changed,
                         [](int, bool) { std::cout << "failure" << std::endl; }) != 0)
        return 1;
    rm.reset();
    std::cout << "ok" << std::endl;
    vc::print_line();
    std::cout << "Success !!" << std::endl;
    return 0;
}
