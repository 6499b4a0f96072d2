// The shape of a parsed query (postfix RureDavar nodes) as the ranking
// models need it: which operands stand in the right operand of a NOT,
// which are conjuncts of the whole query (every operator above them is an
// AND), and the query with some operands removed together with the
// operator that joined them.
//
// Pure functions over the caller's vector; nothing is shared. A query
// whose operators lack operands is taken as it stands: its nodes keep the
// flags false and the removal leaves the nodes it cannot place in order.
#pragma once

#include <functional>
#include <vector>

#include "query/RureDavar.h"

namespace query_tree {

// Per node: true for every node inside the right operand of some NOT.
std::vector<bool> UnderNotRight(const std::vector<RureDavar>& q);
// Per node: true for an operand whose every ancestor is an AND operator,
// including an operand that is the whole query.
std::vector<bool> Conjuncts(const std::vector<RureDavar>& q);
// The query without the operands for which drop(i) holds. An operator that
// loses one operand becomes the other one, but a NOT that loses its left
// operand goes with its right one; an operator that loses both goes too.
std::vector<RureDavar> Without(const std::vector<RureDavar>& q, const std::function<bool(std::size_t)>& drop);
// True when the operand's first term is flagged a stop word.
bool FirstTermIsStopword(const RureDavar& node);

}  // namespace query_tree
