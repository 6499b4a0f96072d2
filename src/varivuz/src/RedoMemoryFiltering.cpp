// Memory filtering of a result by conditions on memory-resident sections.
#include "varivuz/RedoMemoryFiltering.h"

#include <cctype>
#include <cstdlib>
#include <iostream>

#include "qsm/table_schema.h"
#include "qsm/tbl_handler.h"
#include "reru/reru.h"
#include "stores/mem_m.h"
#include "varivuz/RedoUtil.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "share/diagnostics.h"

namespace {

// The order in which two values compare. compare() converts its strings by it, and Passes() uses
// it to choose between equality of numbers and a match on text.
enum class Kind { Text, Integer, Float };

// Data types not named here, unknown ones included, fall to Text and so compare byte by byte.
Kind kindOf(const std::string& dataType) {
    if (dataType == "QFLOAT") return Kind::Float;
    if (dataType == "QINT" || dataType == "QUINT" || dataType == "QBOOL") return Kind::Integer;
    return Kind::Text;
}

// -1, 0, 1 as a is below, equal to or above b under the kind's order.
int compare(Kind kind, const std::string& a, const std::string& b) {
    if (kind == Kind::Float) {
        const double x = std::strtod(a.c_str(), nullptr), y = std::strtod(b.c_str(), nullptr);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // Whole numbers are compared as numbers because text order would put "10" below "9".
    if (kind == Kind::Integer) {
        // 64 bits: unsigned values above 2^31 keep their order.
        const long long x = std::strtoll(a.c_str(), nullptr, 10), y = std::strtoll(b.c_str(), nullptr, 10);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const int c = a.compare(b);  // unsigned bytes, a prefix first
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

// Decides one condition on one value. Value and terms are lowercased first, so text matches
// regardless of case. A condition without terms passes nothing.
bool RedoMemoryFiltering::Passes(const RureDavar& k, const std::string& dataType, const std::string& rawValue) {
    if (k.Terms.empty()) return false;
    const Kind kind = kindOf(dataType);
    const std::string value = RedoUtil::StrToLower(rawValue);
    const std::string t0 = RedoUtil::StrToLower(k.Terms[0]);
    switch (k.OperandType) {
        case QOPERAND_LESSTHAN: return compare(kind, value, t0) < 0;
        case QOPERAND_LESSEQUAL: return compare(kind, value, t0) <= 0;
        case QOPERAND_GREATERTHAN: return compare(kind, value, t0) > 0;
        case QOPERAND_GREATEREQUAL: return compare(kind, value, t0) >= 0;
        case QOPERAND_RANGE: {
            if (k.Terms.size() < 2) return false;
            const std::string t1 = RedoUtil::StrToLower(k.Terms[1]);
            // Both bounds are inclusive: with the terms 10 and 20 an integer value of 20 passes
            // and 21 does not.
            return compare(kind, t0, value) <= 0 && compare(kind, value, t1) <= 0;
        }
        default:
            // Any other operand type asks for a match: equal numbers for the numeric kinds, a
            // substring for QSTRING, the whole value for other text.
            if (kind != Kind::Text) return compare(kind, value, t0) == 0;
            if (dataType == "QSTRING") return value.find(t0) != std::string::npos;
            if (dataType.find("QCHAR") != std::string::npos) return value == t0;
            return value == t0;
    }
}

// True when each listed table is in memory and holds the section there. One missing table or
// section makes it false, and an empty list gives true.
bool RedoMemoryFiltering::CheckingMemoryDB(const std::vector<std::string>& tableList, const std::string& secName) {
    for (const std::string& name : tableList) {
        const memory_table_t* table = mem_m ? mem_m->MEMDB.get_tableMap(name) : nullptr;
        if (!table || !table->get_secMap(secName)) return false;
    }
    return true;
}

// Keeps the hits that satisfy all the conditions. There is one output group per input group, even
// when nothing in it passes, and groups are appended to newResultIR without clearing it.
int RedoMemoryFiltering::MemoryFiltering(const std::vector<RureDavar>& filteringQuery,
                                         const std::vector<RUVEVezideViriv_e>& resultIR, std::uint32_t& totalDF,
                                         std::vector<RUVEVezideViriv_e>& newResultIR) {
    totalDF = 0;
    // Nothing to filter is an error when there are conditions and success when there are none.
    if (resultIR.empty()) return filteringQuery.empty() ? 0 : -2800;
    // Data types per condition, for the table in hand.
    std::vector<std::string> types(filteringQuery.size());
    Q_TABLEHandler table;
    Q_TABLE_SCHEMA schema;
    bool open = false;
    for (const RUVEVezideViriv_e& g : resultIR) {
        RUVEVezideViriv_e kept;
        kept.m_limitedTableSize = g.m_limitedTableSize;
        for (const set_post_t& hit : g.m_didList) {
            // Table, schema and condition types are looked up again when the table changes, so
            // hits grouped by table cost one lookup per table.
            if (!open || hit.TID != table.ID) {
                int rc = tablesInfo ? tablesInfo->FindTable(hit.TID, table, schema) : -2102;
                if (rc != 0) return rc;
                open = true;
                for (std::size_t k = 0; k < filteringQuery.size(); ++k)
                    tablesInfo->FindTable(table.TBLName, filteringQuery[k].SectionName, types[k]);
            }
            bool pass = true;
            // The conditions are joined by AND, and the first that fails ends the loop, which
            // spares the remaining reads.
            for (std::size_t k = 0; pass && k < filteringQuery.size(); ++k) {
                const RureDavar& cond = filteringQuery[k];
                std::string value;
                int rc = mem_m ? mem_m->findSectionInMemory(table.TBLName, cond.SectionName, hit.DID, value) : -6004;
                // A value that memory lacks or marks as too long is read from the stored section
                // instead.
                if (rc != 0 || value == QUARVEL_MEMDB_NOTFOUND || value == QUARVEL_MEMDB_TOO_LONG) {
                    section_t sec;
                    rc = rm ? rm->ReadSection(nullptr, table, schema, hit.DID, cond.SectionName, sec) : -2999;
                    if (rc != 0) {
                        DiagText(DiagStream::Out) << "error:" << rc << '\n';
                        // A failed read drops this document and the filtering goes on, whereas a
                        // failed table lookup above ends the whole call.
                        pass = false;
                        break;
                    }
                    value = sec.secVal;
                }
                pass = Passes(cond, types[k], value);
            }
            if (pass) kept.m_didList.push_back(hit);
        }
        // Counted from the kept hits, so the group's count and the sum in totalDF match the lists
        // returned.
        kept.m_totalDF = static_cast<std::uint32_t>(kept.m_didList.size());
        totalDF += kept.m_totalDF;
        newResultIR.push_back(kept);
    }
    return 0;
}
