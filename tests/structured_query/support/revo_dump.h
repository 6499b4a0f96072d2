// Test views of the REVO scanner and parser: the token list of a text, and
// a canonical one-line dump of a statement's syntax tree.
#pragma once

#include <string>
#include <vector>

#include "imql/revo_ast.h"

struct ScanResult {
    std::vector<std::string> tokens;  // "SELECT", "'*'", "IDENT(T)", ...
    int error = 0;                    // bError after the scan
    std::string message;              // error_msg after the scan
};

// Scans the statement (with the blank the front end appends) to its end.
ScanResult Scan(const std::string& statement);

// Parses the statement: the dump of its tree, or "ERROR: " and the message
// when the parse failed or bError is set. The tree is released.
std::string ParseDump(const std::string& statement);

// Canonical form of a tree:
//   statements  NULL | SHOW TABLES | DESC t | SELECT [ALL |DISTINCT ]sel FROM
//               t1 a, t2[ WHERE c][ GROUP BY x, y][ ORDER BY a DESC, b]
//   conditions  SC(left, right) | N(normal) | J(join)
//   normal      OR(l, r) | AND(l, r) | (inner) | a = 1 | x BETWEEN 'a' AND 'm'
//   join        AND(l, r) | t1.a = t2.b
std::string Dump(ASTSql tree);
