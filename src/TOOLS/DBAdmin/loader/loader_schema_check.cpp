// Consistency checks of a tagged-text loader schema (see
// loader/loader_schema.h): the basic checks need only the model, the table
// checks take what the load command read from the open database. The first
// failure decides and leaves its detail in m_errmsg.
#include <set>

#include "loader/loader_schema.h"
#include "schema_document.h"

// Each check runs only if the one before returned 0, so the code and the text in m_errmsg belong
// to the same failure. The checks assign m_errmsg, replacing any text left there by the parse.
int LoaderSchema::CheckBasic() {
    int rc = checkLoaderSchema();
    if (rc == 0) rc = checkDocStructure();
    if (rc == 0) rc = checkLoaderMap();
    return rc;
}

int LoaderSchema::checkLoaderSchema() {
    return loader_schema_detail::CheckSchemaRoot(m_database_name, m_volume_dir, m_quarvel_root, m_errmsg);
}

int LoaderSchema::checkDocStructure() {
    for (const doc_struct_t& doc : m_doc_struct) {
        if (doc.struct_name.empty()) {
            m_errmsg = "DocStructure name";
            return -5050;
        }
        if (doc.border_string.empty()) {
            m_errmsg = "DocStructure border-string";
            return -5052;
        }
        for (const doc_tag_t& tag : doc.tag_list) {
            if (tag.tag_name.empty()) {
                m_errmsg = "Tag name";
                return -5053;
            }
            // A skipped tag needs no section, and CheckTableSections passes over it too. The tag
            // name is required either way.
            if (!tag.do_skip && tag.mapping_section.empty()) {
                m_errmsg = "mapping-section in <Tag name : '" + tag.tag_name + "'>";
                return -5054;
            }
        }
    }
    return 0;
}

int LoaderSchema::checkLoaderMap() {
    for (const loader_map_t& map : m_loader_map) {
        // The address of the structure name is passed so that an empty one is refused; a null
        // pointer would leave that test out.
        const int rc = loader_schema_detail::CheckMapFields(map.table_name, &map.struct_name, map.encoding,
                                                            m_encoding_types, m_errmsg);
        if (rc != 0) return rc;
    }
    // Structure names only once every map has passed the field checks.
    for (const loader_map_t& map : m_loader_map) {
        // With two passes, a missing table in the third map (-5055) is reported ahead of an
        // unknown structure in the first (-5051).
        if (find_struct_idx(map.struct_name, m_doc_struct) < 0) {
            m_errmsg = "<LoaderMap doc-structure='" + map.struct_name + "'>";
            return -5051;
        }
    }
    return 0;
}

int LoaderSchema::CheckTable(const std::vector<std::string>& tables) {
    return loader_schema_detail::CheckEntryTables(m_loader_map, tables, m_errmsg);
}

// Checks only the maps of the given table, so a table that no map names gives 0. Each section of a
// tag that is not skipped must be among primary_sections, compared exactly.
int LoaderSchema::CheckTableSections(const std::string& table_name, const std::vector<std::string>& primary_sections) {
    const std::set<std::string> sections(primary_sections.begin(), primary_sections.end());
    for (const loader_map_t& map : m_loader_map) {
        if (map.table_name != table_name) continue;
        const int idx = find_struct_idx(map.struct_name, m_doc_struct);
        // An entry without a matching structure, such as one from XMLBULKLOAD, has no tags to
        // compare. The test also keeps -1 from being cast to an index below.
        if (idx < 0) continue;
        for (const doc_tag_t& tag : m_doc_struct[static_cast<size_t>(idx)].tag_list) {
            if (tag.do_skip || sections.count(tag.mapping_section) != 0) continue;
            m_errmsg = "<DocStructure mapping-section='" + tag.mapping_section + "'";
            return -5041;
        }
    }
    return 0;
}
