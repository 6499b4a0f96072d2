// Node deletion: unlinking a node from its tree, the descendant walk and the
// rewrite of a node's term in the type index.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "reru/reru.h"
#include "reru_internal.h"

using namespace reru;

int Reru::DeleteXmlDocument(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                            const q_rec_t& nodeRef, std::vector<q_rec_t>& ids) {
    // Callers pass an element of `ids`, which the unlink extends.
    const q_rec_t node = nodeRef;
    // The size of `ids` tells the first call from the later ones. With ids = {5} and descendants 6
    // and 7, the unlink makes it {5, 6, 7}; calls for 6 and 7 then see three entries and only
    // delete their documents, since their links vanish with the subtree.
    if (ids.size() == 1 && DeleteXmlLink(txn, tbl, schema, node, ids) != 0) return -4801;
    return DeleteDocument(txn, tbl, schema, node) == 0 ? 0 : -4801;
}

// Takes the node out of its sibling chain and appends its descendants to `ids`, but deletes no
// document. Reading, link parsing and the descendant walk come before the first write, so a
// damaged subtree is refused with the tree unchanged.
int Reru::DeleteXmlLink(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& nodeRef,
                        std::vector<q_rec_t>& ids) {
    // The copy is needed because growing `ids` may move its elements and leave the reference
    // dangling.
    const q_rec_t node = nodeRef;
    std::vector<section_t> doc;
    const int rc = ReadDocument(txn, tbl, schema, node, doc);
    if (rc != 0) return rc;
    q_rec_t parent = 0, prev = 0, next = 0, fc = 0;
    if (!parse_id(getSecVal(doc, SYS_PARENT), parent) || !parse_id(getSecVal(doc, SYS_PREVIOUS), prev) ||
        !parse_id(getSecVal(doc, SYS_NEXT), next) || !parse_id(getSecVal(doc, SYS_FIRSTCHILD), fc))
        return -4801;
    if (fc != 0) {
        // The walk starts at the first child, not at the node, because it follows next links and
        // would otherwise collect the node's own siblings. Marking the node as visited first makes
        // a link back to it end the walk.
        NodeGuard guard;
        guard.visit(node);
        if (gatherDescendant(txn, tbl, schema, fc, ids, 1, guard) != 0) return -4801;
    }
    // The root list first: a root that is not listed is refused before any
    // link is written.
    if (parent == 0 && deleteRootNode(txn, tbl, node) != 0) return -4801;

    return closeGap(txn, tbl, schema, parent, prev, next, -4801);
}

// Joins the neighbours of a removed node; 0 means no such neighbour. For siblings 4, 5, 6,
// removing 5 sets 4's next to 6 and 6's previous to 4; removing 4 makes 5 the parent's first child
// with previous 0.
int Reru::closeGap(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, q_rec_t parent, q_rec_t prev,
                   q_rec_t next, int linkFailure) {
    auto link = [&](q_rec_t n, const char* sec, q_rec_t v) {
        return updateLink(txn, tbl, schema, n, sec, id_text(v)) == 0;
    };
    if (prev == 0 && next != 0) {
        if (parent != 0 && !link(parent, SYS_FIRSTCHILD, next)) return linkFailure;
        if (!link(next, SYS_PREVIOUS, 0)) return linkFailure;
    } else if (prev == 0 && next == 0) {
        // The parent loses its only child and becomes a leaf.
        if (parent != 0) {
            if (!link(parent, SYS_FIRSTCHILD, 0)) return linkFailure;
            // The parent's old type must be read before SYS_TYPE is overwritten, because the index
            // update needs it to find the term to replace.
            sys_section_t ps;
            if (getSysInfo(txn, tbl, schema, parent, ps) != 0) return -4851;
            const int rc = UpdateTypeIndex(txn, tbl, schema, parent, ps.type, "T");
            if (rc != 0) return rc;
            if (updateLink(txn, tbl, schema, parent, SYS_TYPE, "T") != 0) return linkFailure;
        }
    } else if (next == 0) {
        // The last sibling goes: the parent keeps its first child, so only the previous node
        // changes.
        if (!link(prev, SYS_NEXT, 0)) return linkFailure;
    } else {
        if (!link(prev, SYS_NEXT, next)) return linkFailure;
        if (!link(next, SYS_PREVIOUS, prev)) return linkFailure;
    }
    return 0;
}

// Collects `start`, its later siblings and everything below them, each node ahead of its children.
// If 2 has child 4 and next sibling 3, the result is 2, 4, 3.
int Reru::GatherDescendant(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& start,
                           std::vector<q_rec_t>& ids) {
    NodeGuard guard;
    const q_rec_t first = start;
    return gatherDescendant(txn, tbl, schema, first, ids, 0, guard);
}

int Reru::gatherDescendant(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                           const q_rec_t& startRef, std::vector<q_rec_t>& ids, int depth, NodeGuard& guard) {
    const q_rec_t start = startRef;
    // Depth grows only from parent to child; siblings are followed by the loop, so a long chain of
    // them uses no extra stack.
    if (depth > MAX_WALK_DEPTH) return -4801;
    q_rec_t cur = start;
    for (;;) {
        // A node met twice: the links run in a circle.
        if (!guard.visit(cur)) return -4801;
        ids.push_back(cur);
        std::vector<section_t> doc;
        if (ReadDocument(txn, tbl, schema, cur, doc) != 0) return -4801;
        q_rec_t fc = 0, next = 0;
        if (!parse_id(getSecVal(doc, SYS_FIRSTCHILD), fc) || !parse_id(getSecVal(doc, SYS_NEXT), next)) return -4801;
        if (fc != 0 && gatherDescendant(txn, tbl, schema, fc, ids, depth + 1, guard) != 0) return -4801;
        if (next == 0) return 0;
        cur = next;
    }
}

int Reru::UpdateTypeIndex(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                          std::string oldType, std::string newType) {
    const Virtual_Section* vs = index_over(schema, SYS_TYPE);
    // A schema with no index over SYS_TYPE has nothing to update, which counts as success.
    if (vs == nullptr) return 0;
    Q_IDXHandler idx;
    int rc = OpenIndex(tbl, schema, std::string(vs->virsecName), bt_compare_t(3), idx);
    if (rc != 0) return rc;
    auto lower = [](std::string& s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    };
    // Both terms are lowercased, so a stored type "T" is replaced or entered as "t".
    lower(oldType);
    lower(newType);
    rc = UpdateIndex(txn, idx, {oldType}, single_term(node, newType)) == 0 ? 0 : -4850;
    // The index is closed even after a failed update, whose code then takes precedence over the
    // close's.
    const int crc = CloseIndex(idx);
    if (rc != 0) return rc;
    return crc;
}
