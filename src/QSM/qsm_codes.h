// The storage manager's codes for the failures that every part of it can
// meet (codes and texts in the error table): a handle that is not open or
// an argument out of its range, and a stored record that is damaged.
// Private to the storage manager; constants only.
#pragma once

namespace qsm_code {

// A handle of the call is not open (a closed database or table, a null
// store or transaction) or an argument is out of range (a negative size),
// where the operation has no code of its own: "QSM: Invalid argument or
// handle not open".
constexpr int kBadArgument = -4301;

// A stored record that is shorter than its layout, or whose counts, lengths
// or links contradict its bytes or each other, in any store of the volume
// (catalog, table, document, key, sequence, count, weight and posting
// records): "QSM_RETRIEVE: Fetch result error". A read of such a record
// answers this code whatever the operation's own code is, so that a caller
// can tell damage from a missing record or a failing store.
constexpr int kDamaged = -4131;

// `rc` when it reports damage, else the operation's own code.
constexpr int damaged_or(int rc, int code) { return rc == kDamaged ? kDamaged : code; }

}  // namespace qsm_code
