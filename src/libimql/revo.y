%{
// Grammar of the REVO statement language (LALR(1), for byacc). The actions
// build the syntax tree of revo_ast.h. A complete statement (rules of
// ASTSql) is accepted at once, without asking the scanner for another token,
// so text after "EXIT;", after the semicolon of a SELECT, after SHOW TABLES
// and after DESC and its name is never read.
//
// OR and AND are left-associative, OR binding weaker. The only conflicts
// that precedence does not settle are a complete normal or join condition
// followed by AND, where the AND is shifted to continue that condition.
#include <cstring>

#include "imql/revo_ast.h"

ASTSql sql = nullptr;

// The operator of a COMPARE_OP token's text.
static ASTCompOp compareOperator(const char* text) {
    if (std::strcmp(text, "<") == 0) return ASTLtCompOp;
    if (std::strcmp(text, "<=") == 0) return ASTLeCompOp;
    if (std::strcmp(text, ">") == 0) return ASTGtCompOp;
    if (std::strcmp(text, ">=") == 0) return ASTGeCompOp;
    return ASTNullCompOp;
}
%}

%union {
    char* text;
    ASTSql sql;
    ASTManipulativeStatement manipulativeStatement;
    ASTSchemaViewStatement schemaViewStatement;
    ASTSelectStatement selectStatement;
    ASTAllDistinct allDistinct;
    ASTOptOrderBy optOrderBy;
    ASTOrderingSpecList orderingSpecList;
    ASTOrderingSpec orderingSpec;
    ASTAscDesc ascDesc;
    ASTColumnRef columnRef;
    ASTOptWhere optWhere;
    ASTSelection selection;
    ASTTableExp tableExp;
    ASTFrom from;
    ASTTableRefList tableRefList;
    ASTTableRef tableRef;
    ASTWhere where;
    ASTGroupBy groupBy;
    ASTColumnList columnList;
    ASTSearchCondition searchCondition;
    ASTNormalCondition normalCondition;
    ASTNormalPredicate normalPredicate;
    ASTNormalComparisonPredicate normalComparisonPredicate;
    ASTNormalBetweenPredicate normalBetweenPredicate;
    ASTJoinCondition joinCondition;
    ASTJoinPredicate joinPredicate;
    ASTJoinComparisonPredicate joinComparisonPredicate;
    ASTScalarExp scalarExp;
    ASTScalarExpList scalarExpList;
    ASTAtom atom;
    ASTFunctionRef functionRef;
    ASTLiteral literal;
    ASTTable table;
    ASTRangeVar rangeVar;
}

%token ALL AS ASC BETWEEN BY DESC DISTINCT EXIT FROM GROUP NOT NULLX ORDER QUIT SELECT SHOW TABLES WHERE
%token EQUALS_OP
%token <text> AGGREGATE_FN COMPARE_OP IDENT INTEGER_LIT DECIMAL_LIT STRING_LIT

%left OR
%left AND

%type <sql> ASTSql
%type <manipulativeStatement> ASTManipulativeStatement
%type <schemaViewStatement> ASTSchemaViewStatement
%type <selectStatement> ASTSelectStatement
%type <allDistinct> ASTAllDistinct
%type <optOrderBy> ASTOptOrderBy
%type <orderingSpecList> ASTOrderingSpecList
%type <orderingSpec> ASTOrderingSpec
%type <ascDesc> ASTAscDesc
%type <columnRef> ASTColumnRef
%type <optWhere> ASTOptWhere
%type <selection> ASTSelection
%type <tableExp> ASTTableExp
%type <from> ASTFrom
%type <tableRefList> ASTTableRefList
%type <tableRef> ASTTableRef
%type <where> ASTWhere
%type <groupBy> ASTGroupBy
%type <columnList> ASTColumnList
%type <searchCondition> ASTSearchCondition
%type <normalCondition> ASTNormalCondition
%type <normalPredicate> ASTNormalPredicate
%type <normalComparisonPredicate> ASTNormalComparisonPredicate
%type <normalBetweenPredicate> ASTNormalBetweenPredicate
%type <joinCondition> ASTJoinCondition
%type <joinPredicate> ASTJoinPredicate
%type <joinComparisonPredicate> ASTJoinComparisonPredicate
%type <scalarExp> ASTScalarExp
%type <scalarExpList> ASTScalarExpList
%type <atom> ASTAtom
%type <functionRef> ASTFunctionRef
%type <literal> ASTLiteral
%type <table> ASTTable
%type <rangeVar> ASTRangeVar

%expect 2

%start ASTSql

%%

ASTSql
    : /* empty */
        { bError = 1; sql = makeASTSql(ASTNullManiSchStmt, nullptr, nullptr); YYACCEPT; }
    | EXIT ';'
        { sql = makeASTSql(ASTNullManiSchStmt, nullptr, nullptr); YYACCEPT; }
    | EXIT
        { sql = makeASTSql(ASTNullManiSchStmt, nullptr, nullptr); YYACCEPT; }
    | QUIT ';'
        { sql = makeASTSql(ASTNullManiSchStmt, nullptr, nullptr); YYACCEPT; }
    | QUIT
        { sql = makeASTSql(ASTNullManiSchStmt, nullptr, nullptr); YYACCEPT; }
    | ASTManipulativeStatement ';'
        { sql = makeASTSql(ASTManiStmt, $1, nullptr); YYACCEPT; }
    | ASTManipulativeStatement
        { sql = makeASTSql(ASTManiStmt, $1, nullptr); YYACCEPT; }
    | ASTSchemaViewStatement
        { sql = makeASTSql(ASTSchStmt, nullptr, $1); YYACCEPT; }
    ;

ASTManipulativeStatement
    : ASTSelectStatement               { $$ = makeASTManipulativeStatement($1, nullptr); }
    | ASTSelectStatement ASTOptOrderBy { $$ = makeASTManipulativeStatement($1, $2); }
    ;

ASTSchemaViewStatement
    : DESC IDENT   { $$ = makeASTSchemaViewStatement(ASTDescTableSchViewOp, $2); }
    | SHOW TABLES  { $$ = makeASTSchemaViewStatement(ASTShowTablesSchViewOp, nullptr); }
    ;

ASTOptOrderBy
    : ORDER BY ASTOrderingSpecList { $$ = makeASTOptOrderBy($3); }
    ;

ASTOrderingSpecList
    : ASTOrderingSpec                         { $$ = makeASTOrderingSpecList($1, nullptr); }
    | ASTOrderingSpecList ',' ASTOrderingSpec { $$ = makeASTOrderingSpecList($3, $1); }
    ;

ASTOrderingSpec
    : ASTColumnRef ASTAscDesc { $$ = makeASTOrderingSpec($1, $2); }
    ;

ASTAscDesc
    : /* empty */ { $$ = nullptr; }
    | ASC         { $$ = makeASTAscDesc(ASTAscOrderOp); }
    | DESC        { $$ = makeASTAscDesc(ASTDescOrderOp); }
    ;

ASTSelectStatement
    : SELECT ASTAllDistinct ASTSelection ASTTableExp { $$ = makeASTSelectStatement($2, $3, $4); }
    ;

ASTAllDistinct
    : /* empty */ { $$ = nullptr; }
    | ALL         { $$ = makeASTAllDistinct(ASTAllDistOp); }
    | DISTINCT    { $$ = makeASTAllDistinct(ASTDistinctDistOp); }
    ;

ASTOptWhere
    : /* empty */ { $$ = makeASTOptWhere(nullptr); }
    | ASTWhere    { $$ = makeASTOptWhere($1); }
    ;

ASTSelection
    : ASTScalarExpList { $$ = makeASTSelection($1, FALSE); }
    | '*'              { $$ = makeASTSelection(nullptr, TRUE); }
    ;

ASTTableExp
    : ASTFrom ASTOptWhere ASTGroupBy { $$ = makeASTTableExp($1, $2, $3); }
    ;

ASTFrom
    : FROM ASTTableRefList { $$ = makeASTFrom($2); }
    ;

ASTTableRefList
    : ASTTableRef                     { $$ = makeASTTableRefList($1, nullptr); }
    | ASTTableRefList ',' ASTTableRef { $$ = makeASTTableRefList($3, $1); }
    ;

ASTTableRef
    : ASTTable             { $$ = makeASTTableRef($1, nullptr); }
    | ASTTable ASTRangeVar { $$ = makeASTTableRef($1, $2); }
    ;

ASTWhere
    : WHERE ASTSearchCondition { $$ = makeASTWhere($2); }
    ;

ASTGroupBy
    : /* empty */            { $$ = makeASTGroupBy(nullptr); }
    | GROUP BY ASTColumnList { $$ = makeASTGroupBy($3); }
    ;

ASTColumnList
    : ASTColumnRef                   { $$ = makeASTColumnList($1, nullptr); }
    | ASTColumnList ',' ASTColumnRef { $$ = makeASTColumnList($3, $1); }
    ;

ASTSearchCondition
    : ASTSearchCondition AND ASTSearchCondition
        { $$ = makeASTSearchCondition($1, $3, nullptr, nullptr); }
    | ASTJoinCondition
        { $$ = makeASTSearchCondition(nullptr, nullptr, nullptr, $1); }
    | ASTNormalCondition
        { $$ = makeASTSearchCondition(nullptr, nullptr, $1, nullptr); }
    | ASTNormalCondition AND ASTJoinCondition
        { $$ = makeASTSearchCondition(makeASTSearchCondition(nullptr, nullptr, $1, nullptr),
                                      makeASTSearchCondition(nullptr, nullptr, nullptr, $3), nullptr, nullptr); }
    | ASTJoinCondition AND ASTNormalCondition
        { $$ = makeASTSearchCondition(makeASTSearchCondition(nullptr, nullptr, nullptr, $1),
                                      makeASTSearchCondition(nullptr, nullptr, $3, nullptr), nullptr, nullptr); }
    ;

ASTNormalCondition
    : ASTNormalCondition OR ASTNormalCondition  { $$ = makeASTNormalCondition(ASTOrLogicOp, $1, $3, nullptr); }
    | ASTNormalCondition AND ASTNormalCondition { $$ = makeASTNormalCondition(ASTAndLogicOp, $1, $3, nullptr); }
    | '(' ASTNormalCondition ')'               { $$ = makeASTNormalCondition(ASTNullLogicOp, $2, nullptr, nullptr); }
    | ASTNormalPredicate                       { $$ = makeASTNormalCondition(ASTNullLogicOp, nullptr, nullptr, $1); }
    ;

ASTNormalPredicate
    : ASTNormalComparisonPredicate { $$ = makeASTNormalPredicate($1, nullptr); }
    | ASTNormalBetweenPredicate    { $$ = makeASTNormalPredicate(nullptr, $1); }
    ;

ASTNormalComparisonPredicate
    : ASTColumnRef COMPARE_OP ASTAtom { $$ = makeASTNormalComparisonPredicate(compareOperator($2), $1, $3); }
    | ASTColumnRef EQUALS_OP ASTAtom  { $$ = makeASTNormalComparisonPredicate(ASTEqCompOp, $1, $3); }
    ;

ASTNormalBetweenPredicate
    : ASTColumnRef NOT BETWEEN ASTAtom AND ASTAtom { $$ = makeASTNormalBetweenPredicate(TRUE, $1, $4, $6); }
    | ASTColumnRef BETWEEN ASTAtom AND ASTAtom     { $$ = makeASTNormalBetweenPredicate(FALSE, $1, $3, $5); }
    ;

ASTJoinCondition
    : ASTJoinCondition AND ASTJoinCondition { $$ = makeASTJoinCondition(ASTAndLogicOp, $1, $3, nullptr); }
    | ASTJoinPredicate                      { $$ = makeASTJoinCondition(ASTNullLogicOp, nullptr, nullptr, $1); }
    ;

ASTJoinPredicate
    : ASTJoinComparisonPredicate { $$ = makeASTJoinPredicate($1); }
    ;

ASTJoinComparisonPredicate
    : ASTColumnRef EQUALS_OP ASTColumnRef { $$ = makeASTJoinComparisonPredicate(ASTEqCompOp, $1, $3); }
    ;

ASTScalarExp
    : ASTAtom        { $$ = makeASTScalarExp(ASTAtomScalar, $1, nullptr, nullptr); }
    | ASTColumnRef   { $$ = makeASTScalarExp(ASTColumnScalar, nullptr, $1, nullptr); }
    | ASTFunctionRef { $$ = makeASTScalarExp(ASTFunctionScalar, nullptr, nullptr, $1); }
    ;

ASTScalarExpList
    : ASTScalarExp                      { $$ = makeASTScalarExpList($1, nullptr); }
    | ASTScalarExpList ',' ASTScalarExp { $$ = makeASTScalarExpList($3, $1); }
    ;

ASTAtom
    : ASTLiteral { $$ = makeASTAtom($1); }
    ;

ASTFunctionRef
    : AGGREGATE_FN '(' '*' ')'
        { $$ = makeASTFunctionRef(aggregateFunction($1), TRUE, ASTNullDistOp, nullptr, nullptr); }
    | AGGREGATE_FN '(' DISTINCT ASTColumnRef ')'
        { $$ = makeASTFunctionRef(aggregateFunction($1), FALSE, ASTDistinctDistOp, nullptr, $4); }
    | AGGREGATE_FN '(' ALL ASTScalarExp ')'
        { $$ = makeASTFunctionRef(aggregateFunction($1), FALSE, ASTAllDistOp, $4, nullptr); }
    | AGGREGATE_FN '(' ASTScalarExp ')'
        { $$ = makeASTFunctionRef(aggregateFunction($1), FALSE, ASTNullDistOp, $3, nullptr); }
    ;

ASTLiteral
    : STRING_LIT  { $$ = makeASTLiteral(ASTString, $1, nullptr, nullptr); }
    | INTEGER_LIT { $$ = makeASTLiteral(ASTInteger, nullptr, $1, nullptr); }
    | DECIMAL_LIT { $$ = makeASTLiteral(ASTFloat, nullptr, nullptr, $1); }
    ;

ASTTable
    : IDENT { $$ = makeASTTable($1); }
    ;

ASTColumnRef
    : IDENT         { $$ = makeASTColumnRef($1, nullptr); }
    | IDENT '.' IDENT { $$ = makeASTColumnRef($3, $1); }
    ;

ASTRangeVar
    : IDENT { $$ = makeASTRangeVar($1); }
    ;

%%
