// Handle of one open section index: its term dictionary and posting store.
//
// A plain record copied by value; copies share the two Berkeley DB handles,
// which only qsm_m::CloseIndex releases (once, by whoever opened them). A
// handle is used by one thread at a time.
#pragma once

#include <db.h>

#include <cstdint>
#include <string>

class Q_IDXHandler {
public:
    std::string secName;
    bool aux_flag = false;
    std::uint32_t df_in_segment = 0;  // documents per link on append
    DB* IDX_DB = nullptr;             // term dictionary "IDX_BTREE" (B-tree)
    DB* POST_DB = nullptr;            // posting store "POST_TABLE" (record numbers)
};
