// The shape of a parsed query for the ranking models.
#include "varivuz/query_tree.h"

namespace query_tree {

namespace {

// The tree of a postfix query: per node its two children (-1 for none) and
// the roots left on the stack, bottom first.
struct Tree {
    std::vector<int> left, right;
    std::vector<int> roots;
};

// Rebuilds the tree with a stack of node indexes. For `A B AND` the stack holds 0, 1 and then just
// 2, whose children are 0 and 1. An operator that finds fewer than two entries is pushed without
// children, so a malformed query ends with odd or several roots instead of failing.
Tree build(const std::vector<RureDavar>& q) {
    Tree t;
    t.left.assign(q.size(), -1);
    t.right.assign(q.size(), -1);
    for (std::size_t i = 0; i < q.size(); ++i) {
        if (q[i].NodeType == QNODE_OPERATOR && t.roots.size() >= 2) {
            // The right side was pushed last, so it has to be popped first.
            t.right[i] = t.roots.back();
            t.roots.pop_back();
            t.left[i] = t.roots.back();
            t.roots.pop_back();
        }
        t.roots.push_back(static_cast<int>(i));
    }
    return t;
}

void markAll(const Tree& t, int n, std::vector<bool>& flags) {
    if (n < 0) return;
    flags[n] = true;
    markAll(t, t.left[n], flags);
    markAll(t, t.right[n], flags);
}

void notRight(const std::vector<RureDavar>& q, const Tree& t, int n, std::vector<bool>& flags) {
    if (n < 0) return;
    if (q[n].NodeType == QNODE_OPERATOR && q[n].OperatorType == QOPERATOR_NOT) markAll(t, t.right[n], flags);
    notRight(q, t, t.left[n], flags);
    notRight(q, t, t.right[n], flags);
}

// The descent stops at OR, NOT and the other operators, so operands below them stay unflagged,
// even the left side of a NOT.
void conjuncts(const std::vector<RureDavar>& q, const Tree& t, int n, std::vector<bool>& flags) {
    if (n < 0) return;
    if (q[n].NodeType == QNODE_OPERAND) {
        flags[n] = true;
    } else if (q[n].NodeType == QNODE_OPERATOR && q[n].OperatorType == QOPERATOR_AND) {
        conjuncts(q, t, t.left[n], flags);
        conjuncts(q, t, t.right[n], flags);
    }
}

// Writes the subtree of n in postfix order without the dropped operands. An operator survives only
// if both its sides do; otherwise the remaining side takes its place. `A B AND C OR` without B
// becomes `A C OR`.
void emit(const std::vector<RureDavar>& q, const Tree& t, int n, const std::function<bool(std::size_t)>& drop,
          std::vector<RureDavar>& out) {
    if (q[n].NodeType == QNODE_OPERATOR && t.left[n] >= 0) {
        std::vector<RureDavar> l, r;
        emit(q, t, t.left[n], drop, l);
        emit(q, t, t.right[n], drop, r);
        // With its left side gone, a NOT has nothing to subtract from, so its right side goes too
        // rather than turning into a positive match.
        if (l.empty() && (r.empty() || q[n].OperatorType == QOPERATOR_NOT)) return;
        out.insert(out.end(), l.begin(), l.end());
        out.insert(out.end(), r.begin(), r.end());
        if (!l.empty() && !r.empty()) out.push_back(q[n]);
        return;
    }
    if (q[n].NodeType == QNODE_OPERAND && drop(static_cast<std::size_t>(n))) return;
    out.push_back(q[n]);
}

}  // namespace

std::vector<bool> UnderNotRight(const std::vector<RureDavar>& q) {
    const Tree t = build(q);
    std::vector<bool> flags(q.size(), false);
    // Without exactly one root the query is malformed, and no node is flagged.
    if (t.roots.size() != 1) return flags;
    notRight(q, t, t.roots[0], flags);
    return flags;
}

std::vector<bool> Conjuncts(const std::vector<RureDavar>& q) {
    const Tree t = build(q);
    std::vector<bool> flags(q.size(), false);
    if (t.roots.size() != 1) return flags;
    conjuncts(q, t, t.roots[0], flags);
    return flags;
}

std::vector<RureDavar> Without(const std::vector<RureDavar>& q, const std::function<bool(std::size_t)>& drop) {
    const Tree t = build(q);
    std::vector<RureDavar> out;
    // Each root is written in turn, so a query with several roots keeps them all.
    for (int root : t.roots) emit(q, t, root, drop, out);
    return out;
}

bool FirstTermIsStopword(const RureDavar& node) {
    return node.NodeType == QNODE_OPERAND && !node.Terms.empty() && !node.Stopword.empty() && node.Stopword[0];
}

}  // namespace query_tree
