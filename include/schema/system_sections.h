// The system sections that every table schema begins with.
//
// "SYS.CDATE" and "SYS.UDATE" (creation and update dates) head every table;
// an XML document table continues with the twelve node sections "SYS.RECID"
// ... "SYS.DATE" that hold its tree. All are "DO_NOT_INDEX" with no options
// and the range -1/-1. Declared sections may not use the "SYS." prefix.
//
// The names and texts are constant data shared read-only; the lists and
// records returned belong to the caller.
#pragma once

#include <string>
#include <vector>

#include "qsm/section_type.h"

struct schema_system_section_t {
    const char* name;
    const char* data_type;
    const char* def_value;
};

// The system sections of a plain table (two) or of an XML table (fourteen),
// in schema order.
std::vector<schema_system_section_t> schema_system_section_list(bool xml_table);

// Appends the system sections, built as stored records, to `out`.
void append_system_sections(bool xml_table, std::vector<Basic_Section>& out);
