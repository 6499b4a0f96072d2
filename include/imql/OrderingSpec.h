// One ORDER BY item: the column and the direction (ASTNullOrderOp when
// neither ASC nor DESC is written).
#pragma once

#include "imql/ColumnRef.h"
#include "imql/revo_ast.h"

class OrderingSpec {
public:
    explicit OrderingSpec(ASTOrderingSpec node);
    virtual ~OrderingSpec();
    OrderingSpec(const OrderingSpec&) = delete;
    OrderingSpec& operator=(const OrderingSpec&) = delete;

    bool process();
    ColumnRef* getColumnRef() const { return m_columnRef; }
    ASTOrderOp getOrderingMethod() const { return m_ASTOrderOp; }

private:
    ASTOrderingSpec m_ASTOrderingSpec;
    ASTOrderOp m_ASTOrderOp = ASTNullOrderOp;
    ColumnRef* m_columnRef = nullptr;
};
