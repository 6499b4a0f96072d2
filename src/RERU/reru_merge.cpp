// Tree merge: a new root whose merge key equals a stored root's is folded
// into it; children that match a stored child by merge key are folded one
// level down in turn. Every folded-away row is deleted and its primary key
// (and, on request, the row itself, for its postings) handed to the caller.
#include <string>
#include <vector>

#include "reru/reru.h"
#include "reru_internal.h"

using namespace reru;

// For callers that need only the primary keys: the folded rows are collected and thrown away.
int Reru::MergeTree(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                    const std::vector<q_rec_t>& candidates, const q_rec_t& newRoot, int unused,
                    std::vector<std::string>& keys) {
    std::vector<merged_row_t> rows;
    return MergeTree(txn, tbl, schema, candidates, newRoot, unused, keys, rows);
}

// Folds newRoot into the first other candidate that has the same merge key and is not a leaf, then
// stops, so at most one stored root takes it in. A return of 0 also covers the case where nothing
// matched, in which keys stays unchanged.
int Reru::MergeTree(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                    const std::vector<q_rec_t>& candidates, const q_rec_t& newRoot, int /*unused*/,
                    std::vector<std::string>& keys, std::vector<merged_row_t>& rows) {
    std::vector<section_t> root;
    if (ReadDocument(txn, tbl, schema, newRoot, root) != 0) return -4805;
    const std::string key = getSecVal(root, SYS_MERGE);
    // An empty merge key takes no part in merging.
    if (key.empty()) return 0;
    const bool rootLeaf = getSecVal(root, SYS_TYPE) == "T";
    for (q_rec_t c : candidates) {
        if (c == newRoot) continue;
        std::string ckey;
        if (getMerge(txn, tbl, schema, c, ckey) != 0) return -4805;
        if (ckey != key) continue;
        std::vector<section_t> cdoc;
        if (ReadDocument(txn, tbl, schema, c, cdoc) != 0) return -4805;
        if (rootLeaf || getSecVal(cdoc, SYS_TYPE) == "T") continue;
        if (mergeNode(txn, tbl, schema, c, newRoot, keys, &rows, 0) != 0) return -4805;
        // mergeNode deletes the row but leaves the root list alone, so the entry is removed here.
        if (deleteRootNode(txn, tbl, newRoot) != 0) return -4805;
        return 0;
    }
    return 0;
}

int Reru::mergeNode(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& target,
                    const q_rec_t& source, int /*unused*/, std::vector<std::string>& keys) {
    return mergeNode(txn, tbl, schema, target, source, keys, nullptr, 0);
}

// Moves the source's children to the end of the target's, records and deletes the source, then
// folds each moved child into a matching original child of the target.
int Reru::mergeNode(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& target,
                    const q_rec_t& source, std::vector<std::string>& keys, std::vector<merged_row_t>* rows, int depth) {
    if (target == source || target == 0 || depth > MAX_WALK_DEPTH) return -4805;
    std::vector<section_t> sdoc;
    if (ReadDocument(txn, tbl, schema, source, sdoc) != 0) return -4805;
    // Both lists are taken before any link changes. The matching loop at the end relies on this:
    // it compares moved children with the target's own, not with each other.
    std::vector<q_rec_t> tkids, skids;
    if (getChildren(txn, tbl, schema, target, tkids) != 0) return -4805;
    if (getChildren(txn, tbl, schema, source, skids) != 0) return -4805;
    auto link = [&](q_rec_t n, const char* sec, const std::string& v) {
        return updateLink(txn, tbl, schema, n, sec, v) == 0;
    };
    const std::string tText = id_text(target);
    if (!skids.empty()) {
        // With no children on the target, the source's chain is taken over whole, so its sibling
        // links and orders can stay.
        if (tkids.empty()) {
            if (!link(target, SYS_FIRSTCHILD, id_text(skids.front()))) return -4805;
            for (q_rec_t c : skids)
                if (!link(c, SYS_PARENT, tText)) return -4805;
        } else {
            const q_rec_t last = tkids.back();
            int lastOrder = 0;
            if (getOrder(txn, tbl, schema, last, lastOrder) != 0) return -4805;
            if (!link(last, SYS_NEXT, id_text(skids.front()))) return -4805;
            if (!link(skids.front(), SYS_PREVIOUS, id_text(last))) return -4805;
            // Orders count on from the target's last child: with target orders 1 and 2, the two
            // moved children get 3 and 4.
            std::string order = std::to_string(lastOrder);
            for (q_rec_t c : skids) {
                order = getNextSequence(order);
                if (!link(c, SYS_PARENT, tText) || !link(c, SYS_ORDER, order)) return -4805;
            }
        }
    }
    std::string key;
    // The key is made from the row read at the start, because the stored row is about to go.
    const int krc = schema.PK.empty() ? sysGenPKey(source, key) : genPKey(schema, sdoc, key);
    if (krc != 0) return -4805;
    keys.push_back(key);
    if (rows != nullptr) rows->push_back(merged_row_t{source, sdoc});

    q_rec_t p = 0, n = 0;
    if (!parse_id(getSecVal(sdoc, SYS_PREVIOUS), p) || !parse_id(getSecVal(sdoc, SYS_NEXT), n)) return -4805;
    // A folded root has no neighbours, so no branch applies. A child folded by the recursion was
    // appended behind the target's own children and therefore has a previous sibling, so no
    // first-child link needs changing.
    if (p == 0 && n != 0) {
        if (!link(n, SYS_PREVIOUS, "0")) return -4805;
    } else if (p != 0 && n == 0) {
        if (!link(p, SYS_NEXT, "0")) return -4805;
    } else if (p != 0) {
        if (!link(n, SYS_PREVIOUS, id_text(p)) || !link(p, SYS_NEXT, id_text(n))) return -4805;
    }
    // By now the children name the target as their parent, so none still points at the deleted
    // row.
    if (DeleteDocument(txn, tbl, schema, source) != 0) return -4805;

    for (q_rec_t c : skids) {
        std::string ckey;
        if (getMerge(txn, tbl, schema, c, ckey) != 0) return -4805;
        for (q_rec_t d : tkids) {
            std::string dkey;
            if (getMerge(txn, tbl, schema, d, dkey) != 0) return -4805;
            if (ckey != dkey) continue;
            std::string ctype, dtype;
            if (readTextSection(txn, tbl, schema, c, SYS_TYPE, ctype) != 0 ||
                readTextSection(txn, tbl, schema, d, SYS_TYPE, dtype) != 0)
                return -4805;
            // Leaves are not folded, but the search goes on through the target's other children.
            if (ctype == "T" || dtype == "T") continue;
            if (mergeNode(txn, tbl, schema, d, c, keys, rows, depth + 1) != 0) return -4805;
            // The child's row is gone after the fold, so it must not be compared again.
            break;
        }
    }
    return 0;
}
