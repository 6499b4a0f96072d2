// SHOW TABLES or DESC with a table name.
#pragma once

#include <string>

#include "imql/revo_ast.h"

class SchemaViewStatement {
public:
    explicit SchemaViewStatement(ASTSchemaViewStatement node);
    virtual ~SchemaViewStatement();
    SchemaViewStatement(const SchemaViewStatement&) = delete;
    SchemaViewStatement& operator=(const SchemaViewStatement&) = delete;

    // False for a node that is neither DESC with a name nor SHOW TABLES.
    bool process();
    ASTSchViewOp getSchViewOp() const { return m_ASTSchViewOp; }
    std::string getTableName() const { return m_strTableName; }
    bool isDescOp() const { return m_ASTSchViewOp == ASTDescTableSchViewOp; }

private:
    ASTSchemaViewStatement m_ASTSchemaViewStatement;
    ASTSchViewOp m_ASTSchViewOp = ASTNullSchViewOp;
    std::string m_strTableName;
};
