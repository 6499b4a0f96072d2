// Typed query tokens: the currency of every stage of the natural query
// parser after the raw tokenizer (lexer, grammar, expansion, optimiser,
// term lists and node emission).
//
// Plain value types that own their texts; nothing is shared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Syntactic role of a token; also the operator implied between
// space-separated words.
enum TY_TOKENTYPE : std::int32_t {
    TY_UNDEF = 0,
    TY_SECTION = 1,  // an operand: values searched in one or more sections
    TY_AND = 2,
    TY_OR = 3,
    TY_NOT = 4,
    TY_WITHIN = 5,
    TY_NEAR = 6,
    TY_SET = 7,  // a stored result set; the lexer never makes one
    TY_LPAREN = 8,
    TY_RPAREN = 9,
};

// Lexical class of the raw token a typed token came from.
enum ST_STRINGTYPE : std::int32_t {
    ST_UNDEF = 0,  // ":"
    ST_WORD = 1,
    ST_BOPR = 2,   // & | ! /W /N
    ST_ROPR = 3,   // < <= > >= =
    ST_RAOPR = 4,  // ~
    ST_SOPR = 5,   // ,
    ST_LP = 6,
    ST_RP = 7,
    ST_SET = 8,
};

enum SW_SWORDTYPE : std::int32_t {
    SW_UNDEF = 0,  // not examined yet
    SW_YES = 1,    // a stop word of its section
    SW_NO = 2,
    SW_FREE = 3,  // exempt from the stop-word test; written with a leading "+"
};

enum QT_QUOTETYPE : std::int32_t {
    QT_UNDEF = 0,
    QT_YES = 1,  // came from a phrase in double quotes
    QT_NO = 2,
};

class NTokenValue {
public:
    std::string value;
    SW_SWORDTYPE sw_type = SW_UNDEF;
    QT_QUOTETYPE qt_type = QT_UNDEF;

    NTokenValue() = default;
    NTokenValue(const std::string& v, SW_SWORDTYPE sw, QT_QUOTETYPE qt) : value(v), sw_type(sw), qt_type(qt) {}
};

class NToken {
public:
    TY_TOKENTYPE tokenType = TY_UNDEF;
    ST_STRINGTYPE stringType = ST_UNDEF;
    // Operator symbol, proximity distance, word, or a relation operand's
    // relation symbol.
    std::string tokenValue;
    SW_SWORDTYPE swordType = SW_UNDEF;
    QT_QUOTETYPE quoteType = QT_UNDEF;
    // Operand comparison: empty, "<", "<=", ">", ">=", "=" or "~" (range).
    std::string qualifier;
    // Qualifier group number (1, 2, ... per lexer run); 0 outside groups.
    std::int32_t sectionNameId = 0;
    std::vector<std::string> sectionNames;
    std::vector<NTokenValue> sectionValues;
    // Raw token index, for error positions; -1 when cleared.
    std::int32_t tokenPos = -1;

    void clear() { *this = NToken(); }
};
