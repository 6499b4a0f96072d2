// What the four ranking models share: the checks of a query's operands,
// the memory-filter conditions taken out of a query, and the result groups
// laid out by table id.
//
// Result layout, the same for every model: one group per table id, at
// position id - 1, for every id from 1 to the largest registered one;
// tables that were not requested keep an empty group. The engine entry
// pages the hits of all groups.
//
// Pure functions over the caller's values; they read the process's table
// set and memory store and change neither.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qsm/rel_op_t.h"
#include "query/RureDavar.h"
#include "varivuz/result_records.h"

// Checks every operand of a query: -2401 for an operand without terms or
// stop-word flags, or a RANGE without two terms; 0 otherwise.
int CheckingOperands(const std::vector<RureDavar>& q);

// Takes the memory-filter conditions out of a query: every operand for
// which `eligible` holds (given the node's index), whose every ancestor
// is an AND and whose section is memory-resident in all tables, becomes a
// condition (appended to `conditions`) on its first term (on both for a
// RANGE); the query without them is returned. A right truncation
// shorter than the configured minimum gives -2910 in `rc`.
std::vector<RureDavar> LiftFilterConditions(const std::vector<RureDavar>& q, const std::vector<std::string>& tableList,
                                            const std::function<bool(std::size_t)>& eligible,
                                            std::vector<RureDavar>& conditions, int& rc);

// The walk of a boolean model over its query, in postfix order. The query
// is prepared first: operands checked (CheckingOperands), stop-word operands
// dropped with their operator and, when memoryFiltering, the filter
// conditions of every operand but truncations and LIKE lifted into
// `conditions`. Then `operand` takes each operand and `apply` each AND, OR,
// NOT, WITHIN and NEAR with its RedoOperation code (OP_AND .. OP_NEAR); the
// first code other than 0 ends the walk. An empty query gives 0 at once;
// -2901 for another operator, -2400 for a node that is neither.
using OperandStep = std::function<int(const RureDavar& node)>;
using OperatorStep = std::function<int(int operation, const RureDavar& node)>;
int WalkBooleanQuery(const std::vector<RureDavar>& info, const std::vector<std::string>& tableList,
                     bool memoryFiltering, std::vector<RureDavar>& conditions, const OperandStep& operand,
                     const OperatorStep& apply);

// Replaces the groups of a result by the ones whose hits pass every
// condition; `total` becomes the number of hits kept. 0 or the filter's
// code (the groups then stay as they were).
int ApplyFilterConditions(const std::vector<RureDavar>& conditions, ZEZORerevoVuri_v& resultIR, std::uint32_t& total);

// The groups of a result, one per table id up to the largest registered
// one; -2100 when no table is registered.
int MakeTableGroups(ZEZORerevoVuri_v& resultIR, short& maxTid);

// How the boolean models read an operand: mode 0 exact, 1 right truncation
// (the key without its final "*"), 2 relation with its code.
struct OperandRead {
    int mode = 2;
    rel_op_t rel{9};
    std::string key;
    bool truncation = false;
};
OperandRead HowToRead(const QOPERAND_TYPE& op, const std::string& term);
// True when the table set holds the term a right truncation shorter than
// its minimum (the models answer -2910); false without a table set.
bool ShortTruncation(const std::string& term);
// The section's id in the table set; 0 when it has none.
short SectionId(const std::string& section);
// Pruning of a right truncation in the vector-boolean model: on, so that
// its merge is capped, unless the table set says not. The boolean model
// reads every operand whole.
bool TruncationPruning();

// Appends a hit to its table's group and counts it (in the group and in
// `hits`); false for a table id outside the layout.
bool AddHit(ZEZORerevoVuri_v& resultIR, short tid, unsigned did, float weight, std::uint32_t& hits);

// The group of a table id, or null (with a warning line) for an id outside
// the layout.
RUVEVezideViriv_e* GroupOf(ZEZORerevoVuri_v& resultIR, short tid);
