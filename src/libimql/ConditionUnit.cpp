/*
 * Builds the text of search conditions and ties each text to the table or tables it applies to.
 * The free functions turn AST operators into text, with one spelling for conditions on values and
 * another for joins. A ConditionUnit carries such a text, and add() folds a second unit into it
 * when both concern the same table.
 */
#include "imql/ConditionUnit.h"

#include <utility>

#include "revo_trace.h"

std::string revoLogicOperatorText(ASTLogicOp op) {
    switch (op) {
        case ASTAndLogicOp: return " & ";
        case ASTOrLogicOp: return " | ";
        case ASTNotLogicOp: return " ! ";
        default: return " ";
    }
}

// Equality is ":" and inequality ":!" here, while revoJoinOperatorText writes "=" and "<>"; the
// two are not interchangeable.
std::string revoNormalOperatorText(ASTCompOp op) {
    switch (op) {
        case ASTEqCompOp: return ":";
        case ASTNeqCompOp: return ":!";
        case ASTLtCompOp: return "<";
        case ASTLeCompOp: return "<=";
        case ASTGtCompOp: return ">";
        case ASTGeCompOp: return ">=";
        default: return "";
    }
}

std::string revoJoinOperatorText(ASTCompOp op) {
    switch (op) {
        case ASTEqCompOp: return "=";
        case ASTNeqCompOp: return "<>";
        case ASTLtCompOp: return "<";
        case ASTLeCompOp: return "<=";
        case ASTGtCompOp: return ">";
        case ASTGeCompOp: return ">=";
        default: return "";
    }
}

ConditionUnit::ConditionUnit() { RevoTrace trace("ConditionUnit::constructor"); }

ConditionUnit::ConditionUnit(std::string tableName, std::string condition)
    : m_strFirstTableName(std::move(tableName)), m_strCondition(std::move(condition)) {
    RevoTrace trace("ConditionUnit::constructor");
}

ConditionUnit::ConditionUnit(std::string firstTableName, std::string secondTableName, std::string condition)
    : m_strFirstTableName(std::move(firstTableName)),
      m_strSecondTableName(std::move(secondTableName)),
      m_strCondition(std::move(condition)),
      m_bJoinCondition(true) {
    RevoTrace trace("ConditionUnit::constructor");
}

ConditionUnit::~ConditionUnit() { RevoTrace trace("ConditionUnit::destructor"); }

// Merges in place only when the first table names match. On false this unit is unchanged, so the
// caller can keep both. The outer parentheses keep the grouping when the result is merged again: A
// and B under AND become (A & B), and a later OR with C gives ((A & B) | C).
bool ConditionUnit::add(ConditionUnit other, ASTLogicOp op) {
    if (m_strFirstTableName != other.m_strFirstTableName) {
        return false;
    }
    m_strCondition = "(" + m_strCondition + revoLogicOperatorText(op) + other.m_strCondition + ")";
    return true;
}

void ConditionUnit::setTableNames(std::string first, std::string second) {
    m_strFirstTableName = std::move(first);
    m_strSecondTableName = std::move(second);
}

std::string ConditionUnit::getLogicOperator(ASTLogicOp op) const { return revoLogicOperatorText(op); }
