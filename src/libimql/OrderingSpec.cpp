/*
 * Takes one ORDER BY entry, a column and its direction, from the parse tree.
 */
#include "imql/OrderingSpec.h"

#include "revo_convert.h"
#include "revo_trace.h"

OrderingSpec::OrderingSpec(ASTOrderingSpec node) : m_ASTOrderingSpec(node) {
    RevoTrace trace("OrderingSpec::constructor");
}

OrderingSpec::~OrderingSpec() {
    RevoTrace trace("OrderingSpec::destructor");
    delete m_columnRef;
}

bool OrderingSpec::process() {
    RevoTrace trace("OrderingSpec::process");
    if (m_ASTOrderingSpec == nullptr) {
        return false;
    }
    m_columnRef = convertedObject<ColumnRef>(m_ASTOrderingSpec->column);
    // A missing direction is kept as ASTNullOrderOp rather than turned into ascending;
    // ManipulativeStatement::getOrderingTypeList() decides how to read it.
    m_ASTOrderOp = m_ASTOrderingSpec->ascDesc != nullptr ? m_ASTOrderingSpec->ascDesc->ascDesc : ASTNullOrderOp;
    m_ASTOrderingSpec = nullptr;
    return true;
}
