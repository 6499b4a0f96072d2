// The run shared by the section addition programs (basic_section_add,
// virtual_section_add, union_section_add) once the new section is built:
// the schema read, the duplicate refusal, each table's schema copy (and,
// for a basic section, its documents) changed in the table's own
// open/close cycle, and the schema record replaced last. A table whose own
// copy already has the section (an interrupted run) gets no second change
// of its documents. Prints every text of the run; nothing is shared.
#pragma once

#include <functional>
#include <string>

#include "qsm/table_schema.h"
#include "qsm/tbl_handler.h"

class rm_m;

namespace valid_check {

struct SectionAdd {
    std::string name;
    // Whether the schema has a section of the new one's kind by that name.
    std::function<bool(const Q_TABLE_SCHEMA&)> has;
    // Appends the new section to the schema's list of its kind.
    std::function<void(Q_TABLE_SCHEMA&)> append;
    // The documents' change, on the open table with its own schema copy
    // (null: none); prints "failure - " and the text on failure.
    std::function<int(rm_m&, const Q_TABLEHandler&, const Q_TABLE_SCHEMA&)> records;
    const char* table_mark;    // after the table name on the progress line
    const char* copy_failure;  // before the text when the copy cannot be replaced
};

// The start of an addition program's run: check_run, then the new name
// refused (" -- Invalid SecName") when it cannot become part of a file
// name. 0 or 1.
int check_section_add(const std::string& dir, const std::string& database, const std::string& name,
                      std::string& volume);

// The usage lines of the options that basic and virtual sections share:
// the synopsis line ("\t [" + lead + "alias ... idxEndPosition]") and the
// option lines from "  -alias" to "  -idxEndPosition".
void print_option_synopsis(const char* lead);
void print_option_lines();

// 0 after "Success !!", 1 after a printed failure.
int add_section(const std::string& volume, const std::string& database, const std::string& schema,
                const SectionAdd& add);

}  // namespace valid_check
