// A WHERE condition made of column-against-literal predicates combined with
// AND, OR and parentheses, translated into natural-query condition texts
// such as (price>="100") or ((x:"1") | (y:"2")). Owns its children.
#pragma once

#include <string>
#include <vector>

#include "imql/ColumnRef.h"
#include "imql/ConditionUnit.h"
#include "imql/ScalarExp.h"
#include "imql/revo_ast.h"

class NormalCondition {
public:
    enum ASTConditionType { ASTSingle = 0, ASTLogic = 1, ASTComparison = 2, ASTBetween = 3 };

    explicit NormalCondition(ASTNormalCondition node);
    virtual ~NormalCondition();
    NormalCondition(const NormalCondition&) = delete;
    NormalCondition& operator=(const NormalCondition&) = delete;

    bool process();
    // Conditions on one table merged into one unit keeping their AND or OR;
    // between units of different tables the operator is not represented.
    std::vector<ConditionUnit> getVectorNormalCondition() const;
    // The whole condition as one text, every AND and OR as written, whatever
    // tables its columns name: the query when all tables are searched at once.
    std::string getWholeCondition() const;
    // An OR whose two sides do not become one unit, so that it cannot be
    // searched table by table (the innermost, leftmost first); null when
    // there is none.
    const NormalCondition* findSplitOr() const;
    // The values of the string literals of the predicates, in written order.
    void collectStringLiterals(std::vector<std::string>& out) const;
    std::string getTableName() const;
    std::string getLogicOperator(ASTLogicOp op) const { return revoLogicOperatorText(op); }
    std::string getCompOperator(ASTCompOp op) const { return revoNormalOperatorText(op); }
    // A backslash before every double quote.
    static std::string convertQuotationMark(std::string text);
    ASTConditionType getConditionType() const { return m_ASTConditionType; }

private:
    template <typename Value, typename Leaf, typename Combine>
    Value fold(Leaf leaf, Combine combine) const;
    std::vector<ConditionUnit> units(const NormalCondition** splitOr) const;
    // The first node below a chain of parentheses (this one when it is none).
    const NormalCondition* unwrapped() const;
    std::string comparisonText() const;
    std::string betweenText() const;

    ASTConditionType m_ASTConditionType = ASTSingle;
    ASTNormalCondition m_ASTNormalCondition;
    bool m_bNotBetween = false;
    NormalCondition* m_firstNormalCondition = nullptr;
    NormalCondition* m_secondNormalCondition = nullptr;
    ASTLogicOp m_ASTLogicOp = ASTNullLogicOp;
    std::string m_strCondition;
    ASTCompOp m_ASTCompOp = ASTNullCompOp;
    ColumnRef* m_columnRef = nullptr;
    ScalarExp* m_firstScalarExp = nullptr;
    ScalarExp* m_secondScalarExp = nullptr;
};
