// Builders of the REVO syntax tree and the arena that owns one parse's nodes
// and token texts.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "imql/revo_ast.h"
#include "revo_arena.h"
#include "revo_trace.h"

int __DEBUG_LEVEL = 0;

namespace {

// Every block of the current parse, in allocation order.
std::vector<void*>& arena() {
    static std::vector<void*> blocks;
    return blocks;
}

template <typename Node>
Node* newNode() {
    return static_cast<Node*>(revoArenaAlloc(sizeof(Node)));
}

// A list node appended to the list whose last node is soFar.
template <typename Node>
Node* appendListNode(Node* node, Node* soFar) {
    node->next = nullptr;
    if (soFar != nullptr) {
        node->head = soFar->head;
        soFar->next = node;
    } else {
        node->head = node;
    }
    return node;
}

}  // namespace

void* revoArenaAlloc(size_t size) {
    std::vector<void*>& blocks = arena();
    blocks.push_back(nullptr);  // room first, so a failing push leaks nothing
    void* block = std::calloc(1, size == 0 ? 1 : size);
    if (block == nullptr) {
        blocks.pop_back();
        throw std::bad_alloc();
    }
    blocks.back() = block;
    return block;
}

void revoArenaRelease() {
    std::vector<void*>& blocks = arena();
    for (void* block : blocks) {
        std::free(block);
    }
    blocks.clear();
    blocks.shrink_to_fit();
}

char* String(const char* text) {
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(revoArenaAlloc(length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}

ASTFunction aggregateFunction(const char* word) {
    static const struct {
        const char* name;
        ASTFunction function;
    } kFunctions[] = {
        {"AVG", ASTAvgFunc}, {"SUM", ASTSumFunc}, {"MIN", ASTMinFunc}, {"MAX", ASTMaxFunc}, {"COUNT", ASTCountFunc},
    };
    for (const auto& f : kFunctions) {
        if (strcasecmp(word, f.name) == 0) {
            return f.function;
        }
    }
    return ASTNullFunc;
}

ASTSql makeASTSql(ASTManiSchStmt kind, ASTManipulativeStatement mani, ASTSchemaViewStatement schema) {
    RevoTrace trace("makeASTSql");
    ASTSql n = newNode<ASTSql_>();
    n->maniSchStmt = kind;
    n->manipulativeStatement = mani;
    n->schemaViewStatement = schema;
    return n;
}

ASTManipulativeStatement makeASTManipulativeStatement(ASTSelectStatement select, ASTOptOrderBy order) {
    RevoTrace trace("makeASTManipulativeStatement");
    ASTManipulativeStatement n = newNode<ASTManipulativeStatement_>();
    n->selectStatement = select;
    n->order = order;
    return n;
}

ASTSchemaViewStatement makeASTSchemaViewStatement(ASTSchViewOp op, char* tableName) {
    RevoTrace trace("makeASTSchemaViewStatement");
    ASTSchemaViewStatement n = newNode<ASTSchemaViewStatement_>();
    n->descShow = op;
    n->tableName = tableName;
    return n;
}

ASTSelectStatement makeASTSelectStatement(ASTAllDistinct allDistinct, ASTSelection selection, ASTTableExp tableExp) {
    RevoTrace trace("makeASTSelectStatement");
    ASTSelectStatement n = newNode<ASTSelectStatement_>();
    n->allDistinct = allDistinct;
    n->selection = selection;
    n->tableExp = tableExp;
    return n;
}

ASTAllDistinct makeASTAllDistinct(ASTDistOp op) {
    RevoTrace trace("makeASTAllDistinct");
    ASTAllDistinct n = newNode<ASTAllDistinct_>();
    n->allDistinct = op;
    return n;
}

ASTOptOrderBy makeASTOptOrderBy(ASTOrderingSpecList list) {
    RevoTrace trace("makeASTOptOrderBy");
    ASTOptOrderBy n = newNode<ASTOptOrderBy_>();
    n->orderingSpecList = list;
    return n;
}

ASTOrderingSpecList makeASTOrderingSpecList(ASTOrderingSpec spec, ASTOrderingSpecList soFar) {
    RevoTrace trace("makeASTOrderingSpecList");
    ASTOrderingSpecList n = newNode<ASTOrderingSpecList_>();
    n->orderingSpec = spec;
    return appendListNode(n, soFar);
}

ASTOrderingSpec makeASTOrderingSpec(ASTColumnRef column, ASTAscDesc ascDesc) {
    RevoTrace trace("makeASTOrderingSpec");
    ASTOrderingSpec n = newNode<ASTOrderingSpec_>();
    n->column = column;
    n->ascDesc = ascDesc;
    return n;
}

ASTAscDesc makeASTAscDesc(ASTOrderOp op) {
    RevoTrace trace("makeASTAscDesc");
    ASTAscDesc n = newNode<ASTAscDesc_>();
    n->ascDesc = op;
    return n;
}

ASTColumnRef makeASTColumnRef(char* column, char* tableName) {
    RevoTrace trace("makeASTColumnRef");
    ASTColumnRef n = newNode<ASTColumnRef_>();
    n->column = column;
    n->tableName = tableName;
    return n;
}

ASTOptWhere makeASTOptWhere(ASTWhere where) {
    RevoTrace trace("makeASTOptWhere");
    ASTOptWhere n = newNode<ASTOptWhere_>();
    n->where = where;
    return n;
}

ASTSelection makeASTSelection(ASTScalarExpList list, BOOL wildcard) {
    RevoTrace trace("makeASTSelection");
    ASTSelection n = newNode<ASTSelection_>();
    n->scalarExpList = list;
    n->wildcard = wildcard;
    return n;
}

ASTTableExp makeASTTableExp(ASTFrom from, ASTOptWhere where, ASTGroupBy groupBy) {
    RevoTrace trace("makeASTTableExp");
    ASTTableExp n = newNode<ASTTableExp_>();
    n->from = from;
    n->where = where;
    n->groupBy = groupBy;
    return n;
}

ASTFrom makeASTFrom(ASTTableRefList list) {
    RevoTrace trace("makeASTFrom");
    ASTFrom n = newNode<ASTFrom_>();
    n->tableList = list;
    return n;
}

ASTTableRefList makeASTTableRefList(ASTTableRef ref, ASTTableRefList soFar) {
    RevoTrace trace("makeASTTableRefList");
    ASTTableRefList n = newNode<ASTTableRefList_>();
    n->tableRef = ref;
    return appendListNode(n, soFar);
}

ASTTableRef makeASTTableRef(ASTTable table, ASTRangeVar rangeVar) {
    RevoTrace trace("makeASTTableRef");
    ASTTableRef n = newNode<ASTTableRef_>();
    n->table = table;
    n->rangeVar = rangeVar;
    return n;
}

ASTWhere makeASTWhere(ASTSearchCondition condition) {
    RevoTrace trace("makeASTWhere");
    ASTWhere n = newNode<ASTWhere_>();
    n->searchCondition = condition;
    return n;
}

ASTGroupBy makeASTGroupBy(ASTColumnList list) {
    RevoTrace trace("makeASTGroupBy");
    ASTGroupBy n = newNode<ASTGroupBy_>();
    n->columnList = list;
    return n;
}

ASTColumnList makeASTColumnList(ASTColumnRef column, ASTColumnList soFar) {
    RevoTrace trace("makeASTColumnList");
    ASTColumnList n = newNode<ASTColumnList_>();
    n->column = column;
    return appendListNode(n, soFar);
}

ASTSearchCondition makeASTSearchCondition(ASTSearchCondition left, ASTSearchCondition right, ASTNormalCondition normal,
                                          ASTJoinCondition join) {
    RevoTrace trace("makeASTSearchCondition");
    ASTSearchCondition n = newNode<ASTSearchCondition_>();
    n->leftSearchCondition = left;
    n->rightSearchCondition = right;
    n->normalCondition = normal;
    n->joinCondition = join;
    return n;
}

ASTNormalCondition makeASTNormalCondition(ASTLogicOp op, ASTNormalCondition left, ASTNormalCondition right,
                                          ASTNormalPredicate predicate) {
    RevoTrace trace("makeASTNormalCondition");
    ASTNormalCondition n = newNode<ASTNormalCondition_>();
    n->condition = op;
    n->leftNormalCondition = left;
    n->rightNormalCondition = right;
    n->normalPredicate = predicate;
    return n;
}

ASTNormalPredicate makeASTNormalPredicate(ASTNormalComparisonPredicate comparison, ASTNormalBetweenPredicate between) {
    RevoTrace trace("makeASTNormalPredicate");
    ASTNormalPredicate n = newNode<ASTNormalPredicate_>();
    n->normalComparisonPredicate = comparison;
    n->normalBetweenPredicate = between;
    return n;
}

ASTNormalComparisonPredicate makeASTNormalComparisonPredicate(ASTCompOp op, ASTColumnRef column, ASTAtom atom) {
    RevoTrace trace("makeASTNormalComparisonPredicate");
    ASTNormalComparisonPredicate n = newNode<ASTNormalComparisonPredicate_>();
    n->comparison = op;
    n->column = column;
    n->value = makeASTScalarExp(ASTAtomScalar, atom, nullptr, nullptr);
    return n;
}

ASTNormalBetweenPredicate makeASTNormalBetweenPredicate(BOOL notBetween, ASTColumnRef variable, ASTAtom lower,
                                                        ASTAtom upper) {
    RevoTrace trace("makeASTNormalBetweenPredicate");
    ASTNormalBetweenPredicate n = newNode<ASTNormalBetweenPredicate_>();
    n->notBetween = notBetween;
    n->variable = variable;
    n->leftValue = makeASTScalarExp(ASTAtomScalar, lower, nullptr, nullptr);
    n->rightValue = makeASTScalarExp(ASTAtomScalar, upper, nullptr, nullptr);
    return n;
}

ASTJoinCondition makeASTJoinCondition(ASTLogicOp op, ASTJoinCondition left, ASTJoinCondition right,
                                      ASTJoinPredicate predicate) {
    RevoTrace trace("makeASTJoinCondition");
    ASTJoinCondition n = newNode<ASTJoinCondition_>();
    n->condition = op;
    n->leftJoinCondition = left;
    n->rightJoinCondition = right;
    n->joinPredicate = predicate;
    return n;
}

ASTJoinPredicate makeASTJoinPredicate(ASTJoinComparisonPredicate comparison) {
    RevoTrace trace("makeASTJoinPredicate");
    ASTJoinPredicate n = newNode<ASTJoinPredicate_>();
    n->joinComparisonPredicate = comparison;
    return n;
}

ASTJoinComparisonPredicate makeASTJoinComparisonPredicate(ASTCompOp op, ASTColumnRef left, ASTColumnRef right) {
    RevoTrace trace("makeASTJoinComparisonPredicate");
    ASTJoinComparisonPredicate n = newNode<ASTJoinComparisonPredicate_>();
    n->comparison = op;
    n->leftColumn = left;
    n->rightColumn = right;
    return n;
}

ASTScalarExp makeASTScalarExp(ASTScalarExpType type, ASTAtom atom, ASTColumnRef column, ASTFunctionRef function) {
    RevoTrace trace("makeASTScalarExp");
    ASTScalarExp n = newNode<ASTScalarExp_>();
    n->type = type;
    n->atom = atom;
    n->columnRef = column;
    n->functionRef = function;
    return n;
}

ASTScalarExpList makeASTScalarExpList(ASTScalarExp exp, ASTScalarExpList soFar) {
    RevoTrace trace("makeASTScalarExpList");
    ASTScalarExpList n = newNode<ASTScalarExpList_>();
    n->scalarExp = exp;
    return appendListNode(n, soFar);
}

ASTAtom makeASTAtom(ASTLiteral literal) {
    RevoTrace trace("makeASTAtom");
    ASTAtom n = newNode<ASTAtom_>();
    n->literal = literal;
    return n;
}

ASTFunctionRef makeASTFunctionRef(ASTFunction function, BOOL wildcard, ASTDistOp allDistinct, ASTScalarExp exp,
                                  ASTColumnRef column) {
    RevoTrace trace("makeASTFunctionRef");
    ASTFunctionRef n = newNode<ASTFunctionRef_>();
    n->function = function;
    n->wildcard = wildcard;
    n->allDistinct = allDistinct;
    n->scalarExp = exp;
    n->columnRef = column;
    return n;
}

ASTLiteral makeASTLiteral(ASTLiteralType type, char* strVal, char* strIntVal, char* strFloatVal) {
    RevoTrace trace("makeASTLiteral");
    ASTLiteral n = newNode<ASTLiteral_>();
    n->literalType = type;
    n->strVal = strVal;
    n->strIntVal = strIntVal;
    n->strFloatVal = strFloatVal;
    return n;
}

ASTTable makeASTTable(char* tableName) {
    RevoTrace trace("makeASTTable");
    ASTTable n = newNode<ASTTable_>();
    n->tableName = tableName;
    return n;
}

ASTRangeVar makeASTRangeVar(char* name) {
    RevoTrace trace("makeASTRangeVar");
    ASTRangeVar n = newNode<ASTRangeVar_>();
    n->name = name;
    return n;
}
