// Documents of a table's primary-key pages, and the hits of a stored set
// with the greatest values of one section.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <new>

#include "redo_fields.h"
#include "reru/reru.h"
#include "share/console_text.h"
#include "stores/set_m.h"
#include "varivuz/Redo.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "share/diagnostics.h"

// PrimaryKey supplies the page as two parallel lists, the keys and their entities, and each
// entity's document is then read by its DID. Documents are appended to what docs already holds,
// and a read that fails ends the call with the earlier ones left in place.
int Redo::PrimaryKeyList(const int& type, const std::string& key, const std::uint32_t& count,
                         const std::string& tableName, const std::vector<std::string>& sections,
                         std::vector<Document_t>& docs) {
    if (tableName.empty()) return -2100;
    std::vector<std::string> keys;
    std::vector<pkentity_t> entities;
    short tid = 0;
    // The count is capped before the cast because a value above 0x7fffffff does not fit a 32-bit
    // int: 0xffffffff would turn into -1.
    int rc = PrimaryKey(type, tableName, key, static_cast<int>(std::min<std::uint32_t>(count, 0x7fffffff)), keys,
                        entities, tid);
    if (rc != 0) return rc;
    Q_TABLEHandler table;
    Q_TABLE_SCHEMA schema;
    if ((rc = tablesInfo->FindTable(tid, table, schema)) != 0) return rc;
    for (std::size_t i = 0; i < keys.size() && i < entities.size(); ++i) {
        std::vector<section_t> doc;
        std::string pk;
        if ((rc = CR(table, schema, entities[i].DID, sections, doc, pk, false)) != 0) return rc;
        docs.emplace_back(tid, entities[i].DID, 0.0, keys[i], doc);
    }
    return 0;
}

// Reads one number per hit of the stored set, from the section held in memory if there is one and
// otherwise from the document, and returns the hits with the greatest numbers. The hits are
// returned in no particular order of value.
int Redo::MaxSectionValueList(const q_rec_t& setNum, const std::string& target, const std::uint32_t& count,
                              const std::vector<std::string>& sections, std::vector<Document_t>& docs) {
    std::vector<set_post_t> hits;
    unsigned estimated = 0;
    int rc = sm->Set_read(setNum, estimated, hits);
    if (rc != 0) {
        DiagText(DiagStream::Out) << sm->err_msg(rc) << std::endl;
        return rc;
    }
    DiagText(DiagStream::Out) << "SID:" << setNum << "DF:" << estimated << " CNTL:" << count << std::endl;

    struct Value {
        std::size_t hit;
        double value;
    };
    std::vector<Value> values;
    try {
        values.reserve(hits.size());
    } catch (const std::bad_alloc&) {
        DiagText(DiagStream::Err) << __FILE__ << ":" << __LINE__ << "(out of memory)" << std::endl;
        return -2907;
    }
    std::vector<std::string> readList = sections;
    readList.push_back(target);
    Q_TABLEHandler table;
    Q_TABLE_SCHEMA schema;
    // The flag is needed beside lastTid, whose start value 0 could equal the first hit's table id.
    // The lookup is repeated just where the id changes between neighbouring hits.
    bool looked = false;
    short lastTid = 0;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const set_post_t& hit = hits[i];
        if (!looked || hit.TID != lastTid) {
            if ((rc = tablesInfo->FindTable(hit.TID, table, schema)) != 0) {
                DiagText(DiagStream::Out) << "TID:" << hit.TID << std::endl;
                return rc;
            }
            looked = true;
            lastTid = hit.TID;
        }
        std::string text;
        if (FindMemorySection(table, target, hit.DID, text) != 0) {
            std::vector<section_t> doc;
            std::string pk;
            if ((rc = CR(table, schema, hit.DID, readList, doc, pk, false)) != 0) {
                DiagText(DiagStream::Out) << "WARNING:(" << rc << "): Reading Document" << std::endl;
                // An unreadable document is passed over, so values can end up shorter than hits.
                // That is why each value carries the position of its hit.
                continue;
            }
            text.clear();  // a document without the section counts 0
            for (const section_t& s : doc)
                if (s.secName == target) {
                    text = s.secVal;
                    break;
                }
        }
        // strtod takes the leading number, so "12.5kg" counts 12.5, and empty or non-numeric text
        // counts 0.
        values.push_back({i, std::strtod(text.c_str(), nullptr)});
    }

    // A count not below the number of values takes them all.
    const bool all = count == 0 || count >= values.size();
    const std::size_t taken = all ? values.size() : count;
    // This selects without sorting: values 3, 9, 5, 7 with count 2 leave 9 and 7 in front, in
    // either order. Here the count is at least 1 and below the number of values, so the position
    // given to nth_element exists.
    if (!all)
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(taken) - 1, values.end(),
                         [](const Value& a, const Value& b) { return a.value > b.value; });
    for (std::size_t i = 0; i < taken; ++i) {
        const set_post_t& hit = hits[values[i].hit];
        // The value is reported with six significant digits, not as stored: 1234567 comes out as
        // 1.23457e+06.
        const std::string text = redo_fields::real(values[i].value);
        docs.emplace_back(hit.TID, hit.DID, 0.0, std::string(), std::vector<section_t>{section_t(target, text)});
        DiagText(DiagStream::Out) << "TID:" << hit.TID << " DID:" << hit.DID << " V:" << ToConsole(text) << std::endl;
    }
    DiagText(DiagStream::Out) << "size:" << taken << std::endl;
    return 0;
}
