// Distributed query strings from postfix query tokens.
#include "query/DQueryParser.h"

#include "query/Grammer.h"
#include "query/Lexer.h"
#include "query/token_nodes.h"
#include "share/diagnostics.h"
#include "share/console_text.h"
#include "share/quarvel_error.h"

namespace {

// Returned when the postfix nodes do not reduce to exactly one expression: an operator finds fewer
// than two operands, or the stack does not end with a single entry.
constexpr int kBadRpn = -3405;
constexpr int kGrammarFailed = -3402;

// A phrase as the query tokenizer reads it back: quoted, inner quotes as \".
std::string term_text(const DistQueryNode& node, std::size_t i) {
    // The index must lie within Terms. Phrase may be shorter, and a term without a flag is treated
    // as plain. A phrase holding say "hi" comes out as "say \"hi\"".
    const std::string& v = node.Terms[i];
    if (i >= node.Phrase.size() || !node.Phrase[i]) return v;
    std::string out = "\"";
    for (const char c : v) {
        if (c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A type outside 0 to 7 gets the label at index 0 instead of reading past the table.
const char* label(const char* const (&labels)[8], int type) { return labels[(type >= 0 && type < 8) ? type : 0]; }

}  // namespace

// ErrorText is not touched here; ParseQuery resets it separately.
int DQueryParser::Clear() {
    OriginalQuery.clear();
    DistQuery.clear();
    QueryNodes.clear();
    return 0;
}

// Runs the lexer, expands sections, converts infix to postfix, then builds the nodes and the
// string from them. The lexer's nonzero code is passed through as it is; later failures return
// kGrammarFailed or kBadRpn. Only a lexer failure fills ErrorText.
int DQueryParser::ParseQuery(const std::string& query) {
    Clear();
    OriginalQuery = query;
    ErrorText.clear();

    Lexer lexer;
    lexer.SetDebug(true);
    std::string report;
    int rc = lexer.Process(query, true, report);
    if (rc != 0) {
        // Without a report from the lexer, the error text is just the position in brackets, such
        // as "[7]".
        ErrorText = report.empty() ? "[" + std::to_string(lexer.errorPosition()) + "]" : report;
        return rc;
    }
    Grammer grammar(lexer);
    // The conversion runs only if the expansion succeeded, and it has to come before the postfix
    // list is printed or read below.
    if (grammar.expandMultipleSections() != 0 || grammar.ConvertInfixToRPN() != 0) return kGrammarFailed;

    FormatPrint::PrintRepMsg("Convert Infix to RPN", "=");
    grammar.printRPN();
    QuarvelError::PrintRepeatMsg("=", 80);
    DiagnoseLine(DiagStream::Out, "");

    makeDistQuery(grammar.postfix());
    return MakeDistQueryString();
}

// Makes one node per token in the same order, so the nodes stay in postfix order, which
// MakeDistQueryString relies on. Nodes from an earlier call are dropped.
int DQueryParser::makeDistQuery(const std::vector<NToken>& postfix) {
    QueryNodes.clear();
    QueryNodes.reserve(postfix.size());
    for (const NToken& t : postfix) {
        DistQueryNode node;
        switch (t.tokenType) {
            case TY_SECTION: {
                node.NodeType = QNODE_OPERAND;
                if (!t.sectionNames.empty()) node.SectionName = t.sectionNames[0];
                // Pushes a value and its phrase flag together, which keeps Terms and Phrase the
                // same length and index. An index past the token's values adds nothing.
                auto take = [&node, &t](std::size_t i) {
                    if (i >= t.sectionValues.size()) return;
                    node.Terms.push_back(t.sectionValues[i].value);
                    node.Phrase.push_back(t.sectionValues[i].qt_type == QT_YES);
                };
                // A comparison qualifier decides first. If it gives no operand type, "~" means a
                // range and anything else means contain.
                node.OperandType = ComparisonOperand(t.qualifier);
                if (node.OperandType == QOPERAND_UNDEF)
                    node.OperandType = t.qualifier == "~" ? QOPERAND_RANGE : QOPERAND_CONTAIN;
                // Contain keeps all the values, a range at most the first two, and a comparison
                // only the first.
                if (node.OperandType == QOPERAND_CONTAIN) {
                    for (std::size_t i = 0; i < t.sectionValues.size(); ++i) take(i);
                } else {
                    take(0);
                    if (node.OperandType == QOPERAND_RANGE) take(1);
                }
                break;
            }
            default: OperatorNodeFromToken(t, node); break;
        }
        QueryNodes.push_back(std::move(node));
    }
    return 0;
}

// Evaluates the postfix nodes with a stack, joining text instead of computing values. The nodes
// T:a, T:b, &, T:c, | give "((T:a & T:b) | T:c)". A single operand gets no parentheses, and an
// empty node list gives an empty string and 0.
int DQueryParser::MakeDistQueryString() {
    DistQuery.clear();
    if (QueryNodes.empty()) return 0;
    std::vector<PToken> stack;
    // An operand on the stack holds only its index into QueryNodes and is turned into text when
    // used; a composed entry already carries its finished text.
    auto text_of = [this](const PToken& p) {
        if (p.kind == PT_COMPOSED) return p.text;
        std::string s;
        get_node_string(QueryNodes[static_cast<std::size_t>(p.operandIndex)], s);
        return s;
    };
    int sequence = 0;
    for (std::size_t n = 0; n < QueryNodes.size(); ++n) {
        const DistQueryNode& node = QueryNodes[n];
        if (node.NodeType == QNODE_OPERAND) {
            stack.emplace_back(PT_OPERAND, static_cast<int>(n), 0);
        } else if (node.NodeType == QNODE_OPERATOR) {
            if (stack.size() < 2) return kBadRpn;
            // The right side was pushed last, so it is popped first. Swapping the two would turn
            // "a ! b" into "b ! a".
            const PToken right = std::move(stack.back());
            stack.pop_back();
            const PToken left = std::move(stack.back());
            stack.pop_back();
            std::string op;
            get_opnode_string(node, op);
            stack.emplace_back(PT_COMPOSED, -1, ++sequence,
                               "(" + text_of(left) + " " + op + " " + text_of(right) + ")");
        }
    }
    // More than one entry left means that some operands were never joined by an operator.
    if (stack.size() != 1) return kBadRpn;
    DistQuery = text_of(stack[0]);
    return 0;
}

// Overwrites out with the section name, then adds the operator and terms. For section T with terms
// 1 and 5, contain gives "T:1 5", a range "T:1~5" and less-than "T<1". A missing term is written
// as empty text, so a range with one term gives "T:1~".
void DQueryParser::get_node_string(const DistQueryNode& node, std::string& out) const {
    out = node.SectionName;
    auto term = [&node](std::size_t i) { return i < node.Terms.size() ? term_text(node, i) : std::string(); };
    switch (node.OperandType) {
        case QOPERAND_CONTAIN:
            out += ":";
            for (std::size_t i = 0; i < node.Terms.size(); ++i) {
                if (i > 0) out += " ";
                out += term_text(node, i);
            }
            break;
        case QOPERAND_LESSTHAN: out += "<" + term(0); break;
        case QOPERAND_LESSEQUAL: out += "<=" + term(0); break;
        case QOPERAND_GREATERTHAN: out += ">" + term(0); break;
        case QOPERAND_GREATEREQUAL: out += ">=" + term(0); break;
        case QOPERAND_EQUAL: out += "=" + term(0); break;
        case QOPERAND_RANGE: out += ":" + term(0) + "~" + term(1); break;
        default: break;
    }
}

// The distance is written only for the two proximity operators, directly after the letter: within
// 3 gives "/W3". An unknown type leaves out empty.
void DQueryParser::get_opnode_string(const DistQueryNode& node, std::string& out) const {
    switch (node.OperatorType) {
        case QOPERATOR_AND: out = "&"; break;
        case QOPERATOR_OR: out = "|"; break;
        case QOPERATOR_NOT: out = "!"; break;
        case QOPERATOR_WITHIN: out = "/W" + std::to_string(node.Distance); break;
        case QOPERATOR_NEAR: out = "/N" + std::to_string(node.Distance); break;
        default: out.clear(); break;
    }
}

// The labels of each table are padded to one width, so the columns printed by PrintDistQuery line
// up.
std::string DQueryParser::get_node_type(int type) {
    static const char* const labels[8] = {"EEE", "OP ", "OPR", "SET", "EEE", "EEE", "EEE", "EEE"};
    return label(labels, type);
}

std::string DQueryParser::get_irinfo_type(int type) {
    static const char* const labels[8] = {"    ", "AND ", "OR  ", "NOT ", "WITH", "NEAR", "    ", "    "};
    return label(labels, type);
}

std::string DQueryParser::get_operand_type(int type) {
    static const char* const labels[8] = {"  ", ": ", "< ", "<=", "> ", ">=", "= ", "~ "};
    return label(labels, type);
}

// Terms are printed as stored, joined by commas and without quotes, so a phrase cannot be told
// from a plain term here; the modified query line shows the quoting.
int DQueryParser::PrintDistQuery() const {
    FormatPrint::PrintRepMsg("Query Node", "=");
    DiagnoseLine(DiagStream::Out, "Original Query = [" + ToConsole(OriginalQuery) + "]");
    DiagnoseLine(DiagStream::Out, "Modified Query = [" + ToConsole(DistQuery) + "]");
    QuarvelError::PrintRepeatMsg("-", 80);
    for (std::size_t i = 0; i < QueryNodes.size(); ++i) {
        const DistQueryNode& n = QueryNodes[i];
        std::string terms;
        for (std::size_t t = 0; t < n.Terms.size(); ++t) {
            if (t > 0) terms += ",";
            terms += ToConsole(n.Terms[t]);
        }
        DiagnoseLine(DiagStream::Out,
                     std::to_string(i) + ":[NODE:" + get_node_type(n.NodeType) +
                         "][OPR:" + get_irinfo_type(n.OperatorType) + "][OP:" + get_operand_type(n.OperandType) +
                         "][DIST:" + std::to_string(n.Distance) + "][SN:" + n.SectionName + "][" + terms + "]");
    }
    QuarvelError::PrintRepeatMsg("=", 80);
    DiagnoseLine(DiagStream::Out, "");
    return 0;
}
