// The section addition programs' shared run (include/tools/section_add.h).
#include "tools/section_add.h"

#include <iostream>
#include <memory>

#include "reru/rm_m.h"
#include "share/file_util.h"
#include "share/tool_stop.h"
#include "tools/valid_check.h"

namespace valid_check {

// Adds a section to a schema and to the tables built on it. After the argument checks, add_section
// reads the schema and its table list, changes each table in a cycle of its own, and replaces the
// catalog record last. That order lets an interrupted run be repeated: the catalog still lacks the
// section, while finished tables show it in their own copy.
int check_section_add(const std::string& dir, const std::string& database, const std::string& name,
                      std::string& volume) {
    if (check_run(dir, database, nullptr, volume) != 0) return 1;
    if (!IsFileSafeName(name)) {
        std::cout << name << " -- Invalid SecName" << std::endl;
        return 1;
    }
    return 0;
}

void print_option_synopsis(const char* lead) {
    std::cout << "\t [" << lead << "alias delimstring delstring "
              << "stemming hanja stopword removeElementTag indexBigram "
              << "idxStartPosition idxEndPosition]" << std::endl;
}

void print_option_lines() {
    std::cout << "  -alias : section name alias " << std::endl
              << "  -delimstring : delimiter string (INDEX_BY_TOKEN) " << std::endl
              << "  -delstring : delete string (INDEX_BY_TOKEN) " << std::endl
              << "  -stemming : stemming option (0|1) " << std::endl
              << "  -hanja : hanja option (0|1) " << std::endl
              << "  -stopword : stopword (0|1) " << std::endl
              << "  -removeElementTag option : remove element tag option (0|1) " << std::endl
              << "  -indexBigram : Bigram option (0|1) " << std::endl
              << "  -idxStartPosition : start position to indexing " << std::endl
              << "  -idxEndPosition : end position to indexing " << std::endl;
}

int add_section(const std::string& volume, const std::string& database, const std::string& name,
                const SectionAdd& add) {
    auto rm = std::make_unique<rm_m>();
    Q_TABLE_SCHEMA schema;
    std::vector<std::string> tables;
    if (read_schema_and_tables(*rm, volume, database, name, true, schema, tables) != 0) return 1;
    // Tested against the catalog record, which gains the section only at the very end, so a rerun
    // after an interruption gets past this point.
    if (add.has(schema)) {
        std::cout << add.name << " is duplicated.." << std::endl;
        return 1;
    }
    std::cout << std::endl << "Start " << add.name << " section add" << std::endl;
    print_line();
    // schema stays as it was read, because schema_cycle needs it to restore the old record.
    Q_TABLE_SCHEMA changed = schema;
    add.append(changed);
    for (const std::string& table : tables) {
        // Stopped: the tables done keep the change, a rerun finishes it.
        if (tool_stop::Requested()) return 1;
        std::cout << "add " << add.name << " section into " << table << add.table_mark << std::flush;
        const int rc =
            table_cycle(*rm, volume, database, table, [&](const Q_TABLEHandler& h, const Q_TABLE_SCHEMA& own) {
                // The table's own copy tells whether its records were already converted. If a run
                // stopped after two of five tables, the rerun skips the record work for those two
                // and does it for the other three.
                if (add.records && !add.has(own)) {
                    const int r = add.records(*rm, h, own);
                    if (r != 0) {
                        std::cout << "failure - " << rm->err_msg(r) << std::endl;
                        return r;
                    }
                }
                // Written after the records, so a copy that has the section means the record work
                // had finished.
                const int r = replace_table_schema(*rm, h, changed);
                if (r != 0) std::cout << add.copy_failure << rm->err_msg(r) << std::endl;
                return r;
            });
        // The failed table ends the run before the catalog is touched.
        if (rc != 0) return 1;
        std::cout << " ok " << std::endl;
    }
    if (schema_cycle(*rm, volume, database, name, schema, changed, [](int code, bool) { print_db_error(code); }) != 0)
        return 1;
    // The rm_m is destroyed before success is announced.
    rm.reset();
    std::cout << std::endl << "Schema information is changed." << std::endl;
    print_line();
    std::cout << "Success !!" << std::endl;
    return 0;
}

}  // namespace valid_check
