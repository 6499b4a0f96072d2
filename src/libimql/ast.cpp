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

// Above 0, REVOPreprocessor::preprocess prints its lists after building them.
int __DEBUG_LEVEL = 0;

namespace {

// Every block of the current parse, in allocation order.
std::vector<void*>& arena() {
    // One list serves the whole process, so a release frees everything allocated since the release
    // before it, whichever builder asked for it.
    static std::vector<void*> blocks;
    return blocks;
}

// A node in the parse's arena holding the given fields, in the record's order.
template <typename Node, typename... Fields>
Node* filledNode(Fields... fields) {
    // The values fill the record by position, so the arguments must follow the order in which the
    // record declares its fields. Nodes are released with free and no destructor runs, so a record
    // must not own anything that needs one.
    return new (revoArenaAlloc(sizeof(Node))) Node{fields...};
}

// What every builder does: the node between the builder's debug banners.
template <typename Node, typename... Fields>
Node* buildNode(const char* builder, Fields... fields) {
    // The trace object lives until the function returns, so the node is built between its two
    // banners.
    RevoTrace trace(builder);
    return filledNode<Node>(fields...);
}

// A list node for the item, appended to the list whose last node is soFar.
template <typename Node, typename Item>
Node* buildListNode(const char* builder, Item item, Node* soFar) {
    RevoTrace trace(builder);
    // The three values are the list's head, the item and the next node.
    Node* node = filledNode<Node>(static_cast<Node*>(nullptr), item, static_cast<Node*>(nullptr));
    if (soFar != nullptr) {
        // Each node carries the head, so the first node is reachable from the last in one step.
        // For items a, b, c the call for c returns c's node, with head at a's node. soFar must be
        // the last node, as its next pointer is overwritten.
        node->head = soFar->head;
        soFar->next = node;
    } else {
        node->head = node;
    }
    return node;
}

// The atom of a predicate as the scalar expression the node holds.
ASTScalarExp atomScalar(ASTAtom atom) { return makeASTScalarExp(ASTAtomScalar, atom, nullptr, nullptr); }

}  // namespace

// Returns zeroed memory that belongs to the arena: callers must not free it, and it stays valid
// until revoArenaRelease. A size of 0 still gets one byte, so a null result from calloc means that
// memory ran out.
void* revoArenaAlloc(size_t size) {
    std::vector<void*>& blocks = arena();
    blocks.push_back(nullptr);  // room first, so a failing push leaks nothing
    void* block = std::calloc(1, size == 0 ? 1 : size);
    if (block == nullptr) {
        // Takes back the slot reserved above, so the list holds no entry for a block that was
        // never allocated.
        blocks.pop_back();
        throw std::bad_alloc();
    }
    blocks.back() = block;
    return block;
}

// After this call every node and every text from String is invalid. Data needed longer must be
// copied out first, as the process methods do with their std::string members.
void revoArenaRelease() {
    std::vector<void*>& blocks = arena();
    for (void* block : blocks) {
        std::free(block);
    }
    blocks.clear();
    // clear keeps the vector's capacity; this asks for that memory to be given back as well.
    blocks.shrink_to_fit();
}

// Copies a token's text into the arena, so that it lives as long as the nodes that point to it.
// The text must not be null. One byte is added for the terminator: "abc" takes four.
char* String(const char* text) {
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(revoArenaAlloc(length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}

// Compares without regard to case, so "avg" and "Avg" both give ASTAvgFunc. Any other word gives
// ASTNullFunc, which callers can use to tell a function name from another word.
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
    return buildNode<ASTSql_>("makeASTSql", kind, mani, schema);
}

ASTManipulativeStatement makeASTManipulativeStatement(ASTSelectStatement select, ASTOptOrderBy order) {
    return buildNode<ASTManipulativeStatement_>("makeASTManipulativeStatement", select, order);
}

// tableName matters for a describe request, which SchemaViewStatement::process refuses when the
// name is null.
ASTSchemaViewStatement makeASTSchemaViewStatement(ASTSchViewOp op, char* tableName) {
    return buildNode<ASTSchemaViewStatement_>("makeASTSchemaViewStatement", op, tableName);
}

ASTSelectStatement makeASTSelectStatement(ASTAllDistinct allDistinct, ASTSelection selection, ASTTableExp tableExp) {
    return buildNode<ASTSelectStatement_>("makeASTSelectStatement", allDistinct, selection, tableExp);
}

ASTAllDistinct makeASTAllDistinct(ASTDistOp op) { return buildNode<ASTAllDistinct_>("makeASTAllDistinct", op); }

ASTOptOrderBy makeASTOptOrderBy(ASTOrderingSpecList list) {
    return buildNode<ASTOptOrderBy_>("makeASTOptOrderBy", list);
}

// Returns the new last node, which has to be passed as soFar for the next item; null starts a new
// list.
ASTOrderingSpecList makeASTOrderingSpecList(ASTOrderingSpec spec, ASTOrderingSpecList soFar) {
    return buildListNode("makeASTOrderingSpecList", spec, soFar);
}

ASTOrderingSpec makeASTOrderingSpec(ASTColumnRef column, ASTAscDesc ascDesc) {
    return buildNode<ASTOrderingSpec_>("makeASTOrderingSpec", column, ascDesc);
}

ASTAscDesc makeASTAscDesc(ASTOrderOp op) { return buildNode<ASTAscDesc_>("makeASTAscDesc", op); }

ASTColumnRef makeASTColumnRef(char* column, char* tableName) {
    return buildNode<ASTColumnRef_>("makeASTColumnRef", column, tableName);
}

ASTOptWhere makeASTOptWhere(ASTWhere where) { return buildNode<ASTOptWhere_>("makeASTOptWhere", where); }

// SelectStatement::process reads the wildcard flag and the list separately, and accepts a null
// list.
ASTSelection makeASTSelection(ASTScalarExpList list, BOOL wildcard) {
    return buildNode<ASTSelection_>("makeASTSelection", list, wildcard);
}

// A null where or groupBy means that the query has no such clause.
ASTTableExp makeASTTableExp(ASTFrom from, ASTOptWhere where, ASTGroupBy groupBy) {
    return buildNode<ASTTableExp_>("makeASTTableExp", from, where, groupBy);
}

ASTFrom makeASTFrom(ASTTableRefList list) { return buildNode<ASTFrom_>("makeASTFrom", list); }

ASTTableRefList makeASTTableRefList(ASTTableRef ref, ASTTableRefList soFar) {
    return buildListNode("makeASTTableRefList", ref, soFar);
}

ASTTableRef makeASTTableRef(ASTTable table, ASTRangeVar rangeVar) {
    return buildNode<ASTTableRef_>("makeASTTableRef", table, rangeVar);
}

ASTWhere makeASTWhere(ASTSearchCondition condition) { return buildNode<ASTWhere_>("makeASTWhere", condition); }

ASTGroupBy makeASTGroupBy(ASTColumnList list) { return buildNode<ASTGroupBy_>("makeASTGroupBy", list); }

ASTColumnList makeASTColumnList(ASTColumnRef column, ASTColumnList soFar) {
    return buildListNode("makeASTColumnList", column, soFar);
}

// SearchCondition::process looks at the sides first: if both are set, it ignores normal and join.
// A leaf therefore has to leave at least one side null.
ASTSearchCondition makeASTSearchCondition(ASTSearchCondition left, ASTSearchCondition right, ASTNormalCondition normal,
                                          ASTJoinCondition join) {
    return buildNode<ASTSearchCondition_>("makeASTSearchCondition", left, right, normal, join);
}

ASTNormalCondition makeASTNormalCondition(ASTLogicOp op, ASTNormalCondition left, ASTNormalCondition right,
                                          ASTNormalPredicate predicate) {
    return buildNode<ASTNormalCondition_>("makeASTNormalCondition", op, left, right, predicate);
}

ASTNormalPredicate makeASTNormalPredicate(ASTNormalComparisonPredicate comparison, ASTNormalBetweenPredicate between) {
    return buildNode<ASTNormalPredicate_>("makeASTNormalPredicate", comparison, between);
}

// The scalar expressions are built inside the predicate's banners, in the
// written order.
ASTNormalComparisonPredicate makeASTNormalComparisonPredicate(ASTCompOp op, ASTColumnRef column, ASTAtom atom) {
    RevoTrace trace("makeASTNormalComparisonPredicate");
    // Built in a statement of its own, so its banners come after this predicate's opening one and
    // before its closing one.
    const ASTScalarExp value = atomScalar(atom);
    return filledNode<ASTNormalComparisonPredicate_>(op, column, value);
}

ASTNormalBetweenPredicate makeASTNormalBetweenPredicate(BOOL notBetween, ASTColumnRef variable, ASTAtom lower,
                                                        ASTAtom upper) {
    RevoTrace trace("makeASTNormalBetweenPredicate");
    // Two separate statements fix the order, lower before upper. As arguments of one call they
    // could be evaluated in either order, and the banners would follow.
    const ASTScalarExp lowerValue = atomScalar(lower);
    const ASTScalarExp upperValue = atomScalar(upper);
    return filledNode<ASTNormalBetweenPredicate_>(notBetween, variable, lowerValue, upperValue);
}

ASTJoinCondition makeASTJoinCondition(ASTLogicOp op, ASTJoinCondition left, ASTJoinCondition right,
                                      ASTJoinPredicate predicate) {
    return buildNode<ASTJoinCondition_>("makeASTJoinCondition", op, left, right, predicate);
}

ASTJoinPredicate makeASTJoinPredicate(ASTJoinComparisonPredicate comparison) {
    return buildNode<ASTJoinPredicate_>("makeASTJoinPredicate", comparison);
}

ASTJoinComparisonPredicate makeASTJoinComparisonPredicate(ASTCompOp op, ASTColumnRef left, ASTColumnRef right) {
    return buildNode<ASTJoinComparisonPredicate_>("makeASTJoinComparisonPredicate", op, left, right);
}

// The type decides which pointer ScalarExp::process reads: atom for a literal, column for a
// column, function for an aggregate. The others can be null, as atomScalar shows.
ASTScalarExp makeASTScalarExp(ASTScalarExpType type, ASTAtom atom, ASTColumnRef column, ASTFunctionRef function) {
    return buildNode<ASTScalarExp_>("makeASTScalarExp", type, atom, column, function);
}

ASTScalarExpList makeASTScalarExpList(ASTScalarExp exp, ASTScalarExpList soFar) {
    return buildListNode("makeASTScalarExpList", exp, soFar);
}

ASTAtom makeASTAtom(ASTLiteral literal) { return buildNode<ASTAtom_>("makeASTAtom", literal); }

// The column of a DISTINCT aggregate belongs in column and another argument in exp, because
// ScalarExp::getAggregateColumn looks for them there. With wildcard set it looks at neither.
ASTFunctionRef makeASTFunctionRef(ASTFunction function, BOOL wildcard, ASTDistOp allDistinct, ASTScalarExp exp,
                                  ASTColumnRef column) {
    return buildNode<ASTFunctionRef_>("makeASTFunctionRef", function, wildcard, allDistinct, exp, column);
}

// Only the text that matches the type is read later: strVal for a string, strIntVal for an
// integer, strFloatVal otherwise.
ASTLiteral makeASTLiteral(ASTLiteralType type, char* strVal, char* strIntVal, char* strFloatVal) {
    return buildNode<ASTLiteral_>("makeASTLiteral", type, strVal, strIntVal, strFloatVal);
}

ASTTable makeASTTable(char* tableName) { return buildNode<ASTTable_>("makeASTTable", tableName); }

// The name ends up as the alias in TableRef::process.
ASTRangeVar makeASTRangeVar(char* name) { return buildNode<ASTRangeVar_>("makeASTRangeVar", name); }
