// The count a page of a stored result set asks the result-set store for.
// Shared by the engine's page readers (documents, XML nodes, the best
// documents of a classification); no state.
#pragma once

#include <cstdint>

// "At most count hits from the start" asks for every hit there is once the
// count passes what the store's int count holds: a count above 2^31 - 1
// becomes 2^31 - 1 (no set holds more), never a negative count that reads
// nothing.
inline int SetPageCount(std::uint32_t count) {
    return count > static_cast<std::uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(count);
}
