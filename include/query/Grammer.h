// Query grammar: checks the lexer's infix tokens, expands them (sections,
// spaces, unions, index terms), converts them to postfix order with an
// explicit operator stack, optionally optimises the postfix vector, and
// writes a postfix vector back out as a fully parenthesised query text.
//
// Operators, highest precedence first: /W and /N, then !, then &, then |;
// equal precedence groups from the left. No step recurses over the query,
// and the syntax check refuses a query nested deeper than
// kMaxQueryNesting parentheses or holding more than kMaxQueryNodes
// operands, values and operators, so every later walk is bounded.
//
// A grammar belongs to one parse; it owns its vectors and only points at
// the section metadata. Nothing is shared.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "query/Lexer.h"
#include "query/NToken.h"

class MetaReru;

// Deepest parenthesis nesting a query may use.
constexpr int kMaxQueryNesting = 64;
// Most operands, operand values and operators a query may hold.
constexpr int kMaxQueryNodes = 4096;

enum PT_PTOKENTYPE : std::int32_t {
    PT_UNDEF = 0,
    PT_OPERAND = 1,   // an operand of the postfix vector
    PT_UNUSED = 2,    // never made; an error when found
    PT_COMPOSED = 3,  // an already composed sub-expression
};

class PToken {
public:
    PT_PTOKENTYPE kind = PT_UNDEF;
    int operandIndex = -1;
    int sequence = 0;
    std::string text;

    PToken() = default;
    PToken(PT_PTOKENTYPE k, int index, int seq) : kind(k), operandIndex(index), sequence(seq) {}
    PToken(PT_PTOKENTYPE k, int index, int seq, const std::string& t)
        : kind(k), operandIndex(index), sequence(seq), text(t) {}
};

class Grammer {
public:
    explicit Grammer(const Lexer& lexer) : mInfix(lexer.tokens()) {}
    Grammer(const Lexer& lexer, MetaReru* meta) : mMeta(meta), mInfix(lexer.tokens()) {}
    // Takes the lexer's tokens instead of copying them.
    Grammer(Lexer&& lexer, MetaReru* meta) : mMeta(meta), mInfix(std::move(lexer.tokens())) {}

    int SetOperatorForSpace(TY_TOKENTYPE t) {
        mSpaceOp = t;
        return 0;
    }
    int SetRemoveSingleCharWord(bool on) {
        mRemoveSingleCharWord = on;
        return 0;
    }
    int SetUseTermExpansion(int level) {
        mTermExpansion = level;
        return 0;
    }
    int SetUseThesaurusExpansion(bool on) {
        mThesaurus = on;
        return 0;
    }

    // 0, -3201 (parentheses), -3202 (operands and operators), -3203.
    int CheckSyntaxs();
    // 0 or -3301 to -3306, with the message in errorMessage().
    int CheckSemantics();
    int expandMultipleSections();
    int expandSpace();
    int expandUnionSections();
    int expandInfixByVector();
    int expandInfixByBoolean();
    // 0, or -1 for an unmatched parenthesis. The infix tokens are moved
    // into the postfix vector: the infix is empty afterwards.
    int ConvertInfixToRPN();
    // 0 or -3403.
    int OptimiseRPN();
    // The postfix vector as infix text; 0 or -3405.
    int TraverseRPN(std::string& text) const;
    // Whether TraverseRPN would make a text (0) or fail (-3405), without
    // making it.
    int CheckRPN() const;

    void printInfix() const;
    void printRPN() const;
    void printMRPN() const;
    void printError() const;

    std::vector<NToken>& infix() { return mInfix; }
    std::vector<NToken>& postfix() { return mPostfix; }
    const std::vector<NToken>& postfix() const { return mPostfix; }
    const std::string& errorMessage() const { return mErrorMsg; }
    int errorCode() const { return mErrorCode; }
    int errorPosition() const { return mErrorPos; }

private:
    // TraverseRPN's walk; the text is made only when `text` is given.
    int walkRPN(std::string* text) const;

    MetaReru* mMeta = nullptr;
    TY_TOKENTYPE mSpaceOp = TY_AND;
    bool mRemoveSingleCharWord = true;
    int mTermExpansion = 0;
    bool mThesaurus = false;
    std::vector<NToken> mInfix;
    std::vector<NToken> mPostfix;
    std::vector<NToken> mModifiedPostfix;
    int mErrorPos = -1;
    int mErrorCode = 0;
    std::string mErrorMsg;
};

bool isOperand(const NToken& t);
bool isOperator(const NToken& t);
int PrecedenceInStack(const NToken& t);
int PrecedenceInExpression(const NToken& t);
bool HigherPrecedence(const NToken& stackTop, const NToken& incoming);
bool star_exist(const std::string& text);
std::string get_node_string(const NToken& t);
std::string get_opnode_string(const NToken& t);
std::string get_token_type(TY_TOKENTYPE t);
std::string get_string_type(ST_STRINGTYPE t);
void PrintNTokenVector(const std::vector<NToken>& v);
