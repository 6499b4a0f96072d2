// Tree and flat result lists of a set of hit nodes, the sort of node ids
// into document order and the depth-first walk from a node.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "reru/reru.h"
#include "reru_internal.h"

using namespace reru;

// Turns a set of hit nodes into a list that also holds their ancestors, each node ahead of its
// descendants. BuildTree groups the hits by level, links them upwards level by level and lets
// iterMap write the result from the root level down. SortNode reduces that list to the given ids,
// while the two flat builders read the row data for each id and mark the hits. IterTree and
// IterTreeDFS need no such list and step through the stored links directly.
result_node_t::result_node_t(std::int32_t lv, q_rec_t id, bool flag, const std::string& m)
    : level(lv), mark(1), node_id(id), search_flag(flag) {
    // Longer text is cut so that the last byte of merge is never overwritten.
    const std::size_t n = std::min<std::size_t>(m.size(), sizeof(merge) - 1);
    std::memcpy(merge, m.data(), n);
}

namespace {

// Pairs collected for one level, keyed by the order value that places them.
using sortNode_t = std::multimap<int, std::pair<q_rec_t, q_rec_t>>;

// A level is used as an index into arrays of RESULT_TREE_LEVELS entries, so the upper bound is
// exclusive.
bool level_in_range(int level) { return level >= root_level && level < RESULT_TREE_LEVELS; }

}  // namespace

// maps[l] holds pairs of a node at level l and one of its children to show, or 0 when it has none.
// For a single hit 9 at level 3 under 7 under root 2, maps[3] gets 9 with 0, maps[2] gets 7 with
// 9, maps[1] gets 2 with 7, and tree becomes 2, 7, 9. Any failed read or unfit level ends in
// -4821.
int Reru::BuildTree(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                    const std::vector<q_rec_t>& hits, std::vector<q_rec_t>& tree) {
    if (hits.empty()) return 0;
    std::vector<std::vector<q_rec_t>> bucket(RESULT_TREE_LEVELS);
    std::vector<searchTree_t> maps(RESULT_TREE_LEVELS);
    int m = 0;
    for (q_rec_t h : hits) {
        int level = 0;
        if (getLevel(txn, tbl, schema, h, level) != 0) return -4821;
        // The work space has room for levels 1..98 only.
        if (!level_in_range(level)) return -4821;
        bucket[level].push_back(h);
        m = std::max(m, level);
    }
    {
        sortNode_t coll;
        for (q_rec_t h : bucket[m]) {
            int order = 0;
            if (getOrder(txn, tbl, schema, h, order) != 0) return -4821;
            coll.emplace(order, std::make_pair(h, q_rec_t(0)));
        }
        for (const auto& e : coll) maps[m].emplace(e.second.first, e.second.second);
    }
    for (int l = m; l > root_level; --l) {
        sortNode_t coll;
        std::set<q_rec_t> parents;
        // upper_bound jumps over further entries of the same node. A node with three children must
        // be linked to its parent once, or it would appear three times in the tree.
        for (auto it = maps[l].begin(); it != maps[l].end(); it = maps[l].upper_bound(it->first)) {
            const q_rec_t k = it->first;
            q_rec_t parent = 0;
            int order = 0;
            if (getParent(txn, tbl, schema, k, parent) != 0) return -4821;
            if (getOrder(txn, tbl, schema, k, order) != 0) return -4821;
            // A node below the root level without a parent: its level is wrong.
            if (parent == 0) return -4821;
            coll.emplace(order, std::make_pair(parent, k));
            parents.insert(parent);
        }
        for (q_rec_t h : bucket[l - 1]) {
            // This hit already has entries with its children. Another one with child 0 could come
            // first in its range and make iterMap stop before the children.
            if (parents.count(h) != 0) continue;
            int order = 0;
            if (getOrder(txn, tbl, schema, h, order) != 0) return -4821;
            coll.emplace(order, std::make_pair(h, q_rec_t(0)));
        }
        // A multimap places equal keys in the order of insertion, so the children of one parent
        // keep the order that coll gave them.
        for (const auto& e : coll) maps[l - 1].emplace(e.second.first, e.second.second);
    }
    for (auto it = maps[root_level].begin(); it != maps[root_level].end();
         it = maps[root_level].upper_bound(it->first)) {
        if (iterMap(maps.data(), it->first, root_level, tree) != 0) return -4821;
    }
    return 0;
}

// Writes the node before its children and goes one level down per call, so level_in_range also
// bounds the recursion. The node is pushed before the checks, so tree may hold a partial result
// after -4820.
int Reru::iterMap(searchTree_t* maps, const q_rec_t& node, const int& level, std::vector<q_rec_t>& tree) {
    tree.push_back(node);
    if (!level_in_range(level)) return -4820;
    const auto range = maps[level].equal_range(node);
    if (range.first == range.second) return -4820;
    if (range.first->second == 0) return 0;
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == 0) continue;
        if (iterMap(maps, it->second, level + 1, tree) != 0) return -4820;
    }
    return 0;
}

int Reru::SortNode(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                   const std::vector<q_rec_t>& ids, std::vector<q_rec_t>& out) {
    std::vector<q_rec_t> tree;
    const int rc = BuildTree(txn, tbl, schema, ids, tree);
    if (rc != 0) return rc;
    // BuildTree also lists ancestors that were not asked for; the set filters them out. An id
    // given twice comes out once.
    const std::set<q_rec_t> given(ids.begin(), ids.end());
    for (q_rec_t t : tree)
        if (given.count(t) != 0) out.push_back(t);
    return 0;
}

int Reru::BuildFlatSysTree(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                           const std::vector<q_rec_t>& hits, const std::vector<q_rec_t>& tree,
                           std::vector<result_sys_node_t>& out) {
    for (q_rec_t id : tree) {
        sys_section_t s;
        const int rc = getSysInfo(txn, tbl, schema, id, s);
        // A row that getSysInfo rejects ends the list with its code; entries added before it stay
        // in out.
        if (rc != 0) return rc;
        system_section_t sys;
        sys.recid = str2qrec(s.recid);
        sys.parent = str2qrec(s.parent);
        sys.previous = str2qrec(s.previous);
        sys.next = str2qrec(s.next);
        sys.firstchild = str2qrec(s.firstchild);
        sys.level = str2i(s.level);
        sys.order = str2i(s.order);
        sys.merge = s.merge;
        sys.type = s.type;
        bool flag = false;
        getretFlag(hits, id, flag);
        out.emplace_back(flag, sys, tbl.ID);
    }
    return 0;
}

// The lighter form of BuildFlatSysTree: two section reads for each id instead of the whole row.
int Reru::BuildFlatTree(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                        const std::vector<q_rec_t>& hits, const std::vector<q_rec_t>& tree,
                        std::vector<result_node_t>& out) {
    for (q_rec_t id : tree) {
        int level = 0;
        std::string merge;
        int rc = getLevel(txn, tbl, schema, id, level);
        if (rc != 0) return rc;
        rc = getMerge(txn, tbl, schema, id, merge);
        if (rc != 0) return rc;
        bool flag = false;
        // True for a hit, false for an ancestor that is in the tree only to connect hits.
        getretFlag(hits, id, flag);
        out.emplace_back(level, id, flag, merge);
    }
    return 0;
}

// Takes the first child, else the next sibling, else the next sibling of the nearest ancestor that
// has one. If 2 has children 7 and 8, and 9 is the only child of 7, then 9 is followed by 8. At
// the end next is 0 with return code 0; on failure next is not written.
int Reru::IterTree(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                   q_rec_t& next) {
    if (node == 0) return -4820;
    q_rec_t id = 0;
    if (getChild(txn, tbl, schema, node, id) != 0) return -4820;
    if (id != 0) {
        next = id;
        return 0;
    }
    if (getNext(txn, tbl, schema, node, id) != 0) return -4820;
    if (id != 0) {
        next = id;
        return 0;
    }
    // Climb until an ancestor has a following sibling; a root ends the walk.
    NodeGuard guard;
    guard.visit(node);
    q_rec_t cur = node;
    for (int depth = 0;; ++depth) {
        q_rec_t parent = 0;
        if (getParent(txn, tbl, schema, cur, parent) != 0) return -4820;
        if (parent == 0) {
            next = 0;
            return 0;
        }
        if (!guard.visit(parent) || depth > MAX_WALK_DEPTH) return -4820;
        if (getNext(txn, tbl, schema, parent, id) != 0) return -4820;
        if (id != 0) {
            next = id;
            return 0;
        }
        cur = parent;
    }
}

// Not limited to the subtree of the start: the climb in IterTree goes above it, so a walk from 7
// in a tree where 8 follows 7 also reaches 8.
int Reru::IterTreeDFS(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& startRef,
                      std::vector<q_rec_t>& ids) {
    // startRef may refer to an element of ids, which the push_back below could move before cur is
    // set.
    const q_rec_t start = startRef;
    NodeGuard guard;
    guard.visit(start);
    ids.push_back(start);
    q_rec_t cur = start;
    for (;;) {
        q_rec_t nx = 0;
        if (IterTree(txn, tbl, schema, cur, nx) != 0) return -4820;
        if (nx == 0) return 0;
        if (!guard.visit(nx)) return -4820;
        ids.push_back(nx);
        cur = nx;
    }
}
