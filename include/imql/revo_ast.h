// The REVO syntax tree and the process-wide state of the REVO scanner and
// parser: the records the grammar's actions build, their builders, the input
// area the scanner reads and the error flag and message both write.
//
// Every node and every token text of one parse is allocated in one arena.
// A parse that fails releases its arena at once; the tree of an accepted
// parse (`sql`) stays valid until the next `parse()` or `releaseParseTree()`.
// Statement objects (REVOParser.h) copy what they need out of the tree and
// never free nodes themselves.
//
// All of it is process-wide and unlocked: one statement is scanned and
// parsed at a time in a process. Most callers want REVOParser instead.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- enumerations (32-bit, values as stored in the nodes) ----
enum ASTManiSchStmt : int32_t { ASTNullManiSchStmt = 0, ASTManiStmt = 1, ASTSchStmt = 2 };
enum ASTSchViewOp : int32_t { ASTNullSchViewOp = 0, ASTDescTableSchViewOp = 1, ASTShowTablesSchViewOp = 2 };
enum ASTDistOp : int32_t { ASTNullDistOp = 0, ASTAllDistOp = 1, ASTDistinctDistOp = 2 };
enum ASTOrderOp : int32_t { ASTNullOrderOp = 0, ASTAscOrderOp = 1, ASTDescOrderOp = 2 };
enum ASTLogicOp : int32_t { ASTNullLogicOp = 0, ASTAndLogicOp = 1, ASTOrLogicOp = 2, ASTNotLogicOp = 3 };
enum ASTCompOp : int32_t {
    ASTNullCompOp = 0,
    ASTEqCompOp = 1,
    ASTNeqCompOp = 2,
    ASTLtCompOp = 3,
    ASTLeCompOp = 4,
    ASTGtCompOp = 5,
    ASTGeCompOp = 6
};
enum ASTScalarExpType : int32_t { ASTNullScalar = 0, ASTAtomScalar = 1, ASTColumnScalar = 2, ASTFunctionScalar = 3 };
enum ASTFunction : int32_t {
    ASTNullFunc = 0,
    ASTAvgFunc = 1,
    ASTMinFunc = 2,
    ASTMaxFunc = 3,
    ASTCountFunc = 4,
    ASTSumFunc = 5
};
enum ASTLiteralType : int32_t { ASTInteger = 0, ASTString = 1, ASTFloat = 2 };
// TRUE is 0: compare with the names, never with zero.
enum BOOL : int32_t { TRUE = 0, FALSE = 1 };

// ---- node handles ----
typedef struct ASTSql_* ASTSql;
typedef struct ASTManipulativeStatement_* ASTManipulativeStatement;
typedef struct ASTSchemaViewStatement_* ASTSchemaViewStatement;
typedef struct ASTSelectStatement_* ASTSelectStatement;
typedef struct ASTAllDistinct_* ASTAllDistinct;
typedef struct ASTOptOrderBy_* ASTOptOrderBy;
typedef struct ASTOrderingSpecList_* ASTOrderingSpecList;
typedef struct ASTOrderingSpec_* ASTOrderingSpec;
typedef struct ASTAscDesc_* ASTAscDesc;
typedef struct ASTColumnRef_* ASTColumnRef;
typedef struct ASTOptWhere_* ASTOptWhere;
typedef struct ASTSelection_* ASTSelection;
typedef struct ASTTableExp_* ASTTableExp;
typedef struct ASTFrom_* ASTFrom;
typedef struct ASTTableRefList_* ASTTableRefList;
typedef struct ASTTableRef_* ASTTableRef;
typedef struct ASTWhere_* ASTWhere;
typedef struct ASTGroupBy_* ASTGroupBy;
typedef struct ASTColumnList_* ASTColumnList;
typedef struct ASTSearchCondition_* ASTSearchCondition;
typedef struct ASTNormalCondition_* ASTNormalCondition;
typedef struct ASTNormalPredicate_* ASTNormalPredicate;
typedef struct ASTNormalComparisonPredicate_* ASTNormalComparisonPredicate;
typedef struct ASTNormalBetweenPredicate_* ASTNormalBetweenPredicate;
typedef struct ASTJoinCondition_* ASTJoinCondition;
typedef struct ASTJoinPredicate_* ASTJoinPredicate;
typedef struct ASTJoinComparisonPredicate_* ASTJoinComparisonPredicate;
typedef struct ASTScalarExp_* ASTScalarExp;
typedef struct ASTScalarExpList_* ASTScalarExpList;
typedef struct ASTAtom_* ASTAtom;
typedef struct ASTFunctionRef_* ASTFunctionRef;
typedef struct ASTLiteral_* ASTLiteral;
typedef struct ASTTable_* ASTTable;
typedef struct ASTRangeVar_* ASTRangeVar;

// ---- node records (fields in this order) ----
// A list is passed around by its last node; readers walk it from `head`.
struct ASTSql_ {
    ASTManiSchStmt maniSchStmt;
    ASTManipulativeStatement manipulativeStatement;  // a SELECT
    ASTSchemaViewStatement schemaViewStatement;      // SHOW TABLES, DESC
};
struct ASTManipulativeStatement_ {
    ASTSelectStatement selectStatement;
    ASTOptOrderBy order;  // null without ORDER BY
};
struct ASTSchemaViewStatement_ {
    ASTSchViewOp descShow;
    char* tableName;  // null for SHOW TABLES
};
struct ASTSelectStatement_ {
    ASTAllDistinct allDistinct;  // null when neither ALL nor DISTINCT is written
    ASTSelection selection;
    ASTTableExp tableExp;
};
struct ASTAllDistinct_ {
    ASTDistOp allDistinct;
};
struct ASTOptOrderBy_ {
    ASTOrderingSpecList orderingSpecList;
};
struct ASTOrderingSpecList_ {
    ASTOrderingSpecList head;
    ASTOrderingSpec orderingSpec;
    ASTOrderingSpecList next;
};
struct ASTOrderingSpec_ {
    ASTColumnRef column;
    ASTAscDesc ascDesc;  // null without ASC or DESC
};
struct ASTAscDesc_ {
    ASTOrderOp ascDesc;
};
struct ASTColumnRef_ {
    char* column;
    char* tableName;  // the qualifier before the point; null when none
};
struct ASTOptWhere_ {
    ASTWhere where;
};
struct ASTSelection_ {
    ASTScalarExpList scalarExpList;  // null for the wildcard
    BOOL wildcard;
};
struct ASTTableExp_ {
    ASTFrom from;
    ASTOptWhere where;   // always present
    ASTGroupBy groupBy;  // always present
};
struct ASTFrom_ {
    ASTTableRefList tableList;
};
struct ASTTableRefList_ {
    ASTTableRefList head;
    ASTTableRef tableRef;
    ASTTableRefList next;
};
struct ASTTableRef_ {
    ASTTable table;
    ASTRangeVar rangeVar;  // null without alias
};
struct ASTWhere_ {
    ASTSearchCondition searchCondition;
};
struct ASTGroupBy_ {
    ASTColumnList columnList;
};  // null list without GROUP BY
struct ASTColumnList_ {
    ASTColumnList head;
    ASTColumnRef column;
    ASTColumnList next;
};
// Both operands of an AND, or the normal condition alone, or the join
// condition alone.
struct ASTSearchCondition_ {
    ASTSearchCondition leftSearchCondition;
    ASTSearchCondition rightSearchCondition;
    ASTNormalCondition normalCondition;
    ASTJoinCondition joinCondition;
};
// AND/OR with both operands; ASTNullLogicOp with the left operand alone (a
// parenthesised condition) or with the predicate alone.
struct ASTNormalCondition_ {
    ASTLogicOp condition;
    ASTNormalCondition leftNormalCondition;
    ASTNormalCondition rightNormalCondition;
    ASTNormalPredicate normalPredicate;
};
struct ASTNormalPredicate_ {
    ASTNormalComparisonPredicate normalComparisonPredicate;
    ASTNormalBetweenPredicate normalBetweenPredicate;
};
struct ASTNormalComparisonPredicate_ {
    ASTCompOp comparison;
    ASTColumnRef column;
    ASTScalarExp value;  // of type ASTAtomScalar
};
struct ASTNormalBetweenPredicate_ {
    BOOL notBetween;
    ASTColumnRef variable;
    ASTScalarExp leftValue;  // bounds in the written order
    ASTScalarExp rightValue;
};
struct ASTJoinCondition_ {
    ASTLogicOp condition;  // ASTAndLogicOp or ASTNullLogicOp
    ASTJoinCondition leftJoinCondition;
    ASTJoinCondition rightJoinCondition;
    ASTJoinPredicate joinPredicate;
};
struct ASTJoinPredicate_ {
    ASTJoinComparisonPredicate joinComparisonPredicate;
};
struct ASTJoinComparisonPredicate_ {
    ASTCompOp comparison;  // always ASTEqCompOp
    ASTColumnRef leftColumn;
    ASTColumnRef rightColumn;
};
struct ASTScalarExp_ {
    ASTScalarExpType type;
    ASTAtom atom;
    ASTColumnRef columnRef;
    ASTFunctionRef functionRef;
};
struct ASTScalarExpList_ {
    ASTScalarExpList head;
    ASTScalarExp scalarExp;
    ASTScalarExpList next;
};
struct ASTAtom_ {
    ASTLiteral literal;
};
struct ASTFunctionRef_ {
    ASTFunction function;
    BOOL wildcard;
    ASTDistOp allDistinct;
    ASTScalarExp scalarExp;  // null for the star and for DISTINCT
    ASTColumnRef columnRef;  // the argument of DISTINCT
};
struct ASTLiteral_ {
    ASTLiteralType literalType;
    char* strVal;
    char* strIntVal;
    char* strFloatVal;
};
struct ASTTable_ {
    char* tableName;
};
struct ASTRangeVar_ {
    char* name;
};

// ---- builders: each allocates one node in the parse's arena ----
ASTSql makeASTSql(ASTManiSchStmt, ASTManipulativeStatement, ASTSchemaViewStatement);
ASTManipulativeStatement makeASTManipulativeStatement(ASTSelectStatement, ASTOptOrderBy);
ASTSchemaViewStatement makeASTSchemaViewStatement(ASTSchViewOp, char* tableName);
ASTSelectStatement makeASTSelectStatement(ASTAllDistinct, ASTSelection, ASTTableExp);
ASTAllDistinct makeASTAllDistinct(ASTDistOp);
ASTOptOrderBy makeASTOptOrderBy(ASTOrderingSpecList);
ASTOrderingSpecList makeASTOrderingSpecList(ASTOrderingSpec, ASTOrderingSpecList soFar);
ASTOrderingSpec makeASTOrderingSpec(ASTColumnRef, ASTAscDesc);
ASTAscDesc makeASTAscDesc(ASTOrderOp);
ASTColumnRef makeASTColumnRef(char* column, char* tableName);
ASTOptWhere makeASTOptWhere(ASTWhere);
ASTSelection makeASTSelection(ASTScalarExpList, BOOL wildcard);
ASTTableExp makeASTTableExp(ASTFrom, ASTOptWhere, ASTGroupBy);
ASTFrom makeASTFrom(ASTTableRefList);
ASTTableRefList makeASTTableRefList(ASTTableRef, ASTTableRefList soFar);
ASTTableRef makeASTTableRef(ASTTable, ASTRangeVar);
ASTWhere makeASTWhere(ASTSearchCondition);
ASTGroupBy makeASTGroupBy(ASTColumnList);
ASTColumnList makeASTColumnList(ASTColumnRef, ASTColumnList soFar);
ASTSearchCondition makeASTSearchCondition(ASTSearchCondition left, ASTSearchCondition right, ASTNormalCondition,
                                          ASTJoinCondition);
ASTNormalCondition makeASTNormalCondition(ASTLogicOp, ASTNormalCondition left, ASTNormalCondition right,
                                          ASTNormalPredicate);
ASTNormalPredicate makeASTNormalPredicate(ASTNormalComparisonPredicate, ASTNormalBetweenPredicate);
// The atoms are wrapped in new ASTScalarExp nodes of type ASTAtomScalar.
ASTNormalComparisonPredicate makeASTNormalComparisonPredicate(ASTCompOp, ASTColumnRef, ASTAtom);
ASTNormalBetweenPredicate makeASTNormalBetweenPredicate(BOOL notBetween, ASTColumnRef variable, ASTAtom lower,
                                                        ASTAtom upper);
ASTJoinCondition makeASTJoinCondition(ASTLogicOp, ASTJoinCondition left, ASTJoinCondition right, ASTJoinPredicate);
ASTJoinPredicate makeASTJoinPredicate(ASTJoinComparisonPredicate);
ASTJoinComparisonPredicate makeASTJoinComparisonPredicate(ASTCompOp, ASTColumnRef left, ASTColumnRef right);
ASTScalarExp makeASTScalarExp(ASTScalarExpType, ASTAtom, ASTColumnRef, ASTFunctionRef);
ASTScalarExpList makeASTScalarExpList(ASTScalarExp, ASTScalarExpList soFar);
ASTAtom makeASTAtom(ASTLiteral);
ASTFunctionRef makeASTFunctionRef(ASTFunction, BOOL wildcard, ASTDistOp, ASTScalarExp, ASTColumnRef);
ASTLiteral makeASTLiteral(ASTLiteralType, char* strVal, char* strIntVal, char* strFloatVal);
ASTTable makeASTTable(char* tableName);
ASTRangeVar makeASTRangeVar(char* name);

// The function an aggregate word names (any letter case); ASTNullFunc for
// another word.
ASTFunction aggregateFunction(const char* word);

// A copy of the text in the parse's arena.
char* String(const char* text);

// ---- scanner state ----
// Input area: statement, the blank the front end appends and the NUL.
inline constexpr size_t REVO_INPUT_SIZE = 8196;
inline constexpr size_t REVO_MAX_STATEMENT = REVO_INPUT_SIZE - 2;
inline constexpr size_t REVO_MESSAGE_SIZE = 8196;

extern char myinput[REVO_INPUT_SIZE];
extern char* myinputptr;
extern char* myinputlim;
extern int bError;                         // 1 once the statement has failed
extern char error_msg[REVO_MESSAGE_SIZE];  // the last message, NUL-terminated

int yylex();
extern "C" int yywrap();
void yyerror(const char* message);
// The scanner's read routine: up to max_size bytes of what is left of the
// statement; 0 at its end.
int my_yyinput(char* buffer, int max_size);
// Starts the scanner afresh on the text between myinputptr and myinputlim.
void revoScannerStart();
// Drops whatever the scanner still holds (its buffers included).
void revoScannerStop();

// Places the statement and one blank after it in the input area (text up to
// its first NUL); false, with the area untouched, when it holds more than
// REVO_MAX_STATEMENT bytes.
bool revoLoadInput(const char* statement);

// ---- parser ----
extern ASTSql sql;  // the tree of the last accepted parse
int yyparse();
// Parses the statement in the input area: the tree, or null when the parse
// failed (bError is set then, and also for the empty statement, which gives
// a tree). Empties error_msg first and releases the previous tree.
ASTSql parse();
// Releases every node and token text of the last parse; `sql` becomes null.
void releaseParseTree();

// The process-wide REVO debug level (0 at start): above 1 the builders and
// the REVO classes print start and end banners on standard output.
extern int __DEBUG_LEVEL;
