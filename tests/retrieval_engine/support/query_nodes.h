// Query nodes written by hand for the model tests, in postfix order.
#pragma once

#include <string>
#include <vector>

#include "query/RureDavar.h"

namespace engine_test {

// The i-th word of a generated vocabulary ("wa", "wb", ... "wba", ...):
// letters only, as the token indexer splits letters from digits.
inline std::string word(unsigned i) {
    std::string w = "w";
    do {
        w += static_cast<char>('a' + i % 26);
        i /= 26;
    } while (i);
    return w;
}

inline RureDavar term(const std::string& sec, const std::string& t, QOPERAND_TYPE type = QOPERAND_EQUAL,
                      bool stop = false) {
    RureDavar n;
    n.NodeType = QNODE_OPERAND;
    n.OperandType = type;
    n.SectionName = sec;
    n.Terms = {t};
    n.Stopword = {stop};
    n.VectorOption = VECTOR_AND;
    return n;
}

inline RureDavar terms(const std::string& sec, const std::vector<std::string>& ts, std::vector<bool> stops = {}) {
    RureDavar n = term(sec, "");
    n.Terms = ts;
    n.Stopword = stops.empty() ? std::vector<bool>(ts.size(), false) : stops;
    return n;
}

inline RureDavar range(const std::string& sec, const std::string& lo, const std::string& hi) {
    RureDavar n = terms(sec, {lo, hi});
    n.OperandType = QOPERAND_RANGE;
    return n;
}

inline RureDavar op(QOPERATOR_TYPE type, int distance = 0) {
    RureDavar n;
    n.NodeType = QNODE_OPERATOR;
    n.OperatorType = type;
    n.Distance = distance;
    return n;
}

}  // namespace engine_test
