// Distributed query strings: a query of the natural query language turned
// into one fully parenthesised infix text in which every operand names its
// one section and every operator carries its distance, e.g.
//   title:a and (title,body):b   ->   (title:a & (title:b | body:b))
// so that the query can be handed on unchanged to the other servers of a
// distributed set-up. The lexer splits and classifies the query, the grammar
// spreads operands over several sections and orders the tokens postfix;
// this module keeps one node per postfix token and rebuilds the infix text
// from the nodes with a stack.
//
// Operand values that came from a phrase are written between double quotes,
// each '"' inside as '\"', the form the query tokenizer reads back.
//
// A parser belongs to one caller and owns its texts and nodes; nothing is
// shared. The printouts go to the diagnostics sink (share/diagnostics.h).
#pragma once

#include <string>
#include <vector>

#include "query/NToken.h"
#include "query/RureDavar.h"

class DistQueryNode {
public:
    QNODE_TYPE NodeType = QNODE_UNDEF;
    QOPERATOR_TYPE OperatorType = QOPERATOR_UNDEF;
    QOPERAND_TYPE OperandType = QOPERAND_UNDEF;
    int Distance = 0;  // words, of WITHIN and NEAR
    std::string SectionName;
    // Words of CONTAIN, the value of a comparison, the two ends of a range.
    std::vector<std::string> Terms;
    int SetNum = 0;
    // Parallel to Terms: the value came from a phrase in double quotes.
    std::vector<bool> Phrase;

    void clear() { *this = DistQueryNode(); }
};

class DQueryParser {
public:
    DQueryParser() { Clear(); }

    // Empties the query, the distributed string and the nodes (not the
    // error text); 0.
    int Clear();
    // 0 with DistQuery set; the lexer's code (ErrorText holds its report),
    // -3402 when the grammar fails, or -3405 for a malformed query. Every
    // call starts empty: after a failure DistQuery is empty.
    int ParseQuery(const std::string& query);
    // One node per postfix token, in order; 0.
    int makeDistQuery(const std::vector<NToken>& postfix);
    // DistQuery from QueryNodes; 0, or -3405 (DistQuery empty) when an
    // operator lacks an operand or more than one result remains.
    int MakeDistQueryString();
    // The parser's state, for inspection; 0.
    int PrintDistQuery() const;

    // "SECTION:a b", "SECTION<v", "SECTION:low~high", ...
    void get_node_string(const DistQueryNode& node, std::string& out) const;
    // "&", "|", "!", "/W3", "/N3"; empty for an undefined operator.
    void get_opnode_string(const DistQueryNode& node, std::string& out) const;
    // Fixed-width labels of the printout; values outside 0..7 take the
    // label of 0.
    static std::string get_node_type(int type);
    static std::string get_irinfo_type(int type);
    static std::string get_operand_type(int type);

    std::string OriginalQuery;
    std::string DistQuery;
    std::vector<DistQueryNode> QueryNodes;
    // "[" position "]" and the offending text after a lexer failure.
    std::string ErrorText;
};
