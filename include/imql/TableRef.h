// One FROM item of a SELECT: the table name and its alias (empty if none).
#pragma once

#include <string>

#include "imql/revo_ast.h"

class TableRef {
public:
    explicit TableRef(ASTTableRef node);
    virtual ~TableRef();
    TableRef(const TableRef&) = delete;
    TableRef& operator=(const TableRef&) = delete;

    bool process();
    std::string getTableName() const { return m_strTableName; }
    std::string getAlias() const { return m_strAlias; }

private:
    ASTTableRef m_ASTTableRef;
    std::string m_strTableName;
    std::string m_strAlias;
};
