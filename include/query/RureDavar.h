// The query node record: one node of a parsed query in postfix order, as
// the natural query parser hands it to the retrieval engine. An operand
// names one section and its search terms; an operator combines the two
// results below it on the evaluation stack.
//
// A plain value type that owns its strings and vectors; copies are deep.
// Nothing is shared between threads or processes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum QNODE_TYPE : std::int32_t {
    QNODE_UNDEF = 0,
    QNODE_OPERAND = 1,
    QNODE_OPERATOR = 2,
    QNODE_SET = 3,
};

// Every operator takes two operands: the second-to-top result (left) and
// the top result (right) of the evaluation stack.
enum QOPERATOR_TYPE : std::int32_t {
    QOPERATOR_UNDEF = 0,
    QOPERATOR_AND = 1,
    QOPERATOR_OR = 2,
    QOPERATOR_NOT = 3,     // left without right
    QOPERATOR_WITHIN = 4,  // right at most Distance words after left
    QOPERATOR_NEAR = 5,    // right at most Distance words before or after left
};

enum QOPERAND_TYPE : std::int32_t {
    QOPERAND_UNDEF = 0,
    QOPERAND_CONTAIN = 1,  // right truncation: a term ends in "*"
    QOPERAND_LESSTHAN = 2,
    QOPERAND_LESSEQUAL = 3,
    QOPERAND_GREATERTHAN = 4,
    QOPERAND_GREATEREQUAL = 5,
    QOPERAND_EQUAL = 6,  // exact term match
    QOPERAND_RANGE = 7,  // exactly two terms: lower and upper bound
    QOPERAND_LIKE = 8,   // a term holds "%"
};

enum VECTOR_OPTION : std::int32_t {
    VECTOR_UNDEF = 0,
    VECTOR_AND = 1,
    VECTOR_OR = 2,
    VECTOR_NEAR = 3,
    VECTOR_WITHIN = 4,
};

class RureDavar {
public:
    QNODE_TYPE NodeType = QNODE_UNDEF;
    QOPERATOR_TYPE OperatorType = QOPERATOR_UNDEF;
    QOPERAND_TYPE OperandType = QOPERAND_UNDEF;
    std::int32_t Distance = 0;
    std::string SectionName;
    std::vector<std::string> Terms;
    std::vector<bool> Stopword;  // parallel to Terms: true for a stop word
    std::int32_t SetNum = 0;
    bool bUserQuery = false;  // added by the engine from user keyword weights
    double bUserWeight = 0.0;
    VECTOR_OPTION VectorOption = VECTOR_UNDEF;

    RureDavar() = default;
    RureDavar(const RureDavar&) = default;
    RureDavar& operator=(const RureDavar&) = default;
    RureDavar(RureDavar&&) = default;
    RureDavar& operator=(RureDavar&&) = default;
    ~RureDavar() = default;

    // Back to the values of default construction; the vectors keep their
    // storage.
    void clear() {
        NodeType = QNODE_UNDEF;
        OperatorType = QOPERATOR_UNDEF;
        OperandType = QOPERAND_UNDEF;
        Distance = 0;
        SectionName.clear();
        Terms.clear();
        Stopword.clear();
        SetNum = 0;
        bUserQuery = false;
        bUserWeight = 0.0;
        VectorOption = VECTOR_UNDEF;
    }

    bool operator==(const RureDavar&) const = default;
};
