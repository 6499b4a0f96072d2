/*
 * Turns one scalar expression of the syntax tree into an object: a literal, a column or an
 * aggregate function. process reads the node once and keeps its content in members, and the
 * getters then answer from those alone. Which members mean something depends on the expression
 * type, so the getters test that type first.
 */
#include "imql/ScalarExp.h"

#include "revo_convert.h"
#include "revo_trace.h"

ScalarExp::ScalarExp(ASTScalarExp node) : m_ASTScalarExp(node) { RevoTrace trace("ScalarExp::constructor"); }

// The object owns its nested expression and its column, so pointers from the getters are valid
// only as long as it lives.
ScalarExp::~ScalarExp() {
    RevoTrace trace("ScalarExp::destructor");
    delete m_scalarExp;
    delete m_columnRef;
}

bool ScalarExp::process() {
    RevoTrace trace("ScalarExp::process");
    if (m_ASTScalarExp == nullptr) {
        return false;
    }
    const ASTScalarExp node = m_ASTScalarExp;
    // The node is given up before it is read, so a second call returns false and leaves the
    // members as they are.
    m_ASTScalarExp = nullptr;
    m_ASTScalarExpType = node->type;
    switch (node->type) {
        case ASTAtomScalar: {
            if (node->atom == nullptr || node->atom->literal == nullptr) {
                return false;
            }
            const ASTLiteral literal = node->atom->literal;
            m_ASTLiteralType = literal->literalType;
            const char* text = literal->literalType == ASTString    ? literal->strVal
                               : literal->literalType == ASTInteger ? literal->strIntVal
                                                                    : literal->strFloatVal;
            std::string& member = literal->literalType == ASTString    ? m_strLiteralString
                                  : literal->literalType == ASTInteger ? m_strLiteralInt
                                                                       : m_strLiteralFloat;
            // Copies the characters into a std::string, so the literal outlives the node's text.
            // Numbers are kept as text too.
            member = text != nullptr ? text : "";
            return true;
        }
        case ASTColumnScalar: m_columnRef = convertedObject<ColumnRef>(node->columnRef); return m_columnRef != nullptr;
        case ASTFunctionScalar: {
            const ASTFunctionRef function = node->functionRef;
            if (function == nullptr) {
                return false;
            }
            m_ASTFuncOp = function->function;
            m_ASTAllDistinct = function->allDistinct;
            m_bWildcard = function->wildcard == TRUE;
            m_scalarExp = convertedObject<ScalarExp>(function->scalarExp);
            m_columnRef = convertedObject<ColumnRef>(function->columnRef);
            // True even when both conversions give null, as COUNT(*) has neither an argument
            // expression nor a column.
            return true;
        }
        default: return true;
    }
}

// Gives an empty text for a column or a function, the same result as for an empty literal.
std::string ScalarExp::getLiteralText() const {
    if (m_ASTScalarExpType != ASTAtomScalar) {
        return "";
    }
    switch (m_ASTLiteralType) {
        case ASTInteger: return m_strLiteralInt;
        case ASTString: return m_strLiteralString;
        case ASTFloat: return m_strLiteralFloat;
    }
    return "";
}

ColumnRef* ScalarExp::getAggregateColumn() const {
    if (m_ASTScalarExpType != ASTFunctionScalar || m_bWildcard) {
        return nullptr;
    }
    // The two forms keep their column in different places: COUNT(DISTINCT c) in m_columnRef,
    // AVG(c) in a nested column expression. An argument of another kind gives null.
    if (m_ASTAllDistinct == ASTDistinctDistOp) {
        return m_columnRef;
    }
    if (m_scalarExp != nullptr && m_scalarExp->getScalarExpType() == ASTColumnScalar) {
        return m_scalarExp->getColumnRef();
    }
    return nullptr;
}
