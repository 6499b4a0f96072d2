// A SELECT: distinction, selection items, FROM items, WHERE condition and
// GROUP BY columns, and the name lists the validation reads from them.
//
// Keys of columns follow ColumnRef::getKey, qualified exactly when the WHERE
// condition holds a join predicate. The vectors returned are copies; the
// objects in them stay owned by the statement.
#pragma once

#include <string>
#include <vector>

#include "imql/ColumnRef.h"
#include "imql/ScalarExp.h"
#include "imql/SearchCondition.h"
#include "imql/TableRef.h"
#include "imql/revo_ast.h"

class SelectStatement {
public:
    explicit SelectStatement(ASTSelectStatement node);
    virtual ~SelectStatement();
    SelectStatement(const SelectStatement&) = delete;
    SelectStatement& operator=(const SelectStatement&) = delete;

    bool process();
    // ASTAllDistOp unless DISTINCT is written.
    ASTDistOp getDistinctionOp() const { return m_ASTAllDistinct; }
    bool isSelectionWildcard() const { return m_bWildcard; }
    std::vector<ScalarExp*> getSelectionList() const { return m_vectorSelectionScalarExp; }
    std::vector<TableRef*> getFromTableList() const { return m_vectorFromTableRef; }
    std::vector<ColumnRef*> getGroupByList() const { return m_vectorGroupByColumnRef; }
    // The columns the selection reads: column items and aggregate columns,
    // each once.
    std::vector<std::string> getSelectionStringList() const;
    // The selection as shown: column keys and aggregate texts such as
    // "COUNT(*)", "SUM(b)", "COUNT(DISTINCT c)", each once.
    std::vector<std::string> getSelectionStringList2() const;
    // The bare names of the column items, each once.
    std::vector<std::string> getSelectionSectionNamesOnly() const;
    std::vector<std::string> getFromTableStringList() const;
    std::vector<std::string> getGroupByStringList() const;
    SearchCondition* getSearchCondition() const { return m_searchCondition; }
    bool hasJoinCondition() const;
    bool hasAggregation() const;
    static bool isPushedAlready(const std::vector<std::string>& list, const std::string& text);

private:
    ASTSelectStatement m_ASTSelectStatement;
    ASTDistOp m_ASTAllDistinct = ASTAllDistOp;
    bool m_bWildcard = false;
    SearchCondition* m_searchCondition = nullptr;
    std::vector<ScalarExp*> m_vectorSelectionScalarExp;
    std::vector<TableRef*> m_vectorFromTableRef;
    std::vector<ColumnRef*> m_vectorGroupByColumnRef;
};
