// The open-table handle: the table's id, flags and names and its five
// Berkeley DB stores.
//
// Copies share the same Berkeley DB handles: the stores are closed once, by
// whoever opened the table (qsm_m::CloseTable), and every copy is then stale.
#pragma once

#include <db.h>

#include <cstdint>
#include <string>

class Q_TABLEHandler {
public:
    std::int16_t ID = 0;
    bool Type = false;      // XML document table
    bool aux_flag = false;  // stores use the auxiliary database
    std::uint32_t df_in_segment = 0;
    std::string TBLName;
    std::string alias;
    DB* STATIC_SEC_DB = nullptr;    // "STATIC_SECTION_TABLE" (record numbers)
    DB* VARIABLE_SEC_DB = nullptr;  // "VARIABLE_SECTION_TABLE" (record numbers)
    DB* PK_DB = nullptr;            // "PK_TABLE" of the primary-key file
    DB* SEQ_DB = nullptr;           // "SEQ_TABLE"
    DB* STATS_DB = nullptr;         // "STATS_TABLE"

    Q_TABLEHandler() = default;
    Q_TABLEHandler(const Q_TABLEHandler&) = default;
    Q_TABLEHandler& operator=(const Q_TABLEHandler&) = default;

    void clear() { *this = Q_TABLEHandler(); }
};
