/*
 * Takes the table name and the optional alias of one FROM entry out of the syntax tree; a missing
 * name leaves its member unchanged.
 */
#include "imql/TableRef.h"

#include "revo_trace.h"

TableRef::TableRef(ASTTableRef node) : m_ASTTableRef(node) { RevoTrace trace("TableRef::constructor"); }

TableRef::~TableRef() { RevoTrace trace("TableRef::destructor"); }

bool TableRef::process() {
    RevoTrace trace("TableRef::process");
    if (m_ASTTableRef == nullptr) {
        return false;
    }
    if (m_ASTTableRef->table != nullptr && m_ASTTableRef->table->tableName != nullptr) {
        m_strTableName = m_ASTTableRef->table->tableName;
    }
    if (m_ASTTableRef->rangeVar != nullptr && m_ASTTableRef->rangeVar->name != nullptr) {
        m_strAlias = m_ASTTableRef->rangeVar->name;
    }
    // Marks the node as used, so a second process returns false.
    m_ASTTableRef = nullptr;
    return true;
}
