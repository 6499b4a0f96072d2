// Query grammar: checks, expansion steps, postfix conversion and the
// postfix vector written as text.
#include "query/Grammer.h"

#include <cstdio>

#include "query/GrammerExpand.h"
#include "query/GrammerOptimiser.h"
#include "query/MetaReru.h"
#include "share/Conversion.h"
#include "share/diagnostics.h"

// Takes a query held as infix tokens through checking, expansion, conversion to postfix and a
// final walk that verifies it or writes it as text. The checks and expansion steps work on mInfix,
// and CheckSemantics also rewrites qualifiers there. ConvertInfixToRPN moves the tokens into
// mPostfix and empties mInfix, so the infix steps have to come before it. OptimiseRPN, CheckRPN
// and TraverseRPN then work on mPostfix. Each step returns 0 on success and a non-zero code on
// failure.
bool isOperand(const NToken& t) { return t.tokenType == TY_SECTION || t.tokenType == TY_SET; }

// The range test relies on TY_AND to TY_NEAR being contiguous in the enum. Parentheses count as
// operators too, so ConvertInfixToRPN has to test for TY_RPAREN before it calls this.
bool isOperator(const NToken& t) {
    return (t.tokenType >= TY_AND && t.tokenType <= TY_NEAR) || t.tokenType == TY_LPAREN || t.tokenType == TY_RPAREN;
}

// A "(" on the stack falls to the default 0, below every operator, so no incoming operator can pop
// it and only its ")" removes it.
int PrecedenceInStack(const NToken& t) {
    switch (t.tokenType) {
        case TY_OR: return 1;
        case TY_AND: return 2;
        case TY_NOT: return 3;
        case TY_WITHIN:
        case TY_NEAR: return 5;
        default: return 0;
    }
}

// An incoming "(" ranks 6, above the highest stacked value of 5, so it is pushed without popping
// anything.
int PrecedenceInExpression(const NToken& t) { return t.tokenType == TY_LPAREN ? 6 : PrecedenceInStack(t); }

// Equal ranks count as higher, which groups to the left: a ! b ! c becomes a b ! c !, that is (a !
// b) ! c. With a & b | c the stacked & (2) beats | (1) and is written first, giving a b & c |.
bool HigherPrecedence(const NToken& stackTop, const NToken& incoming) {
    return PrecedenceInStack(stackTop) >= PrecedenceInExpression(incoming);
}

bool star_exist(const std::string& text) { return text.find('*') != std::string::npos; }

std::string get_opnode_string(const NToken& t) {
    switch (t.tokenType) {
        case TY_AND: return "&";
        case TY_OR: return "|";
        case TY_NOT: return "!";
        case TY_WITHIN: return "/W" + t.tokenValue;
        case TY_NEAR: return "/N" + t.tokenValue;
        default: return t.tokenValue;
    }
}

namespace {
// The plus sign of a SW_FREE value stands outside the quotes, as in +"word".
std::string value_text(const NTokenValue& v) {
    std::string s = v.sw_type == SW_FREE ? "+" : "";
    if (v.qt_type == QT_YES) return s + "\"" + v.value + "\"";
    return s + v.value;
}
}  // namespace

// Writes one of three forms: name:value or name:(a b) without a qualifier, name:low ~ high for a
// range, and name, qualifier and value run together for a relation, as in price>5. Only the first
// section name is used, and a missing range end is left blank.
std::string get_node_string(const NToken& t) {
    const std::string name = t.sectionNames.empty() ? std::string() : t.sectionNames[0];
    const std::vector<NTokenValue>& vs = t.sectionValues;
    auto plain = [](const NTokenValue& v) { return v.qt_type == QT_YES ? "\"" + v.value + "\"" : v.value; };
    if (t.qualifier.empty()) {
        std::string list;
        for (std::size_t i = 0; i < vs.size(); ++i) {
            if (i > 0) list += " ";
            list += value_text(vs[i]);
        }
        return vs.size() > 1 ? name + ":(" + list + ")" : name + ":" + list;
    }
    if (t.qualifier == "~") {
        return name + ":" + (vs.size() > 0 ? plain(vs[0]) : "") + " ~ " + (vs.size() > 1 ? plain(vs[1]) : "");
    }
    return name + t.qualifier + (vs.empty() ? "" : plain(vs[0]));
}

// The table is indexed by the enum value, so its order must follow the enum; a value outside 0 to
// 9 gives "?".
std::string get_token_type(TY_TOKENTYPE t) {
    static const char* names[] = {"undef", "section", "and", "or", "not", "within", "near", "set", "lparen", "rparen"};
    return (t >= 0 && t <= 9) ? names[t] : "?";
}

std::string get_string_type(ST_STRINGTYPE t) {
    static const char* names[] = {"UNDEF", "WORD", "BOPR", "ROPR", "RAOPR", "SOPR", "LP", "RP", "SET"};
    return (t >= 0 && t <= 8) ? names[t] : "?";
}

void PrintNTokenVector(const std::vector<NToken>& v) {
    for (std::size_t i = 0; i < v.size(); ++i) {
        const NToken& t = v[i];
        DiagnoseFormat(DiagStream::Out, "[%zu] %s %s [%s]", i, get_token_type(t.tokenType).c_str(), get_string_type(t.stringType).c_str(),
                    isOperand(t) ? get_node_string(t).c_str() : t.tokenValue.c_str());
        DiagnoseFormat(DiagStream::Out, "\n");
    }
}

// Compares counts, not order: a ")" that comes before its "(" passes here and is refused by
// ConvertInfixToRPN.
int Grammer::CheckSyntaxs() {
    int operands = 0, operators = 0, open = 0, close = 0, depth = 0, nodes = 0;
    for (const NToken& t : mInfix) {
        switch (t.tokenType) {
            case TY_SECTION:
            case TY_SET:
                ++operands;
                // A section with several values counts once per value, because ExpandSpace can
                // turn each into a term of its own. For example, t:(x y z) & t:w counts 3 + 1 + 1
                // = 5 nodes.
                nodes += t.sectionValues.size() > 1 ? static_cast<int>(t.sectionValues.size()) : 1;
                break;
            case TY_AND:
            case TY_OR:
            case TY_NOT:
            case TY_WITHIN:
            case TY_NEAR:
                ++operators;
                ++nodes;
                break;
            case TY_LPAREN:
                ++open;
                if (++depth > kMaxQueryNesting) {
                    mErrorPos = t.tokenPos;
                    return mErrorCode = -3203;
                }
                break;
            case TY_RPAREN:
                ++close;
                --depth;
                break;
            default: mErrorPos = t.tokenPos; return mErrorCode = -3203;
        }
        if (nodes > kMaxQueryNodes) {
            mErrorPos = t.tokenPos;
            return mErrorCode = -3203;
        }
    }
    if (open != close) return mErrorCode = -3201;
    // Every operator, NOT included, takes two operands, so n operands need n - 1 operators. An
    // empty query gives 0 - 0 and fails here as well.
    if (operands - operators != 1) return mErrorCode = -3202;
    return 0;
}

// Stops at the first section that fails. Only the first name of a token is looked up, so a token
// that still carries several names needs expandMultipleSections before all of them can be checked.
int Grammer::CheckSemantics() {
    for (NToken& t : mInfix) {
        if (t.tokenType != TY_SECTION) continue;
        const std::string name = t.sectionNames.empty() ? std::string() : t.sectionNames[0];
        const MetaSection* found = mMeta == nullptr ? nullptr : mMeta->FindMetaSection(name);
        if (found == nullptr) {
            mErrorMsg = "section : " + name;
            return -3301;
        }
        const MetaSection& ms = *found;
        // A union has no index type tested here; its included sections are tested only when they
        // stand as tokens themselves, as expandUnionSections writes them.
        if (ms.secType == QP_SEC_UNION) continue;
        const unsigned char code = ms.idxType;
        const bool numeric = code == IDX_INDEX_AS_NUMERIC;
        if (numeric) {
            // A bare numeric value becomes an equality, so price:5 is then price=5. ExpandSpace
            // splits only unqualified tokens, so from here on it leaves this one whole.
            if (t.qualifier.empty()) t.qualifier = "=";
        } else if (t.qualifier == "=" && code != IDX_DO_NOT_INDEX && code != kQueryUnknownIndexType) {
            // Elsewhere "=" means the same as no qualifier. With it cleared, a qualifier that
            // remains in the cases below is a relation or a range.
            t.qualifier.clear();
        }
        switch (code) {
            case IDX_DO_NOT_INDEX: mErrorMsg = "section : " + name; return -3302;
            case IDX_INDEX_AS_NUMERIC:
                for (const NTokenValue& v : t.sectionValues) {
                    // Tested before the numeric check, so 12* is reported as -3306 rather than
                    // -3305.
                    if (star_exist(v.value)) {
                        mErrorMsg = name + " : " + v.value;
                        return -3306;
                    }
                    if (!Conversion::IsNumeric(v.value)) {
                        mErrorMsg = name + " : " + v.value;
                        return -3305;
                    }
                }
                break;
            case IDX_INDEX_AS_IS:
            case IDX_INDEX_BY_TOKEN:
                // A star is allowed in a plain term but not in a relation or range: title:ab*
                // passes, title>ab* gives -3306.
                if (!t.qualifier.empty())
                    for (const NTokenValue& v : t.sectionValues)
                        if (star_exist(v.value)) {
                            mErrorMsg = name + " : " + v.value;
                            return -3306;
                        }
                break;
            case IDX_INDEX_BY_CHAR:
            case IDX_INDEX_BY_MA:
            case IDX_INDEX_AS_IS_MA:
            case IDX_INDEX_BY_MIX_CHAR:
            case IDX_INDEX_BY_MIX_MA:
            case IDX_INDEX_DNA:
            case IDX_INDEX_TRDNA:
            case IDX_INDEX_PROTEIN:
                // These index types take no relation or range at all, whatever the value.
                if (!t.qualifier.empty()) {
                    mErrorMsg = "section : " + name;
                    return -3303;
                }
                break;
            case kQueryUnknownIndexType: mErrorMsg = "section : " + name; return -3304;
            default: break;
        }
    }
    return 0;
}

int Grammer::expandMultipleSections() { return GrammerExpand().ExpandMultipleSections(mInfix); }
int Grammer::expandSpace() { return GrammerExpand().ExpandSpace(mMeta, mInfix, mSpaceOp); }
int Grammer::expandUnionSections() { return GrammerExpand().ExpandUnionSections(mMeta, mInfix); }
int Grammer::expandInfixByVector() {
    return GrammerExpand().ExpandInfixByVector(mMeta, mInfix, mRemoveSingleCharWord, mTermExpansion, mThesaurus);
}
// Writes each word as index terms joined by distance and OR operators, whereas the vector step
// keeps one token and puts the terms in its value list. With mThesaurus set, mInfix stays as it
// is.
int Grammer::expandInfixByBoolean() {
    return GrammerExpand().ExpandInfixByBoolean(mMeta, mInfix, mSpaceOp, mRemoveSingleCharWord, mTermExpansion,
                                                mThesaurus);
}

// Operands go straight to the output while operators wait on a stack: (a | b) & c becomes a b | c
// &. Tokens are moved, not copied, so after a return of -1 neither list should be used further.
int Grammer::ConvertInfixToRPN() {
    mPostfix.clear();
    // Parentheses are the only tokens dropped: the notation is at most as
    // long as the infix, and the stack too.
    mPostfix.reserve(mInfix.size());
    std::vector<NToken> stack;
    stack.reserve(mInfix.size());
    for (NToken& t : mInfix) {
        if (isOperand(t)) {
            mPostfix.push_back(std::move(t));
        } else if (t.tokenType == TY_RPAREN) {
            for (;;) {
                if (stack.empty()) return -1;
                NToken top = std::move(stack.back());
                stack.pop_back();
                if (top.tokenType == TY_LPAREN) break;
                mPostfix.push_back(std::move(top));
            }
        } else if (isOperator(t)) {
            while (!stack.empty() && HigherPrecedence(stack.back(), t)) {
                mPostfix.push_back(std::move(stack.back()));
                stack.pop_back();
            }
            stack.push_back(std::move(t));
        }
    }
    mInfix.clear();
    while (!stack.empty()) {
        // an unclosed "(" left on the stack is as unmatched as a stray ")"
        if (stack.back().tokenType == TY_LPAREN) return -1;
        mPostfix.push_back(std::move(stack.back()));
        stack.pop_back();
    }
    return 0;
}

int Grammer::OptimiseRPN() {
    GrammerOptimiser opt(mMeta);
    return opt.OptimiseNotation(mPostfix) == 0 ? 0 : -3403;
}

int Grammer::TraverseRPN(std::string& text) const { return walkRPN(&text); }

int Grammer::CheckRPN() const { return walkRPN(nullptr); }

// Replays the postfix on a stack, composing text only when asked, so CheckRPN and TraverseRPN
// accept the same notations. An empty notation is valid and gives empty text; on failure the text
// is left empty.
int Grammer::walkRPN(std::string* text) const {
    if (text) text->clear();
    if (mPostfix.empty()) return 0;
    std::vector<PToken> stack;
    stack.reserve(mPostfix.size());
    int sequence = 0;
    // A composed text is read once, by the operator above it: it is moved.
    auto text_of = [&](PToken& p) {
        return p.kind == PT_OPERAND ? get_node_string(mPostfix[static_cast<std::size_t>(p.operandIndex)])
                                    : std::move(p.text);
    };
    for (std::size_t n = 0; n < mPostfix.size(); ++n) {
        const NToken& t = mPostfix[n];
        if (isOperand(t)) {
            // Only the index into mPostfix is kept; the operand's text is made when the operator
            // above it needs it.
            stack.emplace_back(PT_OPERAND, static_cast<int>(n), 0);
            continue;
        }
        if (stack.empty()) return -3405;
        // The top of the stack is the right operand. Swapping the two pops would turn a ! b into b
        // ! a.
        PToken right = std::move(stack.back());
        stack.pop_back();
        if (stack.empty()) {
            DiagnoseFormat(DiagStream::Out, " check 2\n");
            return -3405;
        }
        PToken left = std::move(stack.back());
        stack.pop_back();
        if (left.kind == PT_UNUSED || right.kind == PT_UNUSED) return -3405;
        if (text) {
            // Each operator adds its own parentheses, so a b | c & reads ((a | b) & c), while a
            // lone operand gets none.
            std::string composed = "(";
            composed += text_of(left);
            composed += ' ';
            composed += get_opnode_string(t);
            composed += ' ';
            composed += text_of(right);
            composed += ')';
            stack.emplace_back(PT_COMPOSED, -1, ++sequence, std::string());
            stack.back().text = std::move(composed);
        } else
            stack.emplace_back(PT_COMPOSED, -1, ++sequence);
    }
    // Operands without enough operators leave more than one entry: a b alone leaves two.
    if (stack.size() != 1 || stack[0].kind == PT_UNUSED) return -3405;
    if (text) *text = text_of(stack[0]);
    return 0;
}

// Prints nothing after a successful ConvertInfixToRPN, which empties mInfix; printRPN shows the
// tokens from then on.
void Grammer::printInfix() const { PrintNTokenVector(mInfix); }
void Grammer::printRPN() const { PrintNTokenVector(mPostfix); }
void Grammer::printMRPN() const { PrintNTokenVector(mModifiedPostfix); }
void Grammer::printError() const {
    DiagnoseFormat(DiagStream::Out, "[Grammer] error %d at %d: %s\n", mErrorCode, mErrorPos, mErrorMsg.c_str());
}
