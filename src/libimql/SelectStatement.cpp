/*
 * Converts the syntax tree of a SELECT into objects for its selection, FROM tables, WHERE
 * condition and GROUP BY columns, and offers them as lists of names. process must run first, since
 * the getters read just the converted objects. If the WHERE clause contains a join, most name
 * lists ask ColumnRef for qualified keys, so equal column names of two tables stay apart. The
 * lists are built anew on each call.
 */
#include "imql/SelectStatement.h"

#include <algorithm>

#include "revo_convert.h"
#include "revo_trace.h"

SelectStatement::SelectStatement(ASTSelectStatement node) : m_ASTSelectStatement(node) {
    RevoTrace trace("SelectStatement::constructor");
}

// The statement owns the converted objects, so pointers to them end with it.
SelectStatement::~SelectStatement() {
    RevoTrace trace("SelectStatement::destructor");
    for (ScalarExp* e : m_vectorSelectionScalarExp) {
        delete e;
    }
    for (TableRef* t : m_vectorFromTableRef) {
        delete t;
    }
    for (ColumnRef* c : m_vectorGroupByColumnRef) {
        delete c;
    }
    delete m_searchCondition;
}

namespace {

// Keeps the first occurrence and its position, so a list follows the order in which the query
// names things.
void pushOnce(std::vector<std::string>& list, const std::string& text) {
    if (!SelectStatement::isPushedAlready(list, text)) {
        list.push_back(text);
    }
}

// The reverse of aggregateFunction in ast.cpp. The names come out in upper case, however the query
// wrote them.
const char* functionName(ASTFunction f) {
    switch (f) {
        case ASTAvgFunc: return "AVG";
        case ASTMinFunc: return "MIN";
        case ASTMaxFunc: return "MAX";
        case ASTCountFunc: return "COUNT";
        case ASTSumFunc: return "SUM";
        default: return "";
    }
}

}  // namespace

bool SelectStatement::process() {
    RevoTrace trace("SelectStatement::process");
    const ASTSelectStatement node = m_ASTSelectStatement;
    if (node == nullptr) {
        return false;
    }
    // The node is used once; a second call returns false, which also keeps the vectors from being
    // filled twice.
    m_ASTSelectStatement = nullptr;
    if (node->allDistinct != nullptr) {
        m_ASTAllDistinct = node->allDistinct->allDistinct;
    }
    if (node->selection != nullptr) {
        m_bWildcard = node->selection->wildcard == TRUE;
        if (node->selection->scalarExpList != nullptr) {
            // The tree refers to a list through one of its nodes, and the builders return the last
            // one, so the walk has to start at head.
            for (ASTScalarExpList n = node->selection->scalarExpList->head; n != nullptr; n = n->next) {
                appendConverted(m_vectorSelectionScalarExp, n->scalarExp);
            }
        }
    }
    // Each clause is optional here: a missing one leaves its members unchanged, and process still
    // returns true.
    if (const ASTTableExp table = node->tableExp) {
        if (table->from != nullptr && table->from->tableList != nullptr) {
            for (ASTTableRefList n = table->from->tableList->head; n != nullptr; n = n->next) {
                appendConverted(m_vectorFromTableRef, n->tableRef);
            }
        }
        if (table->where != nullptr && table->where->where != nullptr) {
            m_searchCondition = convertedObject<SearchCondition>(table->where->where->searchCondition);
        }
        if (table->groupBy != nullptr && table->groupBy->columnList != nullptr) {
            for (ASTColumnList n = table->groupBy->columnList->head; n != nullptr; n = n->next) {
                appendConverted(m_vectorGroupByColumnRef, n->column);
            }
        }
    }
    return true;
}

// The columns behind the selection, each once: AVG(c) and MAX(c) together give one entry for c,
// and COUNT(*) gives none.
std::vector<std::string> SelectStatement::getSelectionStringList() const {
    const bool qualified = hasJoinCondition();
    std::vector<std::string> list;
    for (const ScalarExp* e : m_vectorSelectionScalarExp) {
        const ColumnRef* column =
            e->getScalarExpType() == ASTColumnScalar ? e->getColumnRef() : e->getAggregateColumn();
        if (column != nullptr) {
            pushOnce(list, column->getKey(qualified));
        }
    }
    return list;
}

// The selection as answer columns: aggregates keep their function, so AVG(c) and MAX(c) are two
// entries and COUNT(*) is one.
std::vector<std::string> SelectStatement::getSelectionStringList2() const {
    const bool qualified = hasJoinCondition();
    std::vector<std::string> list;
    for (const ScalarExp* e : m_vectorSelectionScalarExp) {
        if (e->getScalarExpType() == ASTColumnScalar && e->getColumnRef() != nullptr) {
            pushOnce(list, e->getColumnRef()->getKey(qualified));
        } else if (e->getScalarExpType() == ASTFunctionScalar) {
            const std::string name = functionName(e->getFunctionType());
            if (e->isWildcard()) {
                pushOnce(list, name + "(*)");
            } else if (const ColumnRef* column = e->getAggregateColumn()) {
                const bool distinct = e->getAllDistinctType() == ASTDistinctDistOp;
                // The word DISTINCT is part of the name, so COUNT(DISTINCT c) and COUNT(c) do not
                // count as duplicates.
                pushOnce(list, name + (distinct ? "(DISTINCT " : "(") + column->getKey(qualified) + ")");
            }
        }
    }
    return list;
}

// Lists the plain columns and leaves aggregates out. The names carry no table, even in a join.
std::vector<std::string> SelectStatement::getSelectionSectionNamesOnly() const {
    std::vector<std::string> list;
    for (const ScalarExp* e : m_vectorSelectionScalarExp) {
        if (e->getScalarExpType() == ASTColumnScalar && e->getColumnRef() != nullptr) {
            pushOnce(list, e->getColumnRef()->getColumnName());
        }
    }
    return list;
}

// Duplicates are kept, unlike in the selection lists, and REVOPreprocessor relies on the length
// and the order of this list.
std::vector<std::string> SelectStatement::getFromTableStringList() const {
    std::vector<std::string> list;
    for (const TableRef* t : m_vectorFromTableRef) {
        list.push_back(t->getTableName());
    }
    return list;
}

// Uses the same qualification rule as the selection lists, so that the keys can be compared as
// text.
std::vector<std::string> SelectStatement::getGroupByStringList() const {
    const bool qualified = hasJoinCondition();
    std::vector<std::string> list;
    for (const ColumnRef* c : m_vectorGroupByColumnRef) {
        list.push_back(c->getKey(qualified));
    }
    return list;
}

bool SelectStatement::hasJoinCondition() const {
    return m_searchCondition != nullptr && m_searchCondition->hasJoinCondition();
}

bool SelectStatement::hasAggregation() const {
    return std::any_of(m_vectorSelectionScalarExp.begin(), m_vectorSelectionScalarExp.end(),
                       [](const ScalarExp* e) { return e->getScalarExpType() == ASTFunctionScalar; });
}

bool SelectStatement::isPushedAlready(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}
