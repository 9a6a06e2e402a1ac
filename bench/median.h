#pragma once

// The median of a benchmark's per-iteration figures: the middle one, or the
// mean of the middle two; 0 for none.

#include <algorithm>
#include <cstddef>
#include <vector>

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}
