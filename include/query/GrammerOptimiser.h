// Boolean tree optimiser: rewrites a postfix query into an equivalent,
// smaller one. It builds a tree, removes stop-word operands together with
// the operators that joined them, flattens nested AND and OR, removes
// repeated operands of AND and OR, orders AND operands by term frequency
// and writes the tree back as postfix.
//
// Identity codes: AND and OR codes ignore the order of their operands; NOT,
// WITHIN and NEAR codes keep it, and WITHIN and NEAR codes include the
// distance, so only true repeats are removed. A NOT whose left operand is
// removed is removed as a whole (nothing is left to subtract from).
//
// One optimiser per call; it owns every node it makes (held in one block
// sized by the input, a node per token) and releases them before
// OptimiseNotation returns. Nothing is shared.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "query/NToken.h"

class MetaReru;

enum N_TAG : std::int32_t {
    N_CLEARED = 0,
    N_NULL = 1,  // removed: stands for nothing
    N_TERM = 2,
    N_AND = 3,
    N_OR = 4,
    N_NOT = 5,
    N_WITHIN = 6,
    N_NEAR = 7,
};

struct bool_tree_node {
    N_TAG nodeTag = N_CLEARED;
    int tokenIndex = -1;  // the input token that made the node
    std::vector<bool_tree_node*> children;
    int termFrequency = 0;
    std::string nodeCode;
};

class GrammerOptimiser {
public:
    explicit GrammerOptimiser(MetaReru* meta) : mMeta(meta) {}
    ~GrammerOptimiser() { FreeBoolTree(); }
    GrammerOptimiser(const GrammerOptimiser&) = delete;
    GrammerOptimiser& operator=(const GrammerOptimiser&) = delete;

    // 0 with the rewritten vector (empty when every operand was a stop
    // word), or -1 with the vector unchanged.
    int OptimiseNotation(std::vector<NToken>& postfix);

    // 0, -1 (an operator short of operands), -2 (not one tree), -3 (a
    // parenthesis among the tokens).
    int CreateBoolTree();
    void RemoveStopwordsAll();
    void CollapseTree();
    void MakeIdempotencyTree();
    void SortAndBoolTree();
    void ConvertToPostfixNotation();
    void FreeBoolTree();

    // The code of a multiset of strings: equal multisets, equal codes.
    void ReplaceCode(std::vector<std::string> list, std::string& code);
    // ReplaceCode of a list of one text, without the list.
    void replaceCodeOfOne(const std::string& text, std::string& code);
    // The code of a key, a new one for a key not seen before.
    void codeOf(std::string key, std::string& code);
    static int CheckIdempotency(const bool_tree_node* a, const bool_tree_node* b);
    void PrintBoolTree(const bool_tree_node* root) const;

private:
    bool_tree_node* newNode();
    bool isStopwordTerm(const bool_tree_node* n) const;
    bool removed(const bool_tree_node* n) const;
    void removeStopwords(bool_tree_node* n);
    void collapse(bool_tree_node* n);
    void idempotency(bool_tree_node* n);
    void sortAnd(bool_tree_node* n);
    void write(const bool_tree_node* n);

    MetaReru* mMeta;
    std::vector<NToken> mInput;
    std::vector<NToken> mOutput;
    bool_tree_node* mRoot = nullptr;
    // Reserved for the whole input before the first node: the nodes never
    // move, and the tree points into it.
    std::vector<bool_tree_node> mNodes;
    std::map<std::string, std::string> mCodes;
    int mNextCode = 1;
};
