// The twelve node system sections of an XML document table and the records
// that carry them in memory.
//
// Every element node of an XML table is one stored row; its place in the
// tree lives in reserved basic sections of that row ("SYS.RECID" ...
// "SYS.DATE"). `sys_section_t` is the fixed-width text snapshot used while a
// node is built or moved; `system_section_t` the parsed form handed to the
// result trees and the retrieval engine. Both are plain values owned by the
// caller; nothing here is shared between threads.
#pragma once

#include <cstdint>
#include <string>

#include "qsm/qsm.h"

namespace reru {

inline constexpr const char* SYS_RECID = "SYS.RECID";
inline constexpr const char* SYS_HEADER = "SYS.HEADER";
inline constexpr const char* SYS_TAIL = "SYS.TAIL";
inline constexpr const char* SYS_MERGE = "SYS.MERGE";
inline constexpr const char* SYS_TYPE = "SYS.TYPE";
inline constexpr const char* SYS_LEVEL = "SYS.LEVEL";
inline constexpr const char* SYS_PARENT = "SYS.PARENT";
inline constexpr const char* SYS_PREVIOUS = "SYS.PREVIOUS";
inline constexpr const char* SYS_NEXT = "SYS.NEXT";
inline constexpr const char* SYS_FIRSTCHILD = "SYS.FIRSTCHILD";
inline constexpr const char* SYS_ORDER = "SYS.ORDER";
inline constexpr const char* SYS_DATE = "SYS.DATE";

// The section that carries a node's XML text.
inline constexpr const char* NODE_DOCUMENT = "DOCUMENT";
// Named table sequence holding the last node id handed out.
inline constexpr const char* XML_SEQUENCE = "QUARVEL_SEQUENCE";
// Text returned by sys_section_t::value for a name that is no system section.
inline constexpr const char* NO_SYS_SECTION = "NO.SYS.SECTION";

// Deepest level a node may have: the level field holds two characters.
inline constexpr int MAX_NODE_LEVEL = 99;
// Largest node id and order the eight-character fields can hold.
inline constexpr std::uint32_t MAX_NODE_ID = 99999999u;

// True for the four sections that name another node.
bool is_link_section(const std::string& name);

}  // namespace reru

// Where a new or moved node goes relative to a pivot node.
// A fixed underlying type: a position taken from a request may hold any int,
// which the operations refuse.
enum position_t : int { pLEFT = 0, pRIGHT = 1, pDOWN = 2, pNONE = 3, pREPLACE = 4 };

// Fixed-width text snapshot of one node's system sections. The setters copy
// at most the field's room and answer whether the whole text fitted: a cut
// id or level would name another node, so callers refuse a value that does
// not fit.
struct sys_section_t {
    char recid[9];
    char merge[1025];
    char header[513];
    char tail[513];
    char type[2];
    char level[3];
    char parent[9];
    char previous[9];
    char next[9];
    char firstchild[9];
    char order[9];
    char date[15];

    sys_section_t();

    bool set_identity(const std::string& id);
    bool set_merge(const std::string& m);
    bool set_date(const std::string& d);
    bool set_path(const std::string& h, const std::string& t);
    bool set_vocation(const std::string& ty, const std::string& lv);
    bool set_affinity(const std::string& p, const std::string& prev, const std::string& nx, const std::string& fc,
                      const std::string& ord);

    // The field of one of the twelve system sections; "NO.SYS.SECTION" for
    // any other name.
    std::string value(const std::string& secName) const;
};

// Parsed system sections of one node (no header or tail).
struct system_section_t {
    q_rec_t recid = 0;
    std::string merge;
    std::string type;
    int level = 0;
    q_rec_t parent = 0;
    q_rec_t previous = 0;
    q_rec_t next = 0;
    q_rec_t firstchild = 0;
    int order = 0;
    std::string date;
};
