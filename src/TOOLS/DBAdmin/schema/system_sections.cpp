// The system sections of plain and XML document tables.
#include "schema/system_sections.h"

namespace {

// Supplies the system sections that are added to a table's own. All rows sit in one array with the
// plain-table rows first, so a plain table takes the front part and an XML table the whole.
const char* const kDate = "_QUARVEL_DATE_";

const schema_system_section_t kSections[] = {
    {"SYS.CDATE", "QDATE", kDate},
    {"SYS.UDATE", "QDATE", kDate},
    // XML document tables only, from here on.
    {"SYS.RECID", "QUINT", "0"},
    {"SYS.HEADER", "QCHAR[512]", ""},
    {"SYS.TAIL", "QCHAR[512]", ""},
    {"SYS.MERGE", "QCHAR[512]", ""},
    {"SYS.TYPE", "QCHAR[1]", ""},
    {"SYS.LEVEL", "QINT", ""},
    {"SYS.PARENT", "QUINT", "0"},
    {"SYS.PREVIOUS", "QUINT", "0"},
    {"SYS.NEXT", "QUINT", "0"},
    {"SYS.FIRSTCHILD", "QUINT", "0"},
    {"SYS.ORDER", "QINT", ""},
    {"SYS.DATE", "QDATE", kDate},
};

// Has to equal the number of rows above the XML part; a new plain row goes there and raises this
// count.
const std::size_t kPlainCount = 2;

}  // namespace

std::vector<schema_system_section_t> schema_system_section_list(bool xml_table) {
    const std::size_t n = xml_table ? sizeof(kSections) / sizeof(kSections[0]) : kPlainCount;
    return std::vector<schema_system_section_t>(kSections, kSections + n);
}

// Adds to the end of out without clearing it, so a second call would add the same names again.
void append_system_sections(bool xml_table, std::vector<Basic_Section>& out) {
    for (const schema_system_section_t& s : schema_system_section_list(xml_table))
        out.push_back(Basic_Section(s.name, s.data_type, "DO_NOT_INDEX", s.def_value));
}
