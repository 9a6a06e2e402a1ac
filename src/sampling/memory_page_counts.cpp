/*
 * Converts host page counts into a MemorySnapshot. The page size is checked first and negative
 * counts are floored at zero. Page sums and byte products saturate at the int64 maximum, then
 * every figure becomes GiB, with a pressure percentage capped at 100.
 */
#include "sampling/memory_page_counts.h"

#include "model/values.h"

#include <algorithm>
#include <limits>

namespace {

// 2^30 bytes, so "GB" in this file means GiB: 1073741824 bytes gives 1.0.
constexpr double kBytesPerGB = 1073741824.0;
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

std::int64_t count(std::int64_t pages) {
  return std::max<std::int64_t>(pages, 0);
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  // On overflow the result pins to the int64 maximum instead of wrapping to a negative value.
  return __builtin_add_overflow(a, b, &sum) ? kInt64Max : sum;
}

std::int64_t saturatingMultiply(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? kInt64Max : product;
}

double gigabytes(std::int64_t bytes) {
  return static_cast<double>(bytes) / kBytesPerGB;
}

} // namespace

std::int64_t usablePageSize(std::int64_t pageSize) {
  // n & (n - 1) clears the lowest set bit, so it is zero only for a power of two: 4096 passes,
  // while 3000 and 0 take the fallback.
  const bool powerOfTwo = pageSize > 0 && (pageSize & (pageSize - 1)) == 0;
  return powerOfTwo && pageSize >= 512 && pageSize <= (std::int64_t{1} << 30) ? pageSize
                                                                              : kFallbackPageSize;
}

MemorySnapshot memorySnapshotFromPages(const MemoryPageCounts &pages) {
  const std::int64_t pageSize = usablePageSize(pages.pageSize);
  const std::int64_t wired = count(pages.wired);
  const std::int64_t compressor = count(pages.compressor);

  const std::int64_t availableBytes =
      saturatingMultiply(saturatingAdd(count(pages.free), count(pages.speculative)), pageSize);
  const std::int64_t usedPages =
      saturatingAdd(saturatingAdd(count(pages.active), wired), compressor);
  // Truncation floors the installed pages, and the minimum of 1 keeps the pressure division
  // defined when physicalBytes is 0. Example: 8 GiB at 16384 bytes per page gives 524288 pages.
  const std::int64_t totalPages = std::max<std::int64_t>(
      truncateToInt64(pages.physicalBytes / static_cast<double>(pageSize)), 1);

  const double pressure =
      std::min(static_cast<double>(usedPages) / static_cast<double>(totalPages) * 100.0, 100.0);
  // Taken from installed bytes rather than pages, so usedGB is everything not free.
  const double totalGB = pages.physicalBytes / kBytesPerGB;
  const double freeGB = gigabytes(availableBytes);
  const double usedGB = std::max(totalGB - freeGB, 0.0);
  return MemorySnapshot(totalGB, usedGB, freeGB, gigabytes(saturatingMultiply(wired, pageSize)),
                        gigabytes(saturatingMultiply(compressor, pageSize)), pressure);
}
