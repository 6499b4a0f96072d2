// One unit of a translated WHERE clause: a normal unit (a natural-query
// condition text and the table it applies to) or a join unit (the text
// "t1.a=t2.b" and both table names). A plain value.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "imql/revo_ast.h"

class ConditionUnit {
public:
    ConditionUnit();
    ConditionUnit(std::string tableName, std::string condition);
    ConditionUnit(std::string firstTableName, std::string secondTableName, std::string condition);
    ConditionUnit(const ConditionUnit&) = default;
    ConditionUnit& operator=(const ConditionUnit&) = default;
    virtual ~ConditionUnit();

    // Merges the other unit into this one when both name the same (first)
    // table: the condition becomes "(" this, the operator's text, other ")".
    // False, and nothing changes, for different tables.
    bool add(ConditionUnit other, ASTLogicOp op);
    void remove() { m_bRemoved = true; }
    bool isRemoved() const { return m_bRemoved; }
    bool isJoinCondition() const { return m_bJoinCondition; }
    std::string getTableName() const { return m_strFirstTableName; }
    std::vector<std::string> getTableNames() const { return {m_strFirstTableName, m_strSecondTableName}; }
    void setTableName(std::string name) { m_strFirstTableName = std::move(name); }
    void setTableNames(std::string first, std::string second);
    std::string getCondition() const { return m_strCondition; }
    void setCondition(std::string condition) { m_strCondition = std::move(condition); }
    std::string getLogicOperator(ASTLogicOp op) const;

private:
    std::string m_strFirstTableName;
    std::string m_strSecondTableName;
    std::string m_strCondition;
    bool m_bJoinCondition = false;
    bool m_bRemoved = false;
};

// Operator texts of the natural query conditions the translation writes:
// " & ", " | ", " ! " (" " for any other logic operator); ":", ":!", "<",
// "<=", ">", ">=" for normal comparisons; "=", "<>", "<", ... for joins.
std::string revoLogicOperatorText(ASTLogicOp op);
std::string revoNormalOperatorText(ASTCompOp op);
std::string revoJoinOperatorText(ASTCompOp op);
