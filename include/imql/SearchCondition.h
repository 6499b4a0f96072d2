// The WHERE clause of a SELECT: join and normal conditions side by side
// (joined by AND), translated into a list of condition units (normal units
// per table, join units) for the validation and the per-table queries.
// The tree is fixed once process() has run, so the unit list is computed
// once and kept. Owns its children.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "imql/ConditionUnit.h"
#include "imql/JoinCondition.h"
#include "imql/NormalCondition.h"
#include "imql/revo_ast.h"

class SearchCondition {
public:
    enum ASTConditionType { ASTConcatenate = 0, ASTNormal = 1, ASTJoin = 2 };

    explicit SearchCondition(ASTSearchCondition node);
    virtual ~SearchCondition();
    SearchCondition(const SearchCondition&) = delete;
    SearchCondition& operator=(const SearchCondition&) = delete;

    // False when there is no node or it has none of its parts.
    bool process();
    std::vector<ConditionUnit> getVectorSearchCondition() const;
    // The query of a WHERE clause without join predicates: the whole
    // condition with every AND and OR as written (all its tables are searched
    // with one query). With join predicates, the units' texts joined by "&".
    std::string getCondition() const;
    bool hasJoinCondition() const;
    bool hasNormalCondition() const;
    // The first OR of the normal conditions that cannot be searched table by
    // table (NormalCondition::findSplitOr); null when there is none.
    const NormalCondition* findSplitOr() const;
    void collectStringLiterals(std::vector<std::string>& out) const;
    std::string getLogicOperator(ASTLogicOp op) const { return revoLogicOperatorText(op); }
    std::string getCompOperator(ASTCompOp op) const { return revoNormalOperatorText(op); }

private:
    std::vector<ConditionUnit> units() const;
    std::string wholeCondition() const;

    ASTSearchCondition m_ASTSearchCondition;
    ASTConditionType m_ASTConditionType = ASTNormal;
    SearchCondition* m_leftSearchCondition = nullptr;
    SearchCondition* m_rightSearchCondition = nullptr;
    NormalCondition* m_normalCondition = nullptr;
    JoinCondition* m_joinCondition = nullptr;
    std::string m_strCondition;
    mutable std::optional<std::vector<ConditionUnit>> m_units;
};
