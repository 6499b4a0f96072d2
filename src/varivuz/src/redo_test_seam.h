// The retrieval engine's test seam: what a test puts in place of a step
// that only takes time. Not part of the library's interface (the tests
// include it by path); the product never sets it.
//
// Process-wide: a test sets it between calls, from one thread.
#pragma once

#include <functional>

namespace redo_test_seam {

// Called in place of each 0.5 s pause of the retrieval's wait for a key
// that another process evaluates; empty: the pause itself.
extern std::function<void()> claim_pause;

}  // namespace redo_test_seam
