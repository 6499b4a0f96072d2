#include "imql/NormalCondition.h"

#include <cstdlib>
#include <utility>

#include "revo_convert.h"
#include "revo_trace.h"

NormalCondition::NormalCondition(ASTNormalCondition node) : m_ASTNormalCondition(node) {
    RevoTrace trace("NormalCondition::constructor");
}

NormalCondition::~NormalCondition() {
    RevoTrace trace("NormalCondition::destructor");
    delete m_firstNormalCondition;
    delete m_secondNormalCondition;
    delete m_columnRef;
    delete m_firstScalarExp;
    delete m_secondScalarExp;
}

namespace {

// Integer texts (digits only) compared by value, whatever their length.
int compareDigits(const std::string& a, const std::string& b) {
    const size_t za = std::min(a.find_first_not_of('0'), a.size());
    const size_t zb = std::min(b.find_first_not_of('0'), b.size());
    const std::string_view va(a.data() + za, a.size() - za);
    const std::string_view vb(b.data() + zb, b.size() - zb);
    if (va.size() != vb.size()) {
        return va.size() < vb.size() ? -1 : 1;
    }
    return va.compare(vb);
}

// True when the first bound is greater than the second and both have the
// same literal type; bounds of different types keep the written order.
bool boundsReversed(const ScalarExp* low, const ScalarExp* high) {
    if (low == nullptr || high == nullptr || low->getScalarExpType() != ASTAtomScalar ||
        high->getScalarExpType() != ASTAtomScalar || low->getLiteralType() != high->getLiteralType()) {
        return false;
    }
    switch (low->getLiteralType()) {
        case ASTInteger: return compareDigits(low->getLiteralInt(), high->getLiteralInt()) > 0;
        case ASTString: return low->getLiteralString() > high->getLiteralString();
        case ASTFloat:
            return std::strtod(low->getLiteralDouble().c_str(), nullptr) >
                   std::strtod(high->getLiteralDouble().c_str(), nullptr);
    }
    return false;
}

std::string quoted(const ScalarExp* value) {
    return "\"" + NormalCondition::convertQuotationMark(value != nullptr ? value->getLiteralText() : "") + "\"";
}

}  // namespace

bool NormalCondition::process() {
    RevoTrace trace("NormalCondition::process");
    const ASTNormalCondition node = m_ASTNormalCondition;
    if (node == nullptr) {
        return false;
    }
    m_ASTNormalCondition = nullptr;
    if (node->condition == ASTAndLogicOp || node->condition == ASTOrLogicOp) {
        m_ASTConditionType = ASTLogic;
        m_ASTLogicOp = node->condition;
        m_firstNormalCondition = convertedObject<NormalCondition>(node->leftNormalCondition);
        m_secondNormalCondition = convertedObject<NormalCondition>(node->rightNormalCondition);
    } else if (node->normalPredicate != nullptr) {
        if (const ASTNormalComparisonPredicate c = node->normalPredicate->normalComparisonPredicate) {
            m_ASTConditionType = ASTComparison;
            m_ASTCompOp = c->comparison;
            m_columnRef = convertedObject<ColumnRef>(c->column);
            m_firstScalarExp = convertedObject<ScalarExp>(c->value);
            m_strCondition = comparisonText();
        } else if (const ASTNormalBetweenPredicate b = node->normalPredicate->normalBetweenPredicate) {
            m_ASTConditionType = ASTBetween;
            m_bNotBetween = b->notBetween == TRUE;
            m_columnRef = convertedObject<ColumnRef>(b->variable);
            m_firstScalarExp = convertedObject<ScalarExp>(b->leftValue);
            m_secondScalarExp = convertedObject<ScalarExp>(b->rightValue);
            m_strCondition = betweenText();
        }
    } else {
        m_ASTConditionType = ASTSingle;
        m_firstNormalCondition = convertedObject<NormalCondition>(node->leftNormalCondition);
    }
    return true;
}

std::string NormalCondition::comparisonText() const {
    const std::string column = m_columnRef != nullptr ? m_columnRef->getColumnName() : "";
    return "(" + column + getCompOperator(m_ASTCompOp) + quoted(m_firstScalarExp) + ")";
}

std::string NormalCondition::betweenText() const {
    const std::string column = m_columnRef != nullptr ? m_columnRef->getColumnName() : "";
    const ScalarExp* low = m_firstScalarExp;
    const ScalarExp* high = m_secondScalarExp;
    if (boundsReversed(low, high)) {
        std::swap(low, high);
    }
    if (m_bNotBetween) {
        return "((" + column + "<" + quoted(low) + ")" + " | " + "(" + column + ">" + quoted(high) + "))";
    }
    return "((" + column + ">=" + quoted(low) + ")" + " & " + "(" + column + "<=" + quoted(high) + "))";
}

std::string NormalCondition::convertQuotationMark(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '"') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

std::vector<ConditionUnit> NormalCondition::getVectorNormalCondition() const { return units(nullptr); }

std::vector<ConditionUnit> NormalCondition::units(const NormalCondition** splitOr) const {
    switch (m_ASTConditionType) {
        case ASTComparison:
        case ASTBetween:
            return {ConditionUnit(m_columnRef != nullptr ? m_columnRef->getTableName() : "", m_strCondition)};
        case ASTSingle:
            return m_firstNormalCondition != nullptr ? m_firstNormalCondition->units(splitOr)
                                                     : std::vector<ConditionUnit>{};
        case ASTLogic: break;
    }
    std::vector<ConditionUnit> left =
        m_firstNormalCondition != nullptr ? m_firstNormalCondition->units(splitOr) : std::vector<ConditionUnit>{};
    std::vector<ConditionUnit> right =
        m_secondNormalCondition != nullptr ? m_secondNormalCondition->units(splitOr) : std::vector<ConditionUnit>{};
    std::vector<ConditionUnit> result;
    if (left.size() == 1 && right.size() == 1) {
        ConditionUnit merged = left[0];
        if (merged.add(right[0], m_ASTLogicOp)) {
            return {merged};
        }
        result = {left[0], right[0]};
    } else {
        result = std::move(left);
        for (const ConditionUnit& unit : right) {
            if (!unit.isRemoved()) {
                result.push_back(unit);
            }
        }
    }
    // Inner ORs are seen before outer ones: the first one found is the
    // smallest that splits.
    if (splitOr != nullptr && *splitOr == nullptr && m_ASTLogicOp == ASTOrLogicOp) {
        *splitOr = this;
    }
    return result;
}

const NormalCondition* NormalCondition::findSplitOr() const {
    const NormalCondition* found = nullptr;
    units(&found);
    return found;
}

std::string NormalCondition::getWholeCondition() const {
    switch (m_ASTConditionType) {
        case ASTComparison:
        case ASTBetween: return m_strCondition;
        case ASTSingle: return m_firstNormalCondition != nullptr ? m_firstNormalCondition->getWholeCondition() : "";
        case ASTLogic: break;
    }
    const std::string left = m_firstNormalCondition != nullptr ? m_firstNormalCondition->getWholeCondition() : "";
    const std::string right = m_secondNormalCondition != nullptr ? m_secondNormalCondition->getWholeCondition() : "";
    return "(" + left + getLogicOperator(m_ASTLogicOp) + right + ")";
}

void NormalCondition::collectStringLiterals(std::vector<std::string>& out) const {
    for (const ScalarExp* value : {m_firstScalarExp, m_secondScalarExp}) {
        if (value != nullptr && value->getScalarExpType() == ASTAtomScalar && value->getLiteralType() == ASTString) {
            out.push_back(value->getLiteralString());
        }
    }
    for (const NormalCondition* child : {m_firstNormalCondition, m_secondNormalCondition}) {
        if (child != nullptr) {
            child->collectStringLiterals(out);
        }
    }
}

std::string NormalCondition::getTableName() const {
    switch (m_ASTConditionType) {
        case ASTComparison:
        case ASTBetween: return m_columnRef != nullptr ? m_columnRef->getTableName() : "";
        case ASTSingle:
        case ASTLogic: return m_firstNormalCondition != nullptr ? m_firstNormalCondition->getTableName() : "";
    }
    return "";
}
