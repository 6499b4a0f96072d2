// A column of a REVO statement: its name and the qualifier written before
// the point (a table name or an alias; empty when none).
//
// Statement objects are built from a syntax tree (revo_ast.h) by process(),
// which copies what they need; afterwards they no longer refer to the tree.
// Each object owns the objects it points to; none is shared between threads.
#pragma once

#include <string>

#include "imql/revo_ast.h"

class ColumnRef {
public:
    explicit ColumnRef(ASTColumnRef node);
    virtual ~ColumnRef();
    ColumnRef(const ColumnRef&) = delete;
    ColumnRef& operator=(const ColumnRef&) = delete;

    // False when built without a node (or already converted).
    bool process();
    std::string getColumnName() const { return m_strColumnName; }
    std::string getTableName() const { return m_strTableName; }
    // The key of the column in the derived lists: "qualifier.column" when
    // `qualified` (the statement has a join condition) and a qualifier is
    // written, else the column name alone.
    std::string getKey(bool qualified) const;

private:
    ASTColumnRef m_ASTColumnRef;
    std::string m_strColumnName;
    std::string m_strTableName;
};
