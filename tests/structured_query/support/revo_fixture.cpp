/*
 * Supplies statements parsed by the real REVOParser and a fixed set of schemas to check them
 * against.
 */
#include "support/revo_fixture.h"

std::unique_ptr<ManipulativeStatement> ParseSelect(const std::string& statement) {
    ManipulativeStatement* select = nullptr;
    SchemaViewStatement* view = nullptr;
    REVOParser parser;
    const int rc = parser.parseREVO(select, view, statement);
    // A statement such as SHOW TABLES fills in view instead of select; it is freed here, and
    // deleting null does nothing.
    delete view;
    std::unique_ptr<ManipulativeStatement> owned(select);
    return rc == 0 ? std::move(owned) : nullptr;
}

namespace {

Cschema_info_t schema(const std::string& name, const std::vector<std::string>& tables,
                      const std::vector<std::string>& sections) {
    Cschema_info_t s;
    s.schema_name = name;
    for (const std::string& t : tables) {
        Ctable_info_t table;
        table.table_name = t;
        s.tables.push_back(table);
    }
    for (const std::string& n : sections) {
        Cbasic_section_t section;
        section.section_name = n;
        s.basic_sections.push_back(section);
    }
    return s;
}

}  // namespace

std::vector<Cschema_info_t> TestSchemas() {
    // The names overlap on purpose of use: x is in four schemas, while aid and cid are in one
    // each, so both shared and unique names can be looked up.
    return {
        schema("library", {"book", "journal"}, {"title", "price", "year", "id", "x", "y", "z"}),
        schema("A", {"a"}, {"title", "id", "x", "y", "z"}),
        schema("B", {"b"}, {"name", "aid", "x", "y"}),
        schema("C", {"c"}, {"cid", "x"}),
        schema("staff", {"emp"}, {"dept", "name", "salary"}),
    };
}
