// XML document tree store: XML documents kept as trees of node rows in XML
// document tables.
//
// Every element node is one row (document) of an XML table; its id is the
// row's document id, and the tree lives in the row's twelve system sections
// (reru/sys_section.h). The roots of a table are not chained to each other:
// their order is the root list, one record of the table's statistics store
// (reru/root_list.h). `Reru` inserts, updates, moves, deletes, merges,
// navigates and reproduces nodes through the inherited storage operations.
//
// Writes run inside the caller's transaction when one is given and never
// commit or abort it; the only transactions begun here are child
// transactions of the caller's for the level rewrite of a move. Every walk
// over stored links is guarded against cycles and depth, so a damaged tree
// gives an error code, never a hang. Lists handed in are appended to and
// belong to the caller. One thread of one process uses an object.
#pragma once

#include <string>
#include <vector>

#include "reru/quarvel_record.h"
#include "reru/result_node.h"
#include "reru/rm_m.h"
#include "reru/sys_section.h"

namespace reru {
class NodeGuard;
}

// One node row removed by a tree merge: its id and its sections as they were
// stored, so that the caller can remove the row's index entries.
struct merged_row_t {
    q_rec_t id = 0;
    std::vector<section_t> sections;
};

class Reru : public rm_m {
public:
    // ---- navigation (one section read each) --------------------------------
    int getParent(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                  q_rec_t& id);
    int getNext(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node, q_rec_t& id);
    int getPrevious(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                    q_rec_t& id);
    // Node 0 is refused with -4811.
    int getChild(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                 q_rec_t& id);
    int getOrder(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node, int& order);
    int getLevel(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node, int& level);
    int getDate(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                std::string& text);
    int getMerge(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                 std::string& text);
    int getHeader(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                  std::string& text);
    int getTail(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                std::string& text);

    // Children in chain order; node 0 gives the root list.
    int getChildren(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                    std::vector<q_rec_t>& ids);
    // All children of the node's parent (the node included); nothing for a root.
    int getSibling(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                   std::vector<q_rec_t>& ids);
    // Ancestors, root first, ending with the parent.
    int getAncestor(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                    std::vector<q_rec_t>& ids);
    // -4811 when a stored value does not fit its field (a damaged row).
    int getSysInfo(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                   sys_section_t& info);
    int getSystemInfo(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                      system_section_t& info);
    int getretFlag(const std::vector<q_rec_t>& ids, const q_rec_t& id, bool& flag);
    static std::string getSecVal(const std::vector<section_t>& doc, const std::string& name);

    // Writes one section of one stored node; -4832 when the value would link
    // the node to itself, is not a node id, or the node cannot be written.
    int updateLink(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                   const std::string& secName, const std::string& value);

    // The id the next insertion draws (stored value + 1; 1 on a table whose
    // sequence was never created, which is left uncreated).
    int XmlSequence(DB_TXN* txn, const Q_TABLEHandler& tbl, q_rec_t& id);

    // Order arithmetic: one above / below, compared as numbers.
    std::string getNextSequence(const std::string& order);
    std::string getPrevSequence(const std::string& order);
    bool _is_lt_nextOrder(const std::string& a, const std::string& b);

    std::string xerr_msg(int code);

    // ---- root list ---------------------------------------------------------
    int getRoot(DB_TXN* txn, const Q_TABLEHandler& tbl, std::vector<q_rec_t>& ids);
    int insertRootNode(DB_TXN* txn, const Q_TABLEHandler& tbl, const q_rec_t& id);
    int insertRootNode(DB_TXN* txn, const Q_TABLEHandler& tbl, const q_rec_t& pivot, const position_t& position,
                       const q_rec_t& id);
    int deleteRootNode(DB_TXN* txn, const Q_TABLEHandler& tbl, const q_rec_t& id);

    // ---- insertion ---------------------------------------------------------
    // Stores one node (the top of a batch of `nodeNum` further nodes, which
    // the caller stores itself under the reserved ids) at `position` of
    // `pivot`. With pREPLACE the node brings its own links, which are checked
    // against the stored tree, and its "SYS.RECID" is set to the new id.
    int InsertXmlDocument(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                          std::vector<section_t>& doc, const q_rec_t& pivot, const position_t& position, q_rec_t& did,
                          const int& nodeNum, int& idsize, q_rec_t& sequence);
    // Points the neighbours named in a node's own link sections at the node.
    int UpdateXmlLink(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                      const std::vector<section_t>& doc, const q_rec_t& node);
    // Checks a batch numbered 1..n (node i carries "SYS.RECID" i; every link
    // is 0 or names a batch node other than itself; each further node's
    // parent is a batch node and its level its parent's plus one). The data
    // manager runs it before storing anything. 0 or -4833.
    int CheckXmlBatch(const std::vector<std::vector<section_t>>& nodes);

    // ---- update and bulk load ---------------------------------------------
    // Writes the given sections but the protected system sections.
    int UpdateXmlDocument(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                          const std::vector<section_t>& doc, const q_rec_t& node);
    int UpdateXmlDocument(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                          const std::vector<section_t>& doc, const q_rec_t& node, q_rec_t& sequence);
    int BulkXmlDocument(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                        const std::vector<section_t>& doc, q_rec_t& did);
    // Renumbers a node's id to base*factor and moves its links alike; a link
    // that would fall to 0 or below, or beyond 32 bits, gives -4833.
    int XmlIDConversion(const std::vector<section_t>& doc, const q_rec_t& base, const q_rec_t& factor,
                        std::vector<section_t>& out);

    // ---- reproduction ------------------------------------------------------
    int ReproduceXmlDocument(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                             std::string& text, const std::string& element, const std::string& attribute,
                             const std::string& sysSection);

    // ---- regeneration as tagged text (reru_generate.cpp) ---------------------
    // Appends one record for `node`, for every node of the sibling chain that
    // follows it and for all their descendants, numbered anew from `counter`
    // (the last number given out, shared by the whole walk): a node, then its
    // subtree, then its next sibling. `firstChild` receives the number of
    // the chain's first node. A document starts with its root, counter 1,
    // level 1, parent 0. -4804 when a node of the document cannot be read,
    // a stored link is not a node id, the links form a cycle or the tree is
    // deeper than a node level can be; the records are then incomplete.
    int GenerateQuarvelDocument(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                                std::vector<_QuarvelRecord>& records, const unsigned& node, unsigned& counter,
                                const unsigned& level, const unsigned& parent, unsigned& firstChild);
    // Appends one node's record text to `out`; always 0.
    int GeneratePartialDocument(std::string& out, std::vector<section_t> sections, const unsigned& number,
                                const std::string& merge, const std::string& header, const std::string& tail,
                                const unsigned& level, const unsigned& parent, const unsigned& previous,
                                const unsigned& next, const unsigned& firstChild, const unsigned& order,
                                const std::string& date, const std::string& content);

    // ---- deletion ----------------------------------------------------------
    int DeleteXmlDocument(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                          std::vector<q_rec_t>& ids);
    int DeleteXmlLink(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                      std::vector<q_rec_t>& ids);
    int GatherDescendant(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& start,
                         std::vector<q_rec_t>& ids);
    int UpdateTypeIndex(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                        std::string oldType, std::string newType);

    // ---- move --------------------------------------------------------------
    int MoveXmlDocument(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                        const q_rec_t& pivot, const position_t& position);
    int insertSysInfo(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const sys_section_t& snap,
                      const q_rec_t& pivot, const position_t& position);
    int deleteSysInfo(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const sys_section_t& snap,
                      const q_rec_t& node);
    // Rewrites the levels below a moved node (and their level-index terms
    // when the table has a level index).
    int UpdateDescendantIndex(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                              const std::string& firstChild, const std::string& level);
    // `index` may be null: then only the stored levels are rewritten.
    int ChangeDescendantLevel(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                              const Q_IDXHandler* index, const q_rec_t& start, const std::string& level);

    // ---- result trees ------------------------------------------------------
    int BuildTree(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                  const std::vector<q_rec_t>& hits, std::vector<q_rec_t>& tree);
    int iterMap(searchTree_t* maps, const q_rec_t& node, const int& level, std::vector<q_rec_t>& tree);
    int SortNode(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const std::vector<q_rec_t>& ids,
                 std::vector<q_rec_t>& out);
    int BuildFlatSysTree(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                         const std::vector<q_rec_t>& hits, const std::vector<q_rec_t>& tree,
                         std::vector<result_sys_node_t>& out);
    int BuildFlatTree(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                      const std::vector<q_rec_t>& hits, const std::vector<q_rec_t>& tree,
                      std::vector<result_node_t>& out);
    int IterTree(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                 q_rec_t& next);
    int IterTreeDFS(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& start,
                    std::vector<q_rec_t>& ids);

    // ---- merge -------------------------------------------------------------
    int MergeTree(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                  const std::vector<q_rec_t>& candidates, const q_rec_t& newRoot, int unused,
                  std::vector<std::string>& keys);
    // As above, also handing back every deleted row as it was stored, so that
    // the caller removes its postings in the same transaction.
    int MergeTree(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                  const std::vector<q_rec_t>& candidates, const q_rec_t& newRoot, int unused,
                  std::vector<std::string>& keys, std::vector<merged_row_t>& rows);
    int mergeNode(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& target,
                  const q_rec_t& source, int unused, std::vector<std::string>& keys);

private:
    class NodeInsert;  // the steps of InsertXmlDocument (reru_insert.cpp)
    int mergeNode(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& target,
                  const q_rec_t& source, std::vector<std::string>& keys, std::vector<merged_row_t>* rows, int depth);
    int gatherDescendant(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& start,
                         std::vector<q_rec_t>& ids, int depth, reru::NodeGuard& guard);
    int generate(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                 std::vector<_QuarvelRecord>& records, q_rec_t node, unsigned& counter, unsigned level, unsigned parent,
                 unsigned& firstChild, reru::NodeGuard& guard, int depth);
    int reproduce(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                  std::string& text, const std::string& element, const std::string& attribute,
                  const std::string& sysSection, int depth);
    int changeLevel(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const Q_IDXHandler* index,
                    const q_rec_t& start, const std::string& level, int depth);
    int readIdSection(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                      const char* secName, q_rec_t& id);
    int readTextSection(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                        const char* secName, std::string& text);
    int drawNodeId(DB_TXN* txn, const Q_TABLEHandler& tbl, q_rec_t& id);
    int renumberFrom(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, q_rec_t start,
                     std::string order, const q_rec_t& stopAt);
    int lastChild(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& firstChild,
                  q_rec_t& last);
    // Closes the gap a node leaves among its siblings (and a parent's
    // first-child link and type); a failed link write gives `linkFailure`.
    int closeGap(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, q_rec_t parent, q_rec_t prev,
                 q_rec_t next, int linkFailure);
    int checkReplaceLinks(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                          const std::vector<section_t>& doc);
};
