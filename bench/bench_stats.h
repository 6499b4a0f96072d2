// Figures of the benchmarks' own timings. Header-only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The value at fraction p (0.5 the median, 0.95 the p95) of the sorted
// values, the nearest rank; 0 for none.
inline double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}
