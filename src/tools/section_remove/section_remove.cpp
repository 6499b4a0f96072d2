// section_remove: removes one basic, virtual or union section from a schema
// and from every table that uses it: a basic section's bytes or variable
// records are cut out of every stored document, and the index stores of a
// basic or virtual section are destroyed. Key sections and sections that
// others are built from are refused.
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "reru/rm_m.h"
#include "share/tool_stop.h"
#include "tools/valid_check.h"

namespace vc = valid_check;

namespace {

const char* kind_word(int kind) {
    return kind == vc::kBasicKind ? "basic" : kind == vc::kVirtualKind ? "virtual" : "union";
}

// The schema without the section of that kind and name.
Q_TABLE_SCHEMA without(const Q_TABLE_SCHEMA& schema, int kind, const std::string& name) {
    Q_TABLE_SCHEMA s = schema;
    if (kind == vc::kBasicKind)
        std::erase_if(s.BS, [&](const Basic_Section& b) { return name == b.secName; });
    else if (kind == vc::kVirtualKind)
        std::erase_if(s.VS, [&](const Virtual_Section& v) { return name == v.virsecName; });
    else
        std::erase_if(s.US, [&](const Union_Section& u) { return name == u.unisecName; });
    return s;
}

// One table's change in its own open/close cycle: the documents (basic), the
// schema copy, the index stores (basic, virtual).
int change_table(rm_m& rm, const std::string& vol, const std::string& db, const std::string& table, int kind,
                 const std::string& name, const Q_TABLE_SCHEMA& changed) {
    auto failure = [&](int rc) {
        std::cout << "Failure..:" << rm.err_msg(rc) << std::endl;
        return rc;
    };
    auto work = [&](const Q_TABLEHandler& h, const Q_TABLE_SCHEMA& own) {
        if (kind == vc::kBasicKind) {
            std::cout << "  - delete section : " << std::flush;
            int own_kind = vc::kUnknownKind;
            bool variable = false;
            // A table whose own copy has lost the section already was done
            // by an earlier run: its records are not cut a second time.
            if (vc::sectype_check(own, name, own_kind, variable) == 0 && own_kind == vc::kBasicKind) {
                const int rc = variable ? rm.DropVariableSection(nullptr, h, own, name)
                                        : rm.DropStaticSection(nullptr, h, own, name);
                if (rc != 0) return failure(rc);
            }
            std::cout << (variable ? " ok " : "ok") << std::endl;
        }
        std::cout << "  - change schema in the table : " << std::flush;
        const int rc = vc::replace_table_schema(rm, h, changed);
        return rc == 0 ? 0 : failure(rc);
    };
    auto indexes = [&](const Q_TABLE_SCHEMA& own) {
        std::cout << "ok" << std::endl;
        if (kind == vc::kUnionKind) return 0;
        std::cout << "  - destroy index : " << std::flush;
        int own_kind = vc::kUnknownKind;
        bool variable = false;
        int rc = vc::sectype_check(own, name, own_kind, variable) == 0 ? rm.DestroyIndex(table, own, name) : -4313;
        // No index files (never indexed), or one left alone by an earlier
        // removal: whatever is there goes.
        int removed = 0;
        if (rc == -4313) rc = rm.remove_index_files(table, name, removed);
        if (rc != 0) return failure(rc);
        std::cout << "ok" << std::endl << std::endl;
        return 0;
    };
    return vc::table_cycle(rm, vol, db, table, work, indexes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6)
        return vc::print_usage(argv[0], " DBDir DBName SchemaName SecName [backup_dir]",
                               {vc::kDirUsage, vc::kDbUsage, "  -SchemaName : Schema Name ",
                                "  -SecName : Section Name ", "  -backup_dir : backup directory "});
    const std::string db = argv[2], schemaName = argv[3], name = argv[4];
    auto rm = std::make_unique<rm_m>();
    vc::SectionChange run;
    if (vc::start_section_change(*rm, argv[1], db, schemaName, name, argc == 6 ? argv[5] : nullptr, run) != 0) return 1;
    const std::string& vol = run.volume;
    const Q_TABLE_SCHEMA& schema = run.schema;
    const int kind = run.kind;
    if (vc::refuse_dependents(schema, name) != 0) return 1;

    const Q_TABLE_SCHEMA changed = without(schema, kind, name);
    std::cout << "Start " << name << " " << kind_word(kind) << " section drop" << std::endl;
    vc::print_line();
    for (const std::string& table : run.tables) {
        if (tool_stop::Requested()) return 1;  // a rerun finishes the change
        std::cout << "drop " << name << " " << kind_word(kind) << " section from " << table << " table." << std::endl;
        if (change_table(*rm, vol, db, table, kind, name, changed) != 0) {
            std::cout << table << " table schema change -- failure. " << std::endl;
            return 1;
        }
    }
    std::cout << std::endl;
    const int rc = vc::schema_cycle(*rm, vol, db, schemaName, schema, changed, [&](int code, bool at_close) {
        if (at_close)
            vc::print_db_error(code);
        else
            std::cout << "Failure..:" << rm->err_msg(code) << std::endl;
    });
    if (rc != 0) {
        std::cout << schemaName << " schema change -- failure. " << std::endl;
        return 1;
    }
    if (kind == vc::kUnionKind) std::cout << std::endl;
    std::cout << " ok " << std::endl;
    vc::print_line();
    rm.reset();
    std::cout << "Success !!" << std::endl;
    return 0;
}
