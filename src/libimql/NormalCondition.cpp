/*
 * Turns the parsed search condition into a tree of comparisons, BETWEENs, ANDs, ORs and
 * parentheses, and renders it as text. process() converts a node and stores the text of a
 * comparison or BETWEEN in that node. The later calls combine these stored texts:
 * getWholeCondition() into one string, getVectorNormalCondition() into units grouped by table.
 * Both run on fold(), which walks the tree with its own stack instead of recursion.
 */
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
    // For a text made only of zeros the search finds nothing, and the clamp to the size leaves an
    // empty view, so "0" and "000" compare equal.
    const size_t za = std::min(a.find_first_not_of('0'), a.size());
    const size_t zb = std::min(b.find_first_not_of('0'), b.size());
    const std::string_view va(a.data() + za, a.size() - za);
    const std::string_view vb(b.data() + zb, b.size() - zb);
    // Without leading zeros the longer number is the larger one. "007" against "12" becomes "7"
    // against "12", and length 1 against 2 gives -1. No conversion to a machine integer takes
    // place, so long values cannot overflow.
    if (va.size() != vb.size()) {
        return va.size() < vb.size() ? -1 : 1;
    }
    // At equal length the order of the characters is the order of the values. Only the sign of the
    // result has meaning.
    return va.compare(vb);
}

// True when the first bound is greater than the second and both have the
// same literal type; bounds of different types keep the written order.
bool boundsReversed(const ScalarExp* low, const ScalarExp* high) {
    // Only two literals of one type can be put in order; a missing bound or an expression that is
    // not a literal leaves the bounds as written.
    if (low == nullptr || high == nullptr || low->getScalarExpType() != ASTAtomScalar ||
        high->getScalarExpType() != ASTAtomScalar || low->getLiteralType() != high->getLiteralType()) {
        return false;
    }
    switch (low->getLiteralType()) {
        case ASTInteger: return compareDigits(low->getLiteralInt(), high->getLiteralInt()) > 0;
        // Strings are ordered byte by byte, not as numbers: the bounds "9" and "10" count as
        // reversed here, while the integers 9 and 10 do not.
        case ASTString: return low->getLiteralString() > high->getLiteralString();
        case ASTFloat:
            return std::strtod(low->getLiteralDouble().c_str(), nullptr) >
                   std::strtod(high->getLiteralDouble().c_str(), nullptr);
    }
    return false;
}

// A missing value gives a pair of quotes with nothing between them.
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
    // As in the other classes built from the parse tree, the node is read once and then forgotten,
    // because the tree is released after parsing. A second call returns false.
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
            // The text is built from the converted column and value, so both conversions have to
            // come first. fold() later reads only this stored text.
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
        // Parentheses around another condition: only the left child is used, and no text is
        // stored, as unwrapped() skips these nodes.
        m_ASTConditionType = ASTSingle;
        m_firstNormalCondition = convertedObject<NormalCondition>(node->leftNormalCondition);
    }
    return true;
}

// Each comparison gets its own parentheses, so it can be joined with others without depending on
// operator precedence.
std::string NormalCondition::comparisonText() const {
    const std::string column = m_columnRef != nullptr ? m_columnRef->getColumnName() : "";
    return "(" + column + getCompOperator(m_ASTCompOp) + quoted(m_firstScalarExp) + ")";
}

std::string NormalCondition::betweenText() const {
    const std::string column = m_columnRef != nullptr ? m_columnRef->getColumnName() : "";
    const ScalarExp* low = m_firstScalarExp;
    const ScalarExp* high = m_secondScalarExp;
    // Reversed bounds would describe an empty range. BETWEEN 10 AND 5 on price is swapped to 5 and
    // 10 and gives ((price>="5") & (price<="10")). Only the local pointers are swapped; the
    // members keep the written order.
    if (boundsReversed(low, high)) {
        std::swap(low, high);
    }
    // The negated form is the part outside the range, so the bounds themselves are excluded and
    // the link is an OR: NOT BETWEEN 5 AND 10 gives ((price<"5") | (price>"10")).
    if (m_bNotBetween) {
        return "((" + column + "<" + quoted(low) + ")" + " | " + "(" + column + ">" + quoted(high) + "))";
    }
    return "((" + column + ">=" + quoted(low) + ")" + " & " + "(" + column + "<=" + quoted(high) + "))";
}

// The result is placed between double quotes by quoted(), and a bare quote in the value would end
// it early. The value 5" disk becomes 5\" disk.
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

// The null argument means that no splitting OR is recorded.
std::vector<ConditionUnit> NormalCondition::getVectorNormalCondition() const { return units(nullptr); }

// Parentheses add nothing to the texts: a chain of them (as deep as the
// statement can hold) is walked in a loop rather than by recursion.
const NormalCondition* NormalCondition::unwrapped() const {
    const NormalCondition* node = this;
    while (node != nullptr && node->m_ASTConditionType == ASTSingle) {
        node = node->m_firstNormalCondition;
    }
    return node;
}

// Bottom-up over the tree without recursion, so that a condition as deep as
// the statement can hold needs no deeper call stack: leaf(node) gives the
// value of a comparison or BETWEEN node, combine(node, left, right) that of
// an AND or OR node from its children's. Parentheses are looked through; a
// missing child gives an empty value.
template <typename Value, typename Leaf, typename Combine>
Value NormalCondition::fold(Leaf leaf, Combine combine) const {
    // An AND or OR node passes through the stack twice: first to schedule its children, then, with
    // childrenDone set, to combine their values.
    struct Step {
        const NormalCondition* node;
        bool childrenDone;
    };
    std::vector<Step> steps{{this, false}};
    std::vector<Value> values;
    while (!steps.empty()) {
        const Step step = steps.back();
        steps.pop_back();
        const NormalCondition* node = step.node != nullptr ? step.node->unwrapped() : nullptr;
        if (node == nullptr) {
            // The empty value keeps the count right: the parent takes two values off the stack
            // even if a child is missing.
            values.emplace_back();
        } else if (node->m_ASTConditionType != ASTLogic) {
            values.push_back(leaf(node));
        } else if (!step.childrenDone) {
            // The stack is last in, first out. Pushing the node, then the right child, then the
            // left one makes the left subtree finish first, the right one second and the node
            // last.
            steps.push_back({node, true});
            steps.push_back({node->m_secondNormalCondition, false});
            steps.push_back({node->m_firstNormalCondition, false});
        } else {
            // The right value was pushed last, so it comes off first. Swapping these two pairs
            // would swap the operands in the text.
            Value right = std::move(values.back());
            values.pop_back();
            Value left = std::move(values.back());
            values.pop_back();
            values.push_back(combine(node, std::move(left), std::move(right)));
        }
    }
    // Each subtree leaves exactly one value, so what remains here is the value of the root.
    return std::move(values.back());
}

// Produces the units of the condition. Two single units on the same table become one text;
// otherwise the two lists are joined end to end. When splitOr is given, it receives the first OR
// whose sides could not be merged.
std::vector<ConditionUnit> NormalCondition::units(const NormalCondition** splitOr) const {
    using Units = std::vector<ConditionUnit>;
    const auto leaf = [](const NormalCondition* node) {
        return Units{
            ConditionUnit(node->m_columnRef != nullptr ? node->m_columnRef->getTableName() : "", node->m_strCondition)};
    };
    const auto combine = [splitOr](const NormalCondition* node, Units left, Units right) {
        Units result;
        // Merging is tried only between single units. With A and C on table t and B on table u, (A
        // AND B) AND C gives three units: A and B stay apart, and C is then appended rather than
        // merged with A.
        if (left.size() == 1 && right.size() == 1) {
            ConditionUnit merged = left[0];
            if (merged.add(right[0], node->m_ASTLogicOp)) {
                return Units{merged};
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
        // Inner ORs are combined before outer ones: the first one found is
        // the smallest that splits.
        if (splitOr != nullptr && *splitOr == nullptr && node->m_ASTLogicOp == ASTOrLogicOp) {
            *splitOr = node;
        }
        return result;
    };
    return fold<Units>(leaf, combine);
}

// Runs the unit building only for the node it records and discards the list. Null means that no OR
// failed to merge.
const NormalCondition* NormalCondition::findSplitOr() const {
    const NormalCondition* found = nullptr;
    units(&found);
    return found;
}

// Joins the stored texts over the entire tree without regard to tables, unlike units(), which
// keeps conditions on different tables apart.
std::string NormalCondition::getWholeCondition() const {
    return fold<std::string>([](const NormalCondition* node) { return node->m_strCondition; },
                             [](const NormalCondition* node, std::string left, std::string right) {
                                 return "(" + left + node->getLogicOperator(node->m_ASTLogicOp) + right + ")";
                             });
}

void NormalCondition::collectStringLiterals(std::vector<std::string>& out) const {
    if (m_ASTConditionType == ASTSingle) {
        if (const NormalCondition* inner = unwrapped()) {
            // The unwrapped node is not a parenthesis node, so this call goes straight on to the
            // loops below.
            inner->collectStringLiterals(out);
        }
        return;
    }
    // Bounds of a BETWEEN come out in written order, since betweenText() swaps only its own
    // pointers.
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

// Follows the left branch down to the first comparison or BETWEEN, so a condition over several
// tables reports just the leftmost one. Empty when that path ends without a column.
std::string NormalCondition::getTableName() const {
    const NormalCondition* node = this;
    while (node != nullptr && (node->m_ASTConditionType == ASTSingle || node->m_ASTConditionType == ASTLogic)) {
        node = node->m_firstNormalCondition;
    }
    return node != nullptr && node->m_columnRef != nullptr ? node->m_columnRef->getTableName() : "";
}
