// Parse entry of the REVO grammar: one statement from the input area into a
// syntax tree, with every allocation of a failed parse given back.
#include <cstdio>
#include <cstring>
#include <new>

#include "imql/revo_ast.h"
#include "revo_arena.h"
#include "revo_scanner_fatal.h"

bool revoLoadInput(const char* statement) {
    const size_t length = std::strlen(statement);
    if (length > REVO_MAX_STATEMENT) {
        return false;
    }
    std::memcpy(myinput, statement, length);
    myinput[length] = ' ';
    myinput[length + 1] = '\0';
    myinputptr = myinput;
    myinputlim = myinput + length + 1;
    return true;
}

ASTSql parse() {
    releaseParseTree();
    // A failure must never report an earlier statement's message.
    error_msg[0] = '\0';
    revoScannerStart();
    int rc = 1;
    try {
        rc = yyparse();
    } catch (const RevoScannerFatal& e) {
        bError = 1;
        std::snprintf(error_msg, sizeof error_msg, "%s", e.what());
    } catch (const std::bad_alloc&) {
        bError = 1;
        std::snprintf(error_msg, sizeof error_msg, "%s", "out of memory");
    }
    // Text after a complete statement is dropped with it.
    revoScannerStop();
    if (rc != 0) {
        releaseParseTree();
        return nullptr;
    }
    return sql;
}

void releaseParseTree() {
    revoArenaRelease();
    sql = nullptr;
}
