// The XML facade of the retrieval engine: what the request handlers call to
// read XML tables (one row per element node, the tree in the rows' system
// sections): the nodes of a stored result set with the trees that hold
// them, nodes by id, a node's relatives and a whole subtree, answered as the
// message protocol's node records.
//
// Ownership: a handler makes one XRedo per request and deletes it after; it
// adds no member to Redo. Output lists are the caller's and are appended
// to; after a failure they hold what was appended before it.
//
// Sharing: the tree store and the result-set store are the process-wide
// objects of varivuz/engine_state.h; one request at a time per process.
//
// Every operation returns 0 or a negative code: -2105 for a table that is
// no XML table, -2200 for more nodes than the configured document-list
// maximum, the codes of the registry, the result-set store and the tree
// store unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/ObjectClasses.h"
#include "reru/result_node.h"
#include "varivuz/Redo.h"

// XmlNode message types.
enum {
    XREDO_ROOTS = 0,
    XREDO_PARENT = 1,
    XREDO_PREVIOUS = 2,
    XREDO_NEXT = 3,
    XREDO_CHILDREN = 4,
    XREDO_SIBLINGS = 5,
    XREDO_ANCESTORS = 6
};

class XRedo : public Redo {
public:
    XRedo();

    // A page of a result set as the trees that hold its hits, table by
    // table in ascending table id; search_flag marks the hits. Without the
    // system-section flag only node_id, title and level are filled.
    int XmlNodeList(const q_rec_t& setNum, const std::uint32_t& start, const std::uint32_t& count,
                    const std::vector<std::string>& sections, const bool& sys, std::vector<CXML_node_t>& out);
    // The given nodes (table_id and system_section.node_id are read), each
    // with search_flag true, the named sections and the primary key.
    int XmlNodeList(const std::vector<CXML_node_t>& in, const std::vector<std::string>& sections, const bool& sys,
                    std::vector<CXML_node_t>& out);
    // The relatives of a node by message type (XmlNode), as bare nodes.
    int XmlNodeInfo(const int& type, const short& tid, const q_rec_t& node, const std::uint32_t& count,
                    std::vector<CXML_node_t>& out);
    // The subtree under a node in depth-first order, as bare nodes.
    int XmlGetTree(const short& tid, const q_rec_t& root, std::vector<CXML_node_t>& out);
    // The ids of a node's relatives: roots, parent, preceding or following
    // siblings (at most count), children (at most count, all for 0), all
    // siblings, all ancestors; -2904 for another type.
    int XmlNode(const int& type, const short& tid, const q_rec_t& node, const std::uint32_t& count,
                std::vector<q_rec_t>& ids);
    int XmlSysInfo(const short& tid, const q_rec_t& node, system_section_t& info);
    // The flat result trees of a page of a result set.
    int XmlDocumentList(const q_rec_t& setNum, const std::uint32_t& start, const std::uint32_t& count,
                        std::vector<result_sys_node_t>& flat);

private:
    int X_Section(const std::vector<result_sys_node_t>& flat, const std::vector<std::string>& sections, const bool& sys,
                  std::vector<CXML_node_t>& out);
};
