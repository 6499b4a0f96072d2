/*
 * Copies the names out of a parsed column reference and builds a key from them. process() must run
 * before getKey(); it drops the node pointer, so a second call returns false and leaves the names
 * alone.
 */
#include "imql/ColumnRef.h"

#include "revo_trace.h"

ColumnRef::ColumnRef(ASTColumnRef node) : m_ASTColumnRef(node) { RevoTrace trace("ColumnRef::constructor"); }

ColumnRef::~ColumnRef() { RevoTrace trace("ColumnRef::destructor"); }

bool ColumnRef::process() {
    RevoTrace trace("ColumnRef::process");
    if (m_ASTColumnRef == nullptr) {
        return false;
    }
    m_strColumnName = m_ASTColumnRef->column != nullptr ? m_ASTColumnRef->column : "";
    m_strTableName = m_ASTColumnRef->tableName != nullptr ? m_ASTColumnRef->tableName : "";
    m_ASTColumnRef = nullptr;
    return true;
}

// Table "t" and column "c" give "t.c" when qualified; without a table name the column stands
// alone.
std::string ColumnRef::getKey(bool qualified) const {
    if (qualified && !m_strTableName.empty()) {
        return m_strTableName + "." + m_strColumnName;
    }
    return m_strColumnName;
}
