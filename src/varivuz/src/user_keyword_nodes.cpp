// The nodes of the user keyword weights that the vector-boolean and
// vector-space models append to a query (boosting mode).
#include <iostream>

#include "query/QueryParser.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/VectorBoolean.h"
#include "varivuz/VectorHash.h"
#include "varivuz/engine_state.h"
#include "share/diagnostics.h"

namespace {

// The boosting AND that joins a keyword to everything before it.
RureDavar boostingAnd(double weight) {
    RureDavar n;
    n.NodeType = QNODE_OPERATOR;
    n.OperatorType = QOPERATOR_AND;
    n.bUserQuery = true;
    n.bUserWeight = weight;
    return n;
}

// Parses "Sec:Key" of every keyword in the table set's order and hands its
// nodes to `append`; stops at the first keyword that does not parse.
template <class Append>
void keywordNodes(const std::vector<std::string>& tables, bool vectorMode, Append append) {
    if (!tablesInfo || tablesInfo->m_userKeywordWeight.empty()) return;
    Q_TABLE_SCHEMA schema;
    int rc = tablesInfo->CheckingTableList(tables, schema);
    if (rc != 0) {
        DiagText(DiagStream::Out) << "error:" << rc << '\n';
        return;
    }
    for (const auto& [key, kw] : tablesInfo->m_userKeywordWeight) {
        try {
            QueryParser parser;
            parser.InitParser(nullptr, schema);
            if (vectorMode) {
                parser.SetQueryModeByVector();
                parser.SetOperatorForSpace(TY_OR);
            } else {
                parser.SetQueryModeByBoolean();
                parser.SetOperatorForSpace(TY_AND);
            }
            if (parser.ParseQuery(kw.Sec + ":" + kw.Key, true) != 0) return;
            append(parser.queryNotation, kw.Weight);
        } catch (...) {
            DiagText(DiagStream::Out) << "QP error:" << 0 << '\n';
            return;
        }
    }
}

}  // namespace

void VectorBoolean::CheckingUserSim() {
    keywordNodes(m_tableList, false, [this](const std::vector<RureDavar>& nodes, double weight) {
        Info.insert(Info.end(), nodes.begin(), nodes.end());
        Info.push_back(boostingAnd(weight));
    });
}

void VectorHash::CheckingUserSim() {
    keywordNodes(m_tableList, true, [this](const std::vector<RureDavar>& nodes, double weight) {
        for (RureDavar n : nodes) {
            n.bUserQuery = true;
            n.bUserWeight = weight;
            Info.push_back(n);
        }
        Info.push_back(boostingAnd(weight));
    });
}
