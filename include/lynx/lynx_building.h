// Building and dropping the summary databases of a volume: for every
// indexed section of the chosen tables and every term with at least
// docFreq documents, the term's documents with a vector weight each
// (w = ln(tf + 1) * idf / ln(stf + 1), idf = ln(N / df + 1) with the
// integer quotient), cut to the pruningSize heaviest when the list is
// longer than both bounds. The records are the summary store's
// (stores/summary_m.h: kept count, df, entries of document id and weight).
//
// Runs on an idle volume, with the tool's engine objects set up; it works
// with its own summary store object. Single-threaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qsm/postsize_t.h"
#include "qsm/table_schema.h"
#include "qsm/tbl_handler.h"
#include "stores/summary_m.h"

struct VectorWeight {
    std::uint32_t m_DID = 0;
    double m_Weight = 0;
    VectorWeight() = default;
    VectorWeight(std::uint32_t did, float weight) : m_DID(did), m_Weight(weight) {}
};
bool vectorRank(const VectorWeight& c1, const VectorWeight& c2);
bool vectorDID(const VectorWeight& c1, const VectorWeight& c2);

class LynxBuilding {
public:
    // 0; 100 when the summary directory or its status file cannot be used;
    // -1 when a region file cannot be removed; else the failing code of the
    // table lookup or the summary store.
    int ReBuilding(const std::string& dbName, const std::string& dbPath, const std::vector<std::string>& tblList,
                   const std::uint32_t& docFreq, const std::uint32_t& pruningSize);
    int DroppingTables(const std::string& dbName, const std::string& dbPath, const std::vector<std::string>& tableList);
    int MakingPostingFile(summary_m& pm, const summary_section_t& secID, const Q_TABLEHandler& qTable,
                          const Q_TABLE_SCHEMA& qSchema, const std::string& tblName, const std::string& secName,
                          const std::string& dataType, const std::uint32_t& docFreq, const std::uint32_t& pruningSize);
    // The kept entries packed as document id (4 bytes) and weight (8 bytes)
    // each, plus the record's pad byte: 0, or -1 without memory.
    int MakingVectorWeight(const postsize_t& ps, const char* pi, const std::uint32_t& docFreq,
                           const std::uint32_t& pruningSize, std::uint32_t& df, std::string& ppi);
    // 0 for stf 0 (such postings are left out of the records: they would
    // weigh infinitely).
    static double Weight(std::uint32_t tf, double idf, std::uint32_t stf);

    std::uint64_t m_totalTBLSize = 0;
};
