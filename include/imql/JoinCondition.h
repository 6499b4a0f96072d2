// Column-equals-column predicates of a WHERE clause combined with AND; each
// becomes a join unit "t1.a=t2.b" with its two table names. Owns its
// children.
#pragma once

#include <string>
#include <vector>

#include "imql/ColumnRef.h"
#include "imql/ConditionUnit.h"
#include "imql/revo_ast.h"

class JoinCondition {
public:
    enum ASTConditionType { ASTSingle = 0, ASTLogic = 1, ASTComparison = 2 };

    explicit JoinCondition(ASTJoinCondition node);
    virtual ~JoinCondition();
    JoinCondition(const JoinCondition&) = delete;
    JoinCondition& operator=(const JoinCondition&) = delete;

    bool process();
    std::vector<ConditionUnit> getVectorJoinCondition() const;
    std::string getLogicOperator(ASTLogicOp op) const { return revoLogicOperatorText(op); }
    std::string getCompOperator(ASTCompOp op) const { return revoJoinOperatorText(op); }

private:
    ASTConditionType m_ASTConditionType = ASTSingle;
    ASTJoinCondition m_ASTJoinCondition;
    JoinCondition* m_firstJoinCondition = nullptr;
    JoinCondition* m_secondJoinCondition = nullptr;
    ASTLogicOp m_ASTLogicOp = ASTNullLogicOp;
    std::string m_strCondition;
    ASTCompOp m_ASTCompOp = ASTNullCompOp;
    ColumnRef* m_firstColumnRef = nullptr;
    ColumnRef* m_secondColumnRef = nullptr;
};
