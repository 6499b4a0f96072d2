/*
 * Parses one statement and hands the caller an object for it, either a query or a schema
 * statement. parseREVO() loads the text, runs the grammar, converts the tree and returns 0, or -1
 * on failure. The parse tree lives only during that call.
 */
#include "imql/REVOParser.h"

#include <cstdio>
#include <cstring>

#include "revo_trace.h"

REVOParser::REVOParser() {
    RevoTrace trace("REVOParser::constructor");
    initialize();
}

REVOParser::~REVOParser() {
    RevoTrace trace("REVOParser::destructor");
    initialize();
}

void REVOParser::initialize() { bError = 0; }

void REVOParser::setDebugLevel(int level) { __DEBUG_LEVEL = level; }

namespace {

// Every return of parseREVO gives the tree back.
struct TreeRelease {
    ~TreeRelease() { releaseParseTree(); }
};

}  // namespace

int REVOParser::parseREVO(ManipulativeStatement*& manipulative, SchemaViewStatement*& schemaView,
                          std::string statement) {
    RevoTrace trace("REVOParser::parseREVO");
    // Declared before the first return, so the tree is released on each path out. The statement
    // objects must therefore copy all they need during process().
    TreeRelease release;
    if (!revoLoadInput(statement.c_str())) {
        bError = 1;
        // The length is counted up to the first null byte, which is also where the C string given
        // to revoLoadInput ends.
        std::snprintf(error_msg, sizeof error_msg, "statement too long: %zu bytes (at most %zu)",
                      std::strlen(statement.c_str()), REVO_MAX_STATEMENT);
        return -1;
    }
    const ASTSql tree = parse();
    if (bError == 1) {
        if (error_msg[0] == '\0') {
            // The empty statement: the grammar writes no message of its own.
            std::snprintf(error_msg, sizeof error_msg, "syntax error at ");
        }
        return -1;
    }
    if (tree == nullptr) {
        return -1;
    }
    switch (tree->maniSchStmt) {
        case ASTManiStmt:
            m_bIsManipulativeStatement = true;
            // The object is assigned before it is converted, so the caller receives it even when
            // -1 is returned. Nothing here deletes it.
            manipulative = new ManipulativeStatement(tree->manipulativeStatement);
            if (!manipulative->process()) {
                m_bIsManipulativeStatementNull = true;
                std::snprintf(error_msg, sizeof error_msg, "statement could not be converted");
                return -1;
            }
            break;
        case ASTSchStmt:
            m_bIsManipulativeStatement = false;
            schemaView = new SchemaViewStatement(tree->schemaViewStatement);
            if (!schemaView->process()) {
                std::snprintf(error_msg, sizeof error_msg, "statement could not be converted");
                return -1;
            }
            break;
        // Counts as success although neither output pointer has been set, so the caller must not
        // assume that 0 comes with an object.
        case ASTNullManiSchStmt: break;
    }
    return 0;
}

bool REVOParser::isError() const { return bError == 1; }

std::string REVOParser::getErrorMsg() const { return error_msg; }
