/*
 * Reads a schema statement from the syntax tree and records whether it describes one table or
 * lists the tables; process takes the node once and returns false on a second call.
 */
#include "imql/SchemaViewStatement.h"

#include "revo_trace.h"

SchemaViewStatement::SchemaViewStatement(ASTSchemaViewStatement node) : m_ASTSchemaViewStatement(node) {
    RevoTrace trace("SchemaViewStatement::constructor");
}

SchemaViewStatement::~SchemaViewStatement() { RevoTrace trace("SchemaViewStatement::destructor"); }

bool SchemaViewStatement::process() {
    RevoTrace trace("SchemaViewStatement::process");
    const ASTSchemaViewStatement node = m_ASTSchemaViewStatement;
    m_ASTSchemaViewStatement = nullptr;
    if (node == nullptr) {
        return false;
    }
    // A describe request needs a table name; without one it matches neither branch and process
    // returns false.
    if (node->descShow == ASTDescTableSchViewOp && node->tableName != nullptr) {
        m_ASTSchViewOp = ASTDescTableSchViewOp;
        m_strTableName = node->tableName;
        return true;
    }
    if (node->descShow == ASTShowTablesSchViewOp) {
        m_ASTSchViewOp = ASTShowTablesSchViewOp;
        return true;
    }
    return false;
}
