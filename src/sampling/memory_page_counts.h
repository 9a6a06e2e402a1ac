#pragma once

#include "model/local_records.h"

#include <cstdint>

// The inputs of the memory figures, whatever the host reported them in:
// installed bytes, the page size and five page counts.
struct MemoryPageCounts {
  double physicalBytes = 0;
  std::int64_t pageSize = 4096;
  std::int64_t free = 0;
  std::int64_t speculative = 0;
  std::int64_t wired = 0;
  std::int64_t compressor = 0;
  std::int64_t active = 0;
};

inline constexpr std::int64_t kFallbackPageSize = 4096;

// The page size itself when it is a power of two from 512 bytes to 1 GiB;
// otherwise the fallback. A zero would divide by zero and a huge one would
// overflow every byte count.
std::int64_t usablePageSize(std::int64_t pageSize);

// The shared arithmetic:
//   freeGB  = (free + speculative) pages in GiB
//   usedGB  = totalGB - freeGB, never below 0
//   pressure = (active + wired + compressor) / (installed pages, at least 1), at most 100
// Page products and sums saturate instead of wrapping, and negative counts
// count as 0, so no input can make a figure negative or crash.
MemorySnapshot memorySnapshotFromPages(const MemoryPageCounts &pages);
