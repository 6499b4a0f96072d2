// One selection item (or aggregate argument) of a SELECT: a literal, a
// column, or an aggregate function over the star, a DISTINCT column or an
// expression. Each member is meaningful only for the item kind that sets it.
#pragma once

#include <string>

#include "imql/ColumnRef.h"
#include "imql/revo_ast.h"

class ScalarExp {
public:
    explicit ScalarExp(ASTScalarExp node);
    virtual ~ScalarExp();
    ScalarExp(const ScalarExp&) = delete;
    ScalarExp& operator=(const ScalarExp&) = delete;

    bool process();
    ASTScalarExpType getScalarExpType() const { return m_ASTScalarExpType; }
    ASTDistOp getAllDistinctType() const { return m_ASTAllDistinct; }
    ASTFunction getFunctionType() const { return m_ASTFuncOp; }
    bool isWildcard() const { return m_bWildcard; }
    // The column of a column item or of an aggregate with DISTINCT; null
    // otherwise. Owned by this object.
    ColumnRef* getColumnRef() const { return m_columnRef; }
    // The argument of an aggregate without DISTINCT or star; null otherwise.
    ScalarExp* getScalarExp() const { return m_scalarExp; }
    ASTLiteralType getLiteralType() const { return m_ASTLiteralType; }
    std::string getLiteralString() const { return m_strLiteralString; }
    std::string getLiteralInt() const { return m_strLiteralInt; }
    // The decimal as written.
    std::string getLiteralDouble() const { return m_strLiteralFloat; }
    // The literal's text by its type; empty for an item that is no literal.
    std::string getLiteralText() const;
    // The column an aggregate reads: its DISTINCT column, or its argument
    // when that is a column item; null for the star, a literal or an
    // aggregate argument, and for items that are no aggregate.
    ColumnRef* getAggregateColumn() const;

private:
    ASTScalarExp m_ASTScalarExp;
    ColumnRef* m_columnRef = nullptr;
    std::string m_strLiteralString;
    std::string m_strLiteralInt;
    std::string m_strLiteralFloat;
    bool m_bWildcard = false;
    ASTFunction m_ASTFuncOp = ASTNullFunc;
    ASTDistOp m_ASTAllDistinct = ASTNullDistOp;
    ASTScalarExpType m_ASTScalarExpType = ASTNullScalar;
    ASTLiteralType m_ASTLiteralType = ASTInteger;
    ScalarExp* m_scalarExp = nullptr;
};
