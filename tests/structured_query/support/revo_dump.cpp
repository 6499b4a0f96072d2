/*
 * Turns what the scanner and parser produce into text that tests can compare. Scan pulls tokens
 * from yylex one at a time, while ParseDump parses a statement and lets Dump walk the tree through
 * small functions, one for each kind of node. Both entry points work on the same globals (bError,
 * error_msg, the loaded input), so they must run one after another, and each clears bError before
 * and after its work. Text is copied into strings before the tree is released.
 */
#include "support/revo_dump.h"

#include <map>

#include "revo.tab.h"

namespace {

// Must be called before the next yylex, because the value of a token is read from yylval, which
// the next token may overwrite.
std::string tokenName(int code) {
    static const std::map<int, std::string> kNames = {
        {ALL, "ALL"},           {AS, "AS"},         {ASC, "ASC"},
        {BETWEEN, "BETWEEN"},   {BY, "BY"},         {DESC, "DESC"},
        {DISTINCT, "DISTINCT"}, {EXIT, "EXIT"},     {FROM, "FROM"},
        {GROUP, "GROUP"},       {NOT, "NOT"},       {NULLX, "NULL"},
        {ORDER, "ORDER"},       {QUIT, "QUIT"},     {SELECT, "SELECT"},
        {SHOW, "SHOW"},         {TABLES, "TABLES"}, {WHERE, "WHERE"},
        {AND, "AND"},           {OR, "OR"},         {EQUALS_OP, "EQUALS_OP"},
    };
    static const std::map<int, std::string> kValued = {
        {AGGREGATE_FN, "AGGREGATE_FN"}, {COMPARE_OP, "COMPARE_OP"},   {IDENT, "IDENT"},
        {INTEGER_LIT, "INTEGER_LIT"},   {DECIMAL_LIT, "DECIMAL_LIT"}, {STRING_LIT, "STRING_LIT"},
    };
    if (auto it = kNames.find(code); it != kNames.end()) {
        return it->second;
    }
    if (auto it = kValued.find(code); it != kValued.end()) {
        return it->second + "(" + yylval.text + ")";
    }
    // Codes below 256 are the characters themselves, as is usual in yacc grammars: 42 gives '*'.
    // Named tokens lie above that range and were looked up first.
    if (code < 256) {
        return std::string("'") + static_cast<char>(code) + "'";
    }
    return "?" + std::to_string(code);
}

std::string column(ASTColumnRef c) {
    return c->tableName != nullptr ? std::string(c->tableName) + "." + c->column : std::string(c->column);
}

// Prints the stored text rather than a number, so .5 or 007 comes out as written. Strings get
// their outer quotes back, and doubled quotes inside stay doubled.
std::string literal(ASTScalarExp e) {
    const ASTLiteral l = e->atom->literal;
    switch (l->literalType) {
        case ASTString: return "'" + std::string(l->strVal) + "'";
        case ASTInteger: return l->strIntVal;
        case ASTFloat: return l->strFloatVal;
    }
    return "?";
}

// Declared ahead because function and scalar call each other: the argument of an aggregate is
// itself a scalar expression.
std::string scalar(ASTScalarExp e);

std::string function(ASTFunctionRef f) {
    // Indexed directly by f->function, so the order must follow the values of that enumeration; a
    // name inserted in the middle would shift all those after it.
    static const char* const kNames[] = {"NULLFN", "AVG", "MIN", "MAX", "COUNT", "SUM"};
    std::string out = std::string(kNames[f->function]) + "(";
    if (f->wildcard == TRUE) {
        out += "*";
    } else if (f->allDistinct == ASTDistinctDistOp) {
        // With DISTINCT the argument is read from columnRef, otherwise from scalarExp, so the
        // order of these branches decides which pointer is followed.
        out += "DISTINCT " + column(f->columnRef);
    } else {
        out += (f->allDistinct == ASTAllDistOp ? "ALL " : "") + scalar(f->scalarExp);
    }
    return out + ")";
}

std::string scalar(ASTScalarExp e) {
    switch (e->type) {
        case ASTAtomScalar: return literal(e);
        case ASTColumnScalar: return column(e->columnRef);
        case ASTFunctionScalar: return function(e->functionRef);
        default: return "?";
    }
}

const char* compOp(ASTCompOp op) {
    switch (op) {
        case ASTEqCompOp: return "=";
        case ASTLtCompOp: return "<";
        case ASTLeCompOp: return "<=";
        case ASTGtCompOp: return ">";
        case ASTGeCompOp: return ">=";
        default: return "?";
    }
}

std::string normal(ASTNormalCondition n) {
    if (n->condition == ASTOrLogicOp || n->condition == ASTAndLogicOp) {
        return std::string(n->condition == ASTOrLogicOp ? "OR(" : "AND(") + normal(n->leftNormalCondition) + ", " +
               normal(n->rightNormalCondition) + ")";
    }
    // Neither a logical operator nor a predicate: this is a parenthesized condition, held in the
    // left child. Printing the parentheses keeps the grouping visible: (a = 1 OR b = 2) AND c = 3
    // gives AND((OR(a = 1, b = 2)), c = 3).
    if (n->normalPredicate == nullptr) {
        return "(" + normal(n->leftNormalCondition) + ")";
    }
    // A predicate is either a comparison or a BETWEEN; a null comparison pointer means the other
    // one is set.
    if (ASTNormalComparisonPredicate c = n->normalPredicate->normalComparisonPredicate) {
        return column(c->column) + " " + compOp(c->comparison) + " " + literal(c->value);
    }
    ASTNormalBetweenPredicate b = n->normalPredicate->normalBetweenPredicate;
    return column(b->variable) + (b->notBetween == TRUE ? " NOT BETWEEN " : " BETWEEN ") + literal(b->leftValue) +
           " AND " + literal(b->rightValue);
}

// Join conditions combine through AND only, so any other node is treated as a leaf comparing two
// columns.
std::string join(ASTJoinCondition j) {
    if (j->condition == ASTAndLogicOp) {
        return "AND(" + join(j->leftJoinCondition) + ", " + join(j->rightJoinCondition) + ")";
    }
    ASTJoinComparisonPredicate p = j->joinPredicate->joinComparisonPredicate;
    return column(p->leftColumn) + " " + compOp(p->comparison) + " " + column(p->rightColumn);
}

// A node is either a pair, tested by its left child, or a wrapper around one normal or one join
// condition. A join with a filter can read SC(J(t1.a = t2.b), N(t1.x = 1)).
std::string search(ASTSearchCondition s) {
    if (s->leftSearchCondition != nullptr) {
        return "SC(" + search(s->leftSearchCondition) + ", " + search(s->rightSearchCondition) + ")";
    }
    if (s->normalCondition != nullptr) {
        return "N(" + normal(s->normalCondition) + ")";
    }
    return "J(" + join(s->joinCondition) + ")";
}

// The tree keeps a pointer to the last node of a list, and that node's head leads to the first, so
// the walk starts there and follows next in written order. A null list gives an empty string.
template <typename List, typename Each>
std::string list(List last, Each each) {
    std::string out;
    for (List n = last != nullptr ? last->head : nullptr; n != nullptr; n = n->next) {
        out += (out.empty() ? "" : ", ") + each(n);
    }
    return out;
}

std::string select(ASTManipulativeStatement m) {
    const ASTSelectStatement s = m->selectStatement;
    std::string out = "SELECT ";
    // Null means that neither word was written, which the dump keeps apart from an explicit ALL.
    if (s->allDistinct != nullptr) {
        out += s->allDistinct->allDistinct == ASTDistinctDistOp ? "DISTINCT " : "ALL ";
    }
    out += s->selection->wildcard == TRUE
               ? std::string("*")
               : list(s->selection->scalarExpList, [](ASTScalarExpList n) { return scalar(n->scalarExp); });
    out += " FROM " + list(s->tableExp->from->tableList, [](ASTTableRefList n) {
               std::string t = n->tableRef->table->tableName;
               return n->tableRef->rangeVar != nullptr ? t + " " + n->tableRef->rangeVar->name : t;
           });
    // Absent clauses show up in two ways: WHERE and GROUP BY have a node whose inner pointer is
    // null, while for ORDER BY the node itself is null.
    if (s->tableExp->where->where != nullptr) {
        out += " WHERE " + search(s->tableExp->where->where->searchCondition);
    }
    if (s->tableExp->groupBy->columnList != nullptr) {
        out += " GROUP BY " + list(s->tableExp->groupBy->columnList, [](ASTColumnList n) { return column(n->column); });
    }
    if (m->order != nullptr) {
        out += " ORDER BY " + list(m->order->orderingSpecList, [](ASTOrderingSpecList n) {
                   std::string o = column(n->orderingSpec->column);
                   // A null ascDesc means no direction was written, so nothing is printed and the
                   // default stays distinct from an explicit ASC.
                   if (n->orderingSpec->ascDesc != nullptr) {
                       o += n->orderingSpec->ascDesc->ascDesc == ASTDescOrderOp ? " DESC" : " ASC";
                   }
                   return o;
               });
    }
    return out;
}

}  // namespace

ScanResult Scan(const std::string& statement) {
    ScanResult result;
    // The error state is global and survives earlier scans, so it is cleared before the text is
    // loaded; otherwise an old message would appear in this result.
    bError = 0;
    error_msg[0] = '\0';
    revoLoadInput(statement.c_str());
    revoScannerStart();
    // Code 0 ends the loop both at the end of the text and after a lexical error; only bError
    // tells the two apart.
    for (int code = yylex(); code != 0; code = yylex()) {
        result.tokens.push_back(tokenName(code));
    }
    revoScannerStop();
    releaseParseTree();
    result.error = bError;
    result.message = error_msg;
    bError = 0;
    return result;
}

std::string ParseDump(const std::string& statement) {
    bError = 0;
    if (!revoLoadInput(statement.c_str())) {
        // Returns before parse has run, so there is no tree to release.
        return "ERROR: too long";
    }
    ASTSql tree = parse();
    // A tree may come back even though bError is set, so both are checked. The text must be
    // complete before the release below, as Dump reads strings held by the tree.
    std::string out = tree == nullptr || bError == 1 ? "ERROR: " + std::string(error_msg) : Dump(tree);
    releaseParseTree();
    bError = 0;
    return out;
}

std::string Dump(ASTSql tree) {
    switch (tree->maniSchStmt) {
        case ASTNullManiSchStmt: return "NULL";
        case ASTSchStmt:
            return tree->schemaViewStatement->descShow == ASTShowTablesSchViewOp
                       ? std::string("SHOW TABLES")
                       : "DESC " + std::string(tree->schemaViewStatement->tableName);
        case ASTManiStmt: return select(tree->manipulativeStatement);
    }
    return "?";
}
