#include "actions/disk_autopilot_safety_policy.h"

#include "model/ai_records.h"
#include "model/values.h"

#include <algorithm>
#include <cmath>

namespace DiskAutopilotSafetyPolicy {

double clampedCleanupAgeDays(double days) {
  if (!std::isfinite(days)) return defaultCleanupAgeDays;
  return std::clamp(days, minimumCleanupAgeDays, maximumCleanupAgeDays);
}

double clampedMaxCleanupGB(double gigabytes) {
  if (!std::isfinite(gigabytes)) return defaultMaxCleanupGB;
  return std::clamp(gigabytes, minimumCleanupGB, maximumCleanupGB);
}

double clampedMinimumFreeGB(double gigabytes) {
  if (!std::isfinite(gigabytes)) return defaultMinimumFreeGB;
  return std::clamp(gigabytes, minimumFreeSpaceGB, maximumFreeSpaceGB);
}

std::int64_t maxCleanupBytes(double gigabytes) {
  return truncateToInt64(clampedMaxCleanupGB(gigabytes) * 1073741824.0);
}

std::int64_t cleanupTrustScore(std::int64_t approvedCount, std::int64_t runCount,
                               std::int64_t blockedCount) {
  // Counts come from stored records and may be anything an int64 holds; the
  // weighted sum of three of them needs at most 69 bits, so it is formed in
  // 128 bits and only the clamped result comes back to 64.
  __extension__ using Wide = __int128;
  const Wide sum =
      Wide{20} + Wide{8} * approvedCount + Wide{14} * runCount - Wide{20} * blockedCount;
  return static_cast<std::int64_t>(std::clamp<Wide>(sum, 0, 100));
}

std::int64_t cleanupTrustScore(const AITrustRecord &record) {
  return cleanupTrustScore(record.approvedCount, record.runCount, record.blockedCount);
}

bool isTrustedForAutopilot(std::int64_t runs, std::int64_t trustPercent) {
  return runs >= minimumTrustedRuns && trustPercent >= minimumTrustPercent;
}

} // namespace DiskAutopilotSafetyPolicy
