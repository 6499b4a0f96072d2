// Entries of the tree and flat result lists that turn a set of hit nodes of
// an XML table into trees a client can show (every hit with its ancestors,
// in document order). Plain values owned by the caller.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "reru/sys_section.h"

// Level of root nodes.
inline constexpr int root_level = 1;
// Levels 0..98 of the per-level work space of a tree build.
inline constexpr int RESULT_TREE_LEVELS = 99;

// Node at one level -> one of its children at the next level (0: the node is
// in the result without children). Equal keys keep their insertion order.
using searchTree_t = std::multimap<q_rec_t, q_rec_t>;

// One entry of the flat list with system sections.
struct result_sys_node_t {
    bool search_flag = false;
    std::int16_t table_id = 0;
    system_section_t system_section;

    result_sys_node_t() = default;
    result_sys_node_t(bool flag, const system_section_t& sys, std::int16_t tid)
        : search_flag(flag), table_id(tid), system_section(sys) {}
};

// One entry of the plain flat list.
struct result_node_t {
    std::int32_t level = 0;
    std::int16_t mark = 1;
    q_rec_t node_id = 0;
    bool search_flag = false;
    char merge[1025] = {};

    result_node_t() = default;
    result_node_t(std::int32_t lv, q_rec_t id, bool flag, const std::string& m);
};
