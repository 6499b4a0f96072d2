// A SELECT statement with its ORDER BY: what parseREVO hands the caller for
// a SELECT, and what the validation (REVOPreprocessor) reads. Everything but
// the ordering is answered by the SelectStatement it holds (empty, false or
// null when there is none). The caller of parseREVO owns and deletes it;
// deleting it deletes every object its accessors hand out.
#pragma once

#include <string>
#include <vector>

#include "imql/OrderingSpec.h"
#include "imql/SelectStatement.h"
#include "imql/revo_ast.h"

class ManipulativeStatement {
public:
    explicit ManipulativeStatement(ASTManipulativeStatement node);
    virtual ~ManipulativeStatement();
    ManipulativeStatement(const ManipulativeStatement&) = delete;
    ManipulativeStatement& operator=(const ManipulativeStatement&) = delete;

    bool process();
    // ASTNullDistOp when there is no SelectStatement.
    ASTDistOp getDistinctionOp() const;
    bool isSelectionWildcard() const;
    std::vector<ScalarExp*> getSelectionList() const;
    std::vector<TableRef*> getFromTableList() const;
    std::vector<ColumnRef*> getGroupByList() const;
    std::vector<OrderingSpec*> getOrderingSpecList() const { return m_vectorOrderingSpec; }
    std::vector<std::string> getSelectionStringList() const;
    std::vector<std::string> getSelectionStringList2() const;
    std::vector<std::string> getSelectionSectionNamesOnly() const;
    std::vector<std::string> getFromTableStringList() const;
    std::vector<std::string> getGroupByStringList() const;
    std::vector<std::string> getOrderingStringList() const;
    // One per ORDER BY item: false for DESC, true for ASC or no direction.
    std::vector<bool> getOrderingTypeList() const;
    SearchCondition* getSearchCondition() const;
    bool hasJoinCondition() const;
    bool hasAggregation() const;

private:
    ASTManipulativeStatement m_ASTManipulativeStatement;
    SelectStatement* m_selectStatement = nullptr;
    std::vector<OrderingSpec*> m_vectorOrderingSpec;
};
