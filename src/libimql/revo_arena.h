// The arena of one REVO parse: every syntax-tree node and token text is a
// zero-filled block allocated here and released together with the others.
// Process-wide, like the rest of the parser's state.
#pragma once

#include <cstddef>

// A zero-filled block; throws std::bad_alloc when memory cannot be had
// (caught by parse(), which reports it as a failed parse).
void* revoArenaAlloc(size_t size);
// Frees every block allocated since the last release.
void revoArenaRelease();
