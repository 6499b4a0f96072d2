// Front end of the REVO statement language: one statement's text to a
// statement object. Make one REVOParser per statement (its constructor
// clears the process-wide error flag), call parseREVO, and on -1 report
// getErrorMsg.
//
// The scanner and parser state behind it is process-wide (revo_ast.h): one
// statement at a time per process.
#pragma once

#include <string>

#include "imql/ManipulativeStatement.h"
#include "imql/SchemaViewStatement.h"

class REVOParser {
public:
    REVOParser();
    virtual ~REVOParser();
    REVOParser(const REVOParser&) = delete;
    REVOParser& operator=(const REVOParser&) = delete;

    // Clears the error flag.
    static void initialize();
    static void setDebugLevel(int level);

    // 0 with a SELECT in `manipulative` or SHOW TABLES / DESC in
    // `schemaView` (the caller deletes it), or with neither for EXIT and
    // QUIT; -1 for a lexical or syntax error, the empty statement, a
    // statement of more than 8,194 bytes and a failed conversion (a SELECT
    // whose conversion failed stays in `manipulative` for the caller to
    // delete).
    int parseREVO(ManipulativeStatement*& manipulative, SchemaViewStatement*& schemaView, std::string statement);
    bool isError() const;
    // The message of the last failure of this process's scanner and parser.
    std::string getErrorMsg() const;
    bool isManipulativeStatement() const { return m_bIsManipulativeStatement; }

private:
    bool m_bIsManipulativeStatementNull = false;
    bool m_bIsManipulativeStatement = false;
};
