// Boolean tree optimiser.
#include "query/GrammerOptimiser.h"

#include <syslog.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

#include "query/MetaReru.h"
#include "share/diagnostics.h"

namespace {

// Rewrites a boolean query given as postfix tokens into an equivalent, shorter postfix list.
// OptimiseNotation takes over the tokens, builds a binary tree over them, drops stopwords,
// flattens nested AND and OR, removes repeated operands, reorders some AND operands and writes the
// tree back as postfix. Nodes live in one reserved block and refer to tokens by index into mInput,
// so both must stay in place while the tree is used. Repeats are found through short codes from a
// table that gives equal key texts the same code.
N_TAG tag_of(TY_TOKENTYPE t) {
    switch (t) {
        case TY_AND: return N_AND;
        case TY_OR: return N_OR;
        case TY_NOT: return N_NOT;
        case TY_WITHIN: return N_WITHIN;
        case TY_NEAR: return N_NEAR;
        // CreateBoolTree takes this value as an unknown operator and fails with -1.
        default: return N_CLEARED;
    }
}

// The code-table key of a term: its key text followed by ";", as the code
// of a list of one text is keyed, made in one string.
std::string term_code_key(const NToken& t) {
    // A section "title" with values "red" and "car" gives "(title:red car );"; with qualifier "q"
    // it gives "(title:q red car );".
    if (t.tokenType != TY_SECTION) return ";";
    std::string key = "(";
    if (!t.sectionNames.empty()) key += t.sectionNames[0];
    key += ':';
    if (!t.qualifier.empty()) {
        key += t.qualifier;
        key += ' ';
    }
    for (const NTokenValue& v : t.sectionValues) {
        key += v.value;
        key += ' ';
    }
    key += ");";
    return key;
}

// The node takes the content of another (its place in the tree stays).
void take(bool_tree_node* n, const bool_tree_node* from) {
    // Only the child pointers are copied, not the nodes below. The source node stays in mNodes, no
    // longer reached from the tree.
    bool_tree_node copy = *from;
    *n = std::move(copy);
}

}  // namespace

bool_tree_node* GrammerOptimiser::newNode() {
    // A node past the reserved block would move the others under the tree.
    if (mNodes.size() == mNodes.capacity()) {
        syslog(LOG_ERR, "no resource in bool_tree_node");
        return nullptr;
    }
    return &mNodes.emplace_back();
}

// Frees all nodes at once, so node pointers held elsewhere dangle afterwards. The code table and
// its counter are left as they are.
void GrammerOptimiser::FreeBoolTree() {
    mNodes.clear();
    mRoot = nullptr;
}

void GrammerOptimiser::ReplaceCode(std::vector<std::string> list, std::string& code) {
    // Sorting makes the key independent of operand order: {"b", "a"} and {"a", "b"} both give
    // "a;b;".
    std::sort(list.begin(), list.end());
    std::string key;
    for (const std::string& s : list) {
        key += s;
        key += ';';
    }
    codeOf(std::move(key), code);
}

void GrammerOptimiser::replaceCodeOfOne(const std::string& text, std::string& code) {
    std::string key;
    key.reserve(text.size() + 1);
    key += text;
    key += ';';
    codeOf(std::move(key), code);
}

void GrammerOptimiser::codeOf(std::string key, std::string& code) {
    // One walk of the tree finds the key or the place a new one goes.
    auto it = mCodes.lower_bound(key);
    if (it != mCodes.end() && it->first == key) {
        code = it->second;
        return;
    }
    code = "/R" + std::to_string(mNextCode++);
    // The iterator is still a valid hint, as nothing was inserted since the lookup. The key may be
    // moved only here, after the comparison above.
    mCodes.emplace_hint(it, std::move(key), code);
}

// Returns 0 for equal and -1 otherwise. A node without a code equals nothing, so it cannot be
// dropped as a repeat.
int GrammerOptimiser::CheckIdempotency(const bool_tree_node* a, const bool_tree_node* b) {
    return (!a->nodeCode.empty() && a->nodeCode == b->nodeCode) ? 0 : -1;
}

// Operands are pushed, and an operator pops two and pushes itself. For A B C AND OR, the AND gets
// {B, C}, then the OR gets {A, AND}. Returns -1 for lack of memory, a missing operand or an
// unknown operator, -2 when the stack does not end with exactly one node, and -3 for a
// parenthesis.
int GrammerOptimiser::CreateBoolTree() {
    mNodes.clear();
    std::vector<bool_tree_node*> stack;
    try {
        // A token makes at most one node, so this reserve covers the whole tree and keeps node
        // pointers valid.
        mNodes.reserve(mInput.size());
        stack.reserve(mInput.size());
    } catch (const std::bad_alloc&) {
        syslog(LOG_ERR, "no resource in bool_tree_node");
        return -1;
    }
    for (std::size_t i = 0; i < mInput.size(); ++i) {
        const NToken& t = mInput[i];
        if (t.tokenType == TY_SECTION || t.tokenType == TY_SET) {
            bool_tree_node* n = newNode();
            if (n == nullptr) return -1;
            n->nodeTag = N_TERM;
            n->tokenIndex = static_cast<int>(i);
            codeOf(term_code_key(t), n->nodeCode);
            stack.push_back(n);
            continue;
        }
        if (t.tokenType == TY_LPAREN || t.tokenType == TY_RPAREN) return -3;
        if (stack.size() < 2) return -1;
        // The right operand was pushed last and comes off first; swapping the two would reverse
        // NOT.
        bool_tree_node* right = stack.back();
        stack.pop_back();
        bool_tree_node* left = stack.back();
        stack.pop_back();
        bool_tree_node* n = newNode();
        if (n == nullptr) return -1;
        n->nodeTag = tag_of(t.tokenType);
        if (n->nodeTag == N_CLEARED) return -1;
        n->tokenIndex = static_cast<int>(i);
        n->children = {left, right};
        stack.push_back(n);
    }
    // Catches surplus operands and also an empty input, which leaves the stack empty.
    if (stack.size() != 1) return -2;
    mRoot = stack[0];
    return 0;
}

bool GrammerOptimiser::isStopwordTerm(const bool_tree_node* n) const {
    if (n->nodeTag != N_TERM) return false;
    const NToken& t = mInput[static_cast<std::size_t>(n->tokenIndex)];
    // One value that is not a stopword keeps the whole term.
    for (const NTokenValue& v : t.sectionValues)
        if (v.sw_type != SW_YES) return false;
    return true;
}

bool GrammerOptimiser::removed(const bool_tree_node* n) const { return n->nodeTag == N_NULL || isStopwordTerm(n); }

// Works bottom up on two-child operators, so it has to run before CollapseTree gives nodes more
// children. An operator that loses one side is replaced by the other: with "the" as a stopword, (A
// AND the) OR B becomes A OR B.
void GrammerOptimiser::removeStopwords(bool_tree_node* n) {
    if (n->nodeTag == N_TERM || n->children.size() != 2) return;
    for (bool_tree_node* c : n->children) removeStopwords(c);
    const bool left = removed(n->children[0]);
    const bool right = removed(n->children[1]);
    if (left && right) {
        // The null mark lets the parent, handled next, treat this whole branch as removed.
        n->nodeTag = N_NULL;
        n->children.clear();
    } else if (right) {
        // This serves NOT as well: with nothing to subtract, the left side stands alone.
        take(n, n->children[0]);
    } else if (left) {
        if (n->nodeTag == N_NOT) {
            // nothing is left to subtract from: the whole NOT goes
            n->nodeTag = N_NULL;
            n->children.clear();
        } else {
            take(n, n->children[1]);
        }
    }
}

void GrammerOptimiser::RemoveStopwordsAll() {
    if (mRoot == nullptr) return;
    // removeStopwords returns at once on a term, so a query of a single term is checked here.
    if (mRoot->nodeTag == N_TERM) {
        if (isStopwordTerm(mRoot)) mRoot->nodeTag = N_NULL;
    } else {
        removeStopwords(mRoot);
    }
    // With no root the later steps do nothing, and the query ends as an empty notation, not as an
    // error.
    if (mRoot->nodeTag == N_NULL) mRoot = nullptr;
}

// Merges directly nested nodes of the same operator: (A AND B) AND (C AND D) becomes one AND over
// A, B, C, D. NOT, WITHIN and NEAR keep their two operands, since grouping matters there.
void GrammerOptimiser::collapse(bool_tree_node* n) {
    if (n->nodeTag == N_AND || n->nodeTag == N_OR) {
        std::vector<bool_tree_node*> flat;
        std::vector<bool_tree_node*> pending(n->children.rbegin(), n->children.rend());
        while (!pending.empty()) {
            bool_tree_node* c = pending.back();
            pending.pop_back();
            if (c->nodeTag == n->nodeTag) {
                // Pushed in reverse so that the leftmost child is popped first and operand order
                // is kept.
                for (auto it = c->children.rbegin(); it != c->children.rend(); ++it) pending.push_back(*it);
            } else {
                flat.push_back(c);
            }
        }
        n->children.swap(flat);
    }
    for (bool_tree_node* c : n->children) collapse(c);
}

void GrammerOptimiser::CollapseTree() {
    if (mRoot != nullptr) collapse(mRoot);
}

void GrammerOptimiser::idempotency(bool_tree_node* n) {
    // Children go first because their codes are compared here and build this node's own code.
    for (bool_tree_node* c : n->children) idempotency(c);
    if (n->nodeTag == N_AND || n->nodeTag == N_OR) {
        std::vector<bool_tree_node*> kept;
        for (bool_tree_node* c : n->children) {
            bool repeat = false;
            for (const bool_tree_node* k : kept)
                if (CheckIdempotency(k, c) == 0) repeat = true;
            if (!repeat) kept.push_back(c);
        }
        n->children.swap(kept);
        // A AND A leaves one operand, which replaces the operator. If that operand is an operator
        // itself, its code is worked out again below from the same key and comes out the same.
        if (n->children.size() == 1) take(n, n->children[0]);
    }
    // Terms stop here with the code they got in CreateBoolTree.
    if (n->children.empty()) return;
    std::vector<std::string> codes;
    codes.reserve(n->children.size() + 1);
    for (const bool_tree_node* c : n->children) codes.push_back(c->nodeCode);
    if (n->nodeTag == N_AND || n->nodeTag == N_OR) {
        // The operator is part of the key; without it A AND B and A OR B would share a code and
        // one could be dropped as a repeat.
        codes.push_back(std::to_string(n->nodeTag));
        ReplaceCode(std::move(codes), n->nodeCode);
        return;
    }
    // Order and distance matter: one key in operand order.
    std::string key;
    for (const std::string& c : codes) {
        key += c;
        key += ',';
    }
    key += std::to_string(n->nodeTag);
    if (n->nodeTag == N_WITHIN || n->nodeTag == N_NEAR)
        key += "/" + mInput[static_cast<std::size_t>(n->tokenIndex)].tokenValue;
    replaceCodeOfOne(key, n->nodeCode);
}

void GrammerOptimiser::MakeIdempotencyTree() {
    if (mRoot != nullptr) idempotency(mRoot);
}

// Orders an AND by falling term frequency, but only if each operand is a section term with one
// value, a section name and no qualifier. One other operand leaves the order alone.
void GrammerOptimiser::sortAnd(bool_tree_node* n) {
    if (n->children.empty()) return;
    bool allTerms = true;
    for (bool_tree_node* c : n->children) {
        const NToken& t = mInput[static_cast<std::size_t>(c->tokenIndex)];
        if (c->nodeTag == N_TERM && t.tokenType == TY_SECTION && t.qualifier.empty() && t.sectionValues.size() == 1 &&
            !t.sectionNames.empty()) {
            if (mMeta != nullptr)
                mMeta->GetTermFrequency(t.sectionNames[0], t.sectionValues[0].value, c->termFrequency);
            else
                c->termFrequency = 1;
        } else {
            allTerms = false;
        }
    }
    if (allTerms && n->children.size() >= 2 && n->nodeTag == N_AND) {
        // Stable, so equal frequencies keep query order: 5, 90, 5 becomes 90 and then the two
        // fives as they stood. Without mMeta all are 1 and nothing moves.
        std::stable_sort(n->children.begin(), n->children.end(), [](const bool_tree_node* a, const bool_tree_node* b) {
            return a->termFrequency > b->termFrequency;
        });
    }
    for (bool_tree_node* c : n->children) sortAnd(c);
}

void GrammerOptimiser::SortAndBoolTree() {
    if (mRoot != nullptr) sortAnd(mRoot);
}

void GrammerOptimiser::write(const bool_tree_node* n) {
    if (n->nodeTag == N_NULL || n->nodeTag == N_CLEARED) return;
    for (const bool_tree_node* c : n->children) write(c);
    if (n->nodeTag == N_TERM) {
        // A token makes one node and a node has one parent, so a term is
        // written once: it is moved out, as nothing reads the input after.
        mOutput.push_back(std::move(mInput[static_cast<std::size_t>(n->tokenIndex)]));
        return;
    }
    // Operators in the notation are binary, so n operands need n - 1 copies: an AND over A, B, C
    // is written A B C AND AND.
    for (std::size_t k = 1; k < n->children.size(); ++k)
        mOutput.push_back(mInput[static_cast<std::size_t>(n->tokenIndex)]);
}

void GrammerOptimiser::ConvertToPostfixNotation() {
    mOutput.clear();
    mOutput.reserve(mInput.size());
    if (mRoot != nullptr) write(mRoot);
}

// Returns 0 or -1, whatever the kind of build failure. The order of steps matters: stopword
// removal needs binary nodes, flattening brings repeats such as A AND (B AND A) under one node,
// and writing comes last because it moves terms out of mInput.
int GrammerOptimiser::OptimiseNotation(std::vector<NToken>& postfix) {
    // The tree reads the tokens where they stand; the caller's notation is
    // given back untouched when no tree can be made.
    mInput = std::move(postfix);
    int rc = CreateBoolTree();
    if (rc != 0) {
        FreeBoolTree();
        postfix = std::move(mInput);
        return -1;
    }
    RemoveStopwordsAll();
    CollapseTree();
    MakeIdempotencyTree();
    SortAndBoolTree();
    ConvertToPostfixNotation();
    postfix.swap(mOutput);
    FreeBoolTree();
    return 0;
}

void GrammerOptimiser::PrintBoolTree(const bool_tree_node* root) const {
    // Indexed by nodeTag, so the order must follow the values of N_TAG.
    static const char* labels[] = {"", "NULL", "TERM", "AND", "OR", "NOT", "WITHIN", "NEAR"};
    DiagnoseFormat(DiagStream::Out, "================================\n");
    std::vector<std::pair<const bool_tree_node*, int>> stack;
    if (root != nullptr) stack.emplace_back(root, 0);
    while (!stack.empty()) {
        auto [n, depth] = stack.back();
        stack.pop_back();
        DiagnoseFormat(DiagStream::Out, "%*s%s %s\n", depth * 2, "", labels[n->nodeTag], n->nodeCode.c_str());
        // Reversed pushing prints children left to right, each level indented by two more spaces.
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.emplace_back(*it, depth + 1);
    }
    DiagnoseFormat(DiagStream::Out, "================================\n");
}
