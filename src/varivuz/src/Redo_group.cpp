// Grouping an evaluated result for a first page: by schema, by table or by
// section values (a value may be split into several keys), with the hits of
// a group sorted by section values and only the largest groups kept.
#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>

#include "hit_section_reader.h"
#include "varivuz/Redo.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "share/diagnostics.h"

namespace {

enum { GROUP_NONE = -1, GROUP_BY_SCHEMA = 0, GROUP_BY_TABLE = 1, GROUP_BY_SECTION = 2 };

// The groups of a map in ascending key order, or descending.
template <class Map>
std::vector<RUVEVezideViriv_e> inKeyOrder(Map& groups, bool descending) {
    // The groups are moved out, so the map holds only emptied groups afterwards and must not be
    // read again.
    std::vector<RUVEVezideViriv_e> out;
    out.reserve(groups.size());
    for (auto& [k, g] : groups) out.push_back(std::move(g));
    if (descending) std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace

namespace {

// Sorts a group's hits by the first page's sort sections when it asks for it.
int sortGroup(Redo& redo, const REDOFirstPage_t& page, RUVEVezideViriv_e& group) {
    // A group limit of 0, a page without sort sections or a sort key of -1 leaves the hits in the
    // order they came.
    if (group.m_limitedTableSize == 0 || page.m_secList.empty() || page.m_bSortingByKey == -1) return 0;
    std::vector<set_post_t> sorted;
    int rc = 0;
    // The integer sort looks at the first section only, while the string sort receives the whole
    // section list.
    if (page.m_bSortingByKey == 1)
        rc = redo.SortIntSectionByOrder(group.m_didList, page.m_secList.front(), page.m_bSortingByOrder, sorted);
    else if (page.m_bSortingByKey == 0)
        rc = redo.SortStringSectionByOrder(group.m_didList, page.m_secList, page.m_bSortingByOrder, sorted, false);
    else
        return 0;  // no other sort is defined: the group stays as it is
    // The sort writes to a separate list, so a failure leaves the group's hits as they were.
    if (rc != 0) return rc;
    group.m_didList = std::move(sorted);
    group.m_limitedTableSize = page.m_limitedTableSize;
    return 0;
}

// Regroups the per-table hits by the text of their sections. Each hit's value is read, lower-cased
// and, for a special section, split into several keys; the hit is then counted under each
// non-empty key. The groups replace the table groups only at the end, so an error on the way
// leaves the old group list in place.
int bySection(Redo& redo, const REDOFirstPage_t& page, const bool& recent, ZEZORerevoVuri_v& result) {
    if (page.m_secList.empty()) return -2207;
    // Must come before the grouping: a group keeps only the first hits it meets, so reversing
    // decides which end of the table's list they come from.
    if (recent)
        for (RUVEVezideViriv_e& g : result.m_groupList) std::reverse(g.m_didList.begin(), g.m_didList.end());
    RedoSpecialGrp_t special;
    // Only the first section name decides whether the grouping is special; the section actually
    // read then comes from the special definition.
    const bool isSpecial = redo.CheckingSpecialSectionName(page.m_secList.front(), special);
    std::map<std::string, RUVEVezideViriv_e> groups;
    HitSectionReader reader(redo);
    for (const RUVEVezideViriv_e& tableGroup : result.m_groupList) {
        if (tableGroup.m_didList.empty()) continue;
        const std::uint32_t limit = tableGroup.m_limitedTableSize;
        for (const std::string& name : page.m_secList) {
            const std::string section = isSpecial ? special.m_section : name;
            short sid = 0;
            int rc = tablesInfo->FindSID(section, sid);
            if (rc != 0) return rc;
            for (const set_post_t& hit : tableGroup.m_didList) {
                // The reader is pointed at the hit's table before the value is asked for, since
                // the document number alone does not name a table.
                if ((rc = reader.table(hit.TID)) != 0) return rc;
                std::string value;
                bool memory = false;
                if ((rc = reader.value(hit.DID, section, value, memory)) != 0) return rc;
                // Values that differ only in the case of ASCII letters, such as News and NEWS,
                // fall into one group.
                lower_ascii(value);
                std::vector<std::string> keys;
                if (isSpecial)
                    redo.SpecialSectionParsing(value, special, keys);
                else
                    keys.push_back(value);
                for (const std::string& key : keys) {
                    // A hit whose value is empty joins no group and is not counted.
                    if (key.empty()) continue;
                    auto it = groups.find(key);
                    if (it == groups.end()) {
                        RUVEVezideViriv_e g;
                        g.m_SID = sid;
                        g.m_totalDF = 1;
                        g.m_limitedTableSize = limit;
                        g.m_group_by_key = key;
                        // With a limit of 0 the groups carry counts and no hits.
                        if (limit != 0) g.m_didList.push_back(hit);
                        groups.emplace(key, std::move(g));
                        continue;
                    }
                    // The count goes on past the limit while the list stops. With a limit of 2,
                    // the third hit of a key finds m_totalDF at 2, is not added, and raises the
                    // count to 3.
                    if (limit != 0 && it->second.m_totalDF < limit) it->second.m_didList.push_back(hit);
                    ++it->second.m_totalDF;
                }
            }
        }
    }
    result.m_groupList = inKeyOrder(groups, recent);
    return 0;
}

// Merges table groups of one schema. The first group met is moved in whole as the base, and later
// ones add their counts and append their hits.
int bySchema(Redo& redo, const REDOFirstPage_t& page, const bool& recent, ZEZORerevoVuri_v& result) {
    std::map<std::string, RUVEVezideViriv_e> groups;
    for (RUVEVezideViriv_e& g : result.m_groupList) {
        // The schema is found through the first hit's table, so a group without hits cannot be
        // placed and drops out, together with its count. The same happens when the schema lookup
        // fails.
        if (g.m_didList.empty()) continue;
        std::string schema;
        if (tablesInfo->FindSchemaName(g.m_didList.front().TID, schema) != 0) continue;
        auto it = groups.find(schema);
        if (it == groups.end()) {
            groups.emplace(schema, std::move(g));
            continue;
        }
        it->second.m_totalDF += g.m_totalDF;
        it->second.m_didList.insert(it->second.m_didList.end(), g.m_didList.begin(), g.m_didList.end());
    }
    result.m_groupList = inKeyOrder(groups, recent);
    // Sorting waits until the merge is complete, because each group must be ordered across the
    // hits of all its tables.
    for (RUVEVezideViriv_e& g : result.m_groupList)
        if (int rc = sortGroup(redo, page, g); rc != 0) return rc;
    return 0;
}

int byTable(Redo& redo, const REDOFirstPage_t& page, ZEZORerevoVuri_v& result) {
    for (RUVEVezideViriv_e& g : result.m_groupList) {
        if (int rc = sortGroup(redo, page, g); rc != 0) return rc;
        // The group's key becomes the table name, looked up by the first hit's table id. A group
        // without hits keeps the key it had.
        if (!g.m_didList.empty()) tablesInfo->FindTable(g.m_didList.front().TID, g.m_group_by_key);
    }
    return 0;
}

}  // namespace

int Redo::GroupByOption(const REDOFirstPage_t& page, const bool& recent, ZEZORerevoVuri_v& result) {
    // Returns before the group limit below, so an ungrouped page is never cut by
    // m_limitedGroupSize.
    if (page.m_bGroupByOption == GROUP_NONE) return 0;
    const auto began = std::chrono::steady_clock::now();
    int rc = 0;
    if (page.m_bGroupByOption == GROUP_BY_TABLE)
        rc = byTable(*this, page, result);
    else if (page.m_bGroupByOption == GROUP_BY_SCHEMA)
        rc = bySchema(*this, page, recent, result);
    else if (page.m_bGroupByOption == GROUP_BY_SECTION)
        rc = bySection(*this, page, recent, result);
    if (rc != 0) return rc;
    if (page.m_limitedGroupSize > 0) {
        // Being stable, the sort leaves groups that compare equal in the order the grouping gave
        // them. With no positive limit neither the sort nor the cut happens, and that order stands
        // for the whole list.
        std::stable_sort(result.m_groupList.begin(), result.m_groupList.end(), group_df_quick);
        if (result.m_groupList.size() > static_cast<std::size_t>(page.m_limitedGroupSize))
            result.m_groupList.resize(static_cast<std::size_t>(page.m_limitedGroupSize));
    }
    DiagText(DiagStream::Out) << "GRP time:" << std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count()
              << std::endl;
    return 0;
}
