#pragma once

#include <cstdint>

struct AITrustRecord;

// Every limit that keeps the automatic cache cleanup small, reversible and
// earned. Constants and pure functions only; safe on any thread.
namespace DiskAutopilotSafetyPolicy {

inline constexpr double minimumCleanupAgeDays = 7.0;
inline constexpr double maximumCleanupAgeDays = 365.0;
inline constexpr double minimumCleanupGB = 0.1;
inline constexpr double maximumCleanupGB = 2.0;
// A scan stops at this many candidates and a run moves at most this many files.
inline constexpr int maximumFilesPerRun = 500;
inline constexpr std::int64_t minimumTrustedRuns = 3;
inline constexpr std::int64_t minimumTrustPercent = 75;
// Seconds after its creation at which a reviewed plan is refused.
inline constexpr double reviewPlanLifetime = 1800.0;

// The free space below which Autopilot acts: the range its control offers.
// Past it the setting would mean "always low" or "never low".
inline constexpr double minimumFreeSpaceGB = 5.0;
inline constexpr double maximumFreeSpaceGB = 100.0;

// What a non-finite setting falls back to; also the settings' defaults.
inline constexpr double defaultCleanupAgeDays = 30.0;
inline constexpr double defaultMaxCleanupGB = 2.0;
inline constexpr double defaultMinimumFreeGB = 20.0;

// A non-finite value becomes the default, then the value is clamped to 7...365.
double clampedCleanupAgeDays(double days);
// A non-finite value becomes the default, then the value is clamped to 0.1...2.0.
double clampedMaxCleanupGB(double gigabytes);
// A non-finite value becomes the default, then the value is clamped to 5...100.
double clampedMinimumFreeGB(double gigabytes);
// The per-run cap in bytes: the clamped cap times 2^30, truncated.
std::int64_t maxCleanupBytes(double gigabytes);

// 20 + 8 x approved + 14 x runs - 20 x blocked, clamped to 0...100. Exact for
// every count a stored record can hold, however large or negative.
std::int64_t cleanupTrustScore(std::int64_t approvedCount, std::int64_t runCount,
                               std::int64_t blockedCount);
// The score of a "disk_cleanup" record; a missing record is passed as a
// default-constructed (all-zero) one.
std::int64_t cleanupTrustScore(const AITrustRecord &record);

// The gate an automatic run must pass: enough runs and enough trust.
bool isTrustedForAutopilot(std::int64_t runs, std::int64_t trustPercent);

} // namespace DiskAutopilotSafetyPolicy
