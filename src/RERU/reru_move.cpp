// Node move: a node with its whole subtree goes left or right of a pivot or
// becomes its last child. The new place is linked first, then the old gap is
// closed, both from one snapshot of the moved node taken before any change.
#include <algorithm>
#include <string>
#include <vector>

#include "reru/reru.h"
#include "reru_internal.h"

using namespace reru;

// Refuses an impossible move before writing anything, then treats root-to-root moves as a change
// of the root list alone. Other moves rewrite links through insertSysInfo and deleteSysInfo, in
// that order.
int Reru::MoveXmlDocument(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                          const q_rec_t& pivot, const position_t& position) {
    if (node == pivot) return -4810;
    // A replacement brings no place to move to: the node would end in no tree.
    if (position != pLEFT && position != pRIGHT && position != pDOWN && position != pNONE) return -4810;
    // n keeps the node's old neighbours for deleteSysInfo, since the stored row will already hold
    // the new ones by then.
    sys_section_t n, p;
    if (getSysInfo(txn, tbl, schema, node, n) != 0) return -4803;
    if (getSysInfo(txn, tbl, schema, pivot, p) != 0) return -4803;
    if (std::string(n.firstchild) != "0") {
        std::vector<q_rec_t> below;
        if (GatherDescendant(txn, tbl, schema, str2qrec(n.firstchild), below) != 0) return -4803;
        // A pivot inside the moved subtree would make the node its own ancestor and cut the
        // subtree off from the tree.
        if (std::find(below.begin(), below.end(), pivot) != below.end()) return -4803;
    }
    const bool beside = position == pLEFT || position == pRIGHT;
    // Headers are compared unless the node goes beside a pivot of its own level. The node must
    // match the pivot's header or, when it goes below a pivot that has children, the header of the
    // first child.
    if (!(beside && std::string(n.level) == p.level)) {
        std::string ref = p.header;
        if (position == pDOWN && std::string(p.firstchild) != "0") {
            sys_section_t c;
            if (getSysInfo(txn, tbl, schema, str2qrec(p.firstchild), c) != 0) return -4803;
            ref = c.header;
        }
        if (ref != n.header) return -4831;
    }
    const std::string nodeText = id_text(node);
    // The node is already in the requested place, so nothing is written.
    if (position == pLEFT && nodeText == p.previous) return 0;
    if (position == pRIGHT && nodeText == p.next) return 0;

    // Roots have no parent or sibling links, so only the node's position in the root list changes.
    if (beside && std::string(n.parent) == "0" && std::string(p.parent) == "0") {
        std::vector<q_rec_t> roots;
        int rc = getRoot(txn, tbl, roots);
        if (rc != 0) return rc;
        // An unlisted pivot would drop the node from the list altogether.
        if (std::find(roots.begin(), roots.end(), pivot) == roots.end()) return -4810;
        rc = deleteRootNode(txn, tbl, node);
        if (rc != 0) return rc;
        return insertRootNode(txn, tbl, pivot, position, node);
    }
    if (insertSysInfo(txn, tbl, schema, n, pivot, position) != 0) return -4803;
    if (deleteSysInfo(txn, tbl, schema, n, node) != 0) return -4803;
    return 0;
}

// Works out the node's new parent, siblings, order and level from the pivot's stored row, writes
// them to the node, corrects the levels below it and then links the neighbours. The old neighbours
// are not detached here.
int Reru::insertSysInfo(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const sys_section_t& snap,
                        const q_rec_t& pivot, const position_t& position) {
    if (pivot == 0 || (position != pLEFT && position != pRIGHT && position != pDOWN)) return -4810;
    std::vector<section_t> pdoc;
    if (ReadDocument(txn, tbl, schema, pivot, pdoc) != 0) return -4850;
    const std::string pLevel = getSecVal(pdoc, SYS_LEVEL);
    const std::string pParent = getSecVal(pdoc, SYS_PARENT);
    const std::string pPrev = getSecVal(pdoc, SYS_PREVIOUS);
    const std::string pNext = getSecVal(pdoc, SYS_NEXT);
    const std::string pChild = getSecVal(pdoc, SYS_FIRSTCHILD);
    const std::string pOrder = getSecVal(pdoc, SYS_ORDER);
    const std::string pType = getSecVal(pdoc, SYS_TYPE);
    int pivotLevel = 0;
    if (!parse_level(pLevel, pivotLevel)) return -4850;

    const q_rec_t n = str2qrec(snap.recid);
    const std::string nText = id_text(n);
    const std::string pText = id_text(pivot);
    const std::string oldLevel = snap.level;
    auto link = [&](const std::string& node, const char* sec, const std::string& v) {
        return updateLink(txn, tbl, schema, str2qrec(node), sec, v) == 0;
    };

    // A node set beside a root becomes a root itself: roots are never chained.
    const bool besideRoot = position != pDOWN && pParent == "0";
    std::string parent, prev, next, order, level;
    bool levelChanges = false;
    if (besideRoot) {
        // An unlisted pivot would leave the node in no root list.
        std::vector<q_rec_t> roots;
        if (getRoot(txn, tbl, roots) != 0) return -4850;
        if (std::find(roots.begin(), roots.end(), pivot) == roots.end()) return -4850;
        parent = prev = next = "0";
        order = level = "1";
        levelChanges = oldLevel != "1";
    } else if (position == pLEFT || position == pRIGHT) {
        parent = pParent;
        prev = position == pLEFT ? pPrev : pText;
        next = position == pLEFT ? pText : pNext;
        // To the left the node takes the pivot's order and the pivot is moved up further down; to
        // the right it takes the order after the pivot's.
        order = position == pLEFT ? pOrder : getNextSequence(pOrder);
        level = pLevel;
        levelChanges = oldLevel != pLevel;
    } else {
        if (pivotLevel + 1 > MAX_NODE_LEVEL) return -4850;
        parent = pText;
        next = "0";
        level = std::to_string(pivotLevel + 1);
        levelChanges = str2i(oldLevel) != pivotLevel + 1;
        if (pChild == "0") {
            prev = "0";
            order = "1";
        } else {
            q_rec_t last = 0;
            if (lastChild(txn, tbl, schema, str2qrec(pChild), last) != 0) return -4850;
            prev = id_text(last);
            // The old last child is linked here, because only this branch knows which node it is.
            if (!link(prev, SYS_NEXT, nText)) return -4850;
            std::string lastOrder;
            if (readTextSection(txn, tbl, schema, last, SYS_ORDER, lastOrder) != 0) return -4850;
            order = getNextSequence(lastOrder);
        }
    }
    if (!link(nText, SYS_PARENT, parent) || !link(nText, SYS_PREVIOUS, prev) || !link(nText, SYS_NEXT, next) ||
        !link(nText, SYS_ORDER, order) || !link(nText, SYS_LEVEL, level))
        return -4850;
    // Descendants depend only on the node's level, so a move within one level leaves them alone. A
    // move from level 2 to 4 takes the children from 3 to 5.
    if (std::string(snap.firstchild) != "0" && levelChanges) {
        const int rc = UpdateDescendantIndex(txn, tbl, schema, snap.firstchild, level);
        if (rc != 0) return rc;
    }
    // Roots are not chained, so the root list replaces the neighbour links written below.
    if (besideRoot) return insertRootNode(txn, tbl, pivot, position, n);
    if (position == pLEFT) {
        if (!link(pText, SYS_PREVIOUS, nText)) return -4850;
        if (pPrev != "0") {
            if (!link(pPrev, SYS_NEXT, nText)) return -4850;
        } else if (pParent != "0" && !link(pParent, SYS_FIRSTCHILD, nText)) {
            return -4850;
        }
        const std::string k = getNextSequence(pOrder);
        if (!link(pText, SYS_ORDER, k)) return -4850;
        // n must stop the walk. When D moves left of B in the chain A, B, C, D, C still points at
        // D, and D now points at B; without the stop, D's new order would be overwritten and the
        // walk would run round to C again and fail.
        return renumberFrom(txn, tbl, schema, str2qrec(pNext), k, n) == 0 ? 0 : -4850;
    }
    if (position == pRIGHT) {
        if (!link(pText, SYS_NEXT, nText)) return -4850;
        if (pNext != "0" && !link(pNext, SYS_PREVIOUS, nText)) return -4850;
        return renumberFrom(txn, tbl, schema, str2qrec(pNext), order, n) == 0 ? 0 : -4850;
    }
    // The pivot had no children, so it gains a first child and changes to type "L" in both the
    // index and its row.
    if (pChild == "0") {
        if (!link(pText, SYS_FIRSTCHILD, nText)) return -4850;
        const int rc = UpdateTypeIndex(txn, tbl, schema, pivot, pType, "L");
        if (rc != 0) return rc;
        if (!link(pText, SYS_TYPE, "L")) return -4850;
    }
    return 0;
}

// Works from the snapshot, because the stored row already describes the new place. A root is taken
// off the root list here; root-to-root moves don't come this way, so a newly made entry can't be
// the one removed.
int Reru::deleteSysInfo(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const sys_section_t& snap,
                        const q_rec_t& node) {
    const std::string parent = snap.parent, prev = snap.previous, next = snap.next;
    if (parent == "0") {
        const int rc = deleteRootNode(txn, tbl, node);
        if (rc != 0) return rc;
    }
    return closeGap(txn, tbl, schema, str2qrec(parent), str2qrec(prev), str2qrec(next), -4851);
}

// level is the moved node's own new level, and the chain that starts at firstChild gets the one
// after it.
int Reru::UpdateDescendantIndex(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                                const std::string& firstChild, const std::string& level) {
    const Virtual_Section* vs = index_over(schema, SYS_LEVEL);
    const q_rec_t start = str2qrec(firstChild);
    const std::string below = getNextSequence(level);
    // Without a level index the stored levels are still rewritten: the result
    // trees rely on every level being its parent's plus one.
    if (vs == nullptr) return changeLevel(txn, tbl, schema, nullptr, start, below, 0);
    Q_IDXHandler idx;
    int rc = OpenIndex(tbl, schema, std::string(vs->virsecName), bt_compare_t(3), idx);
    if (rc != 0) return rc;
    rc = changeLevel(txn, tbl, schema, &idx, start, below, 0);
    // The index is closed even when the walk failed, and a failing close takes precedence over the
    // walk's code.
    const int crc = CloseIndex(idx);
    if (crc != 0) return crc;
    return rc;
}

// Here level applies to start and its siblings themselves, unlike in UpdateDescendantIndex, where
// it is the parent's.
int Reru::ChangeDescendantLevel(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                                const Q_IDXHandler* index, const q_rec_t& start, const std::string& level) {
    return changeLevel(txn, tbl, schema, index, start, level, 0);
}

// Sets one chain of siblings to level and calls itself for each first child with the next level.
// With logging on, each call runs in its own transaction nested in the caller's, so a failure deep
// down is passed up and aborts the enclosing calls as well.
int Reru::changeLevel(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const Q_IDXHandler* index,
                      const q_rec_t& start, const std::string& level, int depth) {
    // The guard below is new for each chain, so a cycle that runs through first-child links is
    // ended by this depth limit instead.
    if (depth > MAX_WALK_DEPTH) return -4850;
    // Without logging there are no transactions; the steps then run bare.
    DB_TXN* child = nullptr;
    if (QDBH.logging) {
        const int rc = BeginXct(txn, &child);
        if (rc != 0) return rc;
    }
    // A failed abort reports its own code; otherwise each failure ends as -4850.
    auto fail = [&]() {
        if (child != nullptr) {
            const int arc = AbortXct(child);
            if (arc != 0) return arc;
        }
        return -4850;
    };
    DB_TXN* t = child != nullptr ? child : txn;
    NodeGuard guard;
    int levelNum = 0;
    // This also stops a subtree from being pushed too deep: if the moved node lands on
    // MAX_NODE_LEVEL and has children, their level would be one past the limit and the call fails.
    if (!parse_level(level, levelNum)) return fail();
    q_rec_t s = start;
    while (s != 0) {
        if (!guard.visit(s)) return fail();
        std::vector<section_t> doc;
        if (ReadDocument(t, tbl, schema, s, doc) != 0) return fail();
        // The old level is read before the row is overwritten, because the index update needs it
        // as the term to replace.
        const std::string old = getSecVal(doc, SYS_LEVEL);
        q_rec_t fc = 0, next = 0;
        if (!parse_id(getSecVal(doc, SYS_FIRSTCHILD), fc) || !parse_id(getSecVal(doc, SYS_NEXT), next)) return fail();
        if (updateLink(t, tbl, schema, s, SYS_LEVEL, level) != 0) return fail();
        if (index != nullptr && UpdateIndex(t, *index, {old}, single_term(s, level)) != 0) return fail();
        // The children's chain is finished before the walk goes on to the next sibling; passing t
        // nests their transaction in this one.
        if (fc != 0 && changeLevel(t, tbl, schema, index, fc, getNextSequence(level), depth + 1) != 0) return fail();
        s = next;
    }
    if (child != nullptr) return CommitXct(child);
    return 0;
}
