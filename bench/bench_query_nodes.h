// Query nodes of the six query types the retrieval benchmarks time, over
// section "B", in postfix order as the parser emits them. Header-only.
#pragma once

#include <string>
#include <vector>

#include "query/RureDavar.h"

enum BenchQueryType { SINGLE, AND2, OR2, PHRASE, NEAR5, PREFIX, TYPES };

inline RureDavar BenchTerm(const std::string& t, QOPERAND_TYPE type = QOPERAND_EQUAL) {
    RureDavar n;
    n.NodeType = QNODE_OPERAND;
    n.OperandType = type;
    // Assigned from a string, not a literal: g++ 12 warns falsely
    // (-Wrestrict) on the literal's inlined copy.
    static const std::string kSection("B");
    n.SectionName = kSection;
    n.Terms = {t};
    n.Stopword = {false};
    n.VectorOption = VECTOR_AND;
    return n;
}

inline RureDavar BenchOperator(QOPERATOR_TYPE t, int distance = 0) {
    RureDavar n;
    n.NodeType = QNODE_OPERATOR;
    n.OperatorType = t;
    n.Distance = distance;
    return n;
}

// The nodes of a query of the type over its words (a prefix: one stem).
inline std::vector<RureDavar> BenchNodes(int type, const std::vector<std::string>& w) {
    switch (type) {
        case SINGLE: return {BenchTerm(w[0])};
        case AND2: return {BenchTerm(w[0]), BenchTerm(w[1]), BenchOperator(QOPERATOR_AND)};
        case OR2: return {BenchTerm(w[0]), BenchTerm(w[1]), BenchOperator(QOPERATOR_OR)};
        case PHRASE: return {BenchTerm(w[0]), BenchTerm(w[1]), BenchOperator(QOPERATOR_WITHIN, 1)};
        case NEAR5: return {BenchTerm(w[0]), BenchTerm(w[1]), BenchOperator(QOPERATOR_NEAR, 5)};
        default: return {BenchTerm(w[0] + "*", QOPERAND_CONTAIN)};
    }
}
