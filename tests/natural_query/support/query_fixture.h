// A small schema for parser tests and the canonical text of parsed nodes.
//
// Sections of the schema: title, body (INDEX_BY_TOKEN; title removes stop
// words), code (INDEX_AS_IS), price and year (INDEX_AS_NUMERIC), kor
// (INDEX_BY_MA), phrase (INDEX_AS_IS_MA), chars (INDEX_BY_CHAR), hidden
// (DO_NOT_INDEX), counted (INDEX_AS_COUNT), mixma (INDEX_BY_MIX_MA), the
// virtual section all over
// title and body (INDEX_BY_MIX_CHAR), the union U over title and body.
// Stop words: "the", "of".
#pragma once

#include <string>
#include <vector>

#include "qsm/table_schema.h"
#include "query/QueryParser.h"
#include "query/RureDavar.h"

namespace qp_test {

inline Basic_Section Basic(const std::string& name, const std::string& type, const std::string& idx,
                           bool stop = false) {
    return Basic_Section(name, "", type, idx, "", "", "", false, false, stop, false, false, -1, -1);
}

inline Q_TABLE_SCHEMA Schema() {
    Q_TABLE_SCHEMA s;
    s.BS = {Basic("title", "QSTRING", "INDEX_BY_TOKEN", true), Basic("body", "QSTRING", "INDEX_BY_TOKEN"),
            Basic("code", "QSTRING", "INDEX_AS_IS"),           Basic("price", "QINT", "INDEX_AS_NUMERIC"),
            Basic("year", "QINT", "INDEX_AS_NUMERIC"),         Basic("kor", "QSTRING", "INDEX_BY_MA", true),
            Basic("phrase", "QSTRING", "INDEX_AS_IS_MA"),      Basic("chars", "QSTRING", "INDEX_BY_CHAR"),
            Basic("hidden", "QSTRING", "DO_NOT_INDEX"),        Basic("counted", "QINT", "INDEX_AS_COUNT"),
            Basic("mixma", "QSTRING", "INDEX_BY_MIX_MA")};
    s.VS = {Virtual_Section("all", "", "INDEX_BY_MIX_CHAR", "", "", false, false, false, false, false, -1, -1,
                            {"title", "body"})};
    s.US = {Union_Section("U", "", {"title", "body"})};
    s.SW = {"the", "of"};
    return s;
}

// "sec:term", terms joined by ",", a stop word marked "~s"; range terms
// joined by "~"; operators "&", "|", "!", "/W<d>", "/N<d>".
inline std::string Node(const RureDavar& n) {
    if (n.NodeType == QNODE_OPERATOR) {
        switch (n.OperatorType) {
            case QOPERATOR_AND: return "&";
            case QOPERATOR_OR: return "|";
            case QOPERATOR_NOT: return "!";
            case QOPERATOR_WITHIN: return "/W" + std::to_string(n.Distance);
            case QOPERATOR_NEAR: return "/N" + std::to_string(n.Distance);
            default: return "?op";
        }
    }
    if (n.NodeType != QNODE_OPERAND) return "?node";
    static const char* rel[] = {"?", "", "<", "<=", ">", ">=", "", "", ""};
    std::string s = n.SectionName + ":" + rel[n.OperandType];
    for (std::size_t i = 0; i < n.Terms.size(); ++i) {
        if (i > 0) s += n.OperandType == QOPERAND_RANGE ? "~" : ",";
        s += n.Terms[i];
        if (n.Stopword[i]) s += "~s";
    }
    return s;
}

inline std::string Postfix(const std::vector<RureDavar>& nodes) {
    std::string s;
    for (const RureDavar& n : nodes) s += (s.empty() ? "" : " ") + Node(n);
    return s;
}

// One parse over the fixture schema.
struct Parsed {
    int rc = 0;
    std::string postfix;
    std::string extended;
    std::string error;
};

inline Parsed Parse(const std::string& query, bool vector = false, bool optimise = false, TY_TOKENTYPE space = TY_AND,
                    int expansion = 0) {
    QueryParser p;
    p.InitParser(nullptr, Schema());
    if (vector)
        p.SetQueryModeByVector();
    else
        p.SetQueryModeByBoolean();
    p.SetOperatorForSpace(space);
    p.SetUseTermExpansion(expansion);
    Parsed r;
    r.rc = p.ParseQuery(query, optimise);
    r.postfix = Postfix(p.queryNotation);
    r.extended = p.mExtendQuery;
    r.error = p.mErrorMsg;
    return r;
}

}  // namespace qp_test
