// The check that the query-parser fuzzer runs on every input, shared with
// the test suite's replay of its corpus: the text is parsed over a small
// schema in both modes, with and without the optimiser; a refusal must be a
// code of the error table, and an accepted query a well-formed postfix
// vector (one more operand than operators, every operand with terms, a
// range with two, one stop-word flag per term).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "query/QueryParser.h"
#include "share/quarvel_error.h"

namespace query_fuzz {

inline Basic_Section Section(const char* name, const char* type, const char* idx, bool stop, bool pairs) {
    return Basic_Section(name, "", type, idx, "", " ", "", false, true, stop, false, pairs, -1, -1);
}

inline const Q_TABLE_SCHEMA& Schema() {
    static const Q_TABLE_SCHEMA schema = [] {
        Q_TABLE_SCHEMA s;
        s.BS = {Section("title", "QSTRING", "INDEX_BY_TOKEN", true, false),
                Section("body", "QSTRING", "INDEX_BY_TOKEN", false, true),
                Section("code", "QSTRING", "INDEX_AS_IS", false, false),
                Section("price", "QINT", "INDEX_AS_NUMERIC", false, false),
                Section("chars", "QSTRING", "INDEX_BY_CHAR", false, true),
                Section("mix", "QSTRING", "INDEX_BY_MIX_CHAR", false, true),
                Section("kor", "QSTRING", "INDEX_BY_MA", true, false),
                Section("kmix", "QSTRING", "INDEX_BY_MIX_MA", false, true),
                Section("phrase", "QSTRING", "INDEX_AS_IS_MA", false, false),
                Section("dna", "QSTRING", "INDEX_DNA", false, false),
                Section("hidden", "QSTRING", "DO_NOT_INDEX", false, false)};
        s.VS = {Virtual_Section("all", "", "INDEX_BY_MIX_MA", "", "", false, false, false, false, true, -1, -1,
                                {"title", "body"})};
        s.US = {Union_Section("U", "", {"title", "chars"})};
        s.SW = {"the", "of", "a"};
        return s;
    }();
    return schema;
}

inline void Fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s: [%s]\n", what, text.c_str());
    std::abort();
}

inline void CheckQuery(const std::string& text) {
    for (int mode = 0; mode < 2; ++mode) {
        for (int optimise = 0; optimise < 2; ++optimise) {
            QueryParser p;
            p.InitParser(nullptr, Schema());
            if (mode == 1) p.SetQueryModeByVector();
            p.SetOperatorForSpace(mode == 1 ? TY_OR : TY_AND);
            p.SetUseTermExpansion(optimise);
            const int rc = p.ParseQuery(text, optimise == 1);
            if (rc != 0) {
                if (rc > 0 || QuarvelError::GetErrorMsg(rc).empty()) Fail("code outside the error table", text);
                continue;
            }
            int depth = 0;
            for (const RureDavar& n : p.queryNotation) {
                if (n.NodeType == QNODE_OPERAND) {
                    ++depth;
                    if (n.Terms.empty() || n.Stopword.size() != n.Terms.size()) Fail("operand without terms", text);
                    if (n.OperandType == QOPERAND_RANGE && n.Terms.size() != 2) Fail("range without two terms", text);
                    if (n.bUserQuery || n.bUserWeight != 0.0) Fail("user node from query text", text);
                } else if (n.NodeType == QNODE_OPERATOR) {
                    if (--depth < 1) Fail("operator without two operands", text);
                } else {
                    Fail("node of no type", text);
                }
            }
            if (!p.queryNotation.empty() && depth != 1) Fail("not one expression", text);
        }
    }
}

}  // namespace query_fuzz
