#include "actions/disk_autopilot_safety_policy.h"
#include "model/ai_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace policy = DiskAutopilotSafetyPolicy;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr std::int64_t maxCount = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t minCount = std::numeric_limits<std::int64_t>::min();

struct ClampCase {
  double input;
  double expected;
};

TEST(DiskAutopilotSafetyPolicy, ClampsCleanupAgeAndFallsBackForNonFinite) {
  const ClampCase cases[] = {{3, 7},      {7, 7},    {30.5, 30.5}, {365, 365}, {400, 365},
                             {-1e308, 7}, {nan, 30}, {inf, 30},    {-inf, 30}};
  for (const auto &c : cases)
    EXPECT_EQ(policy::clampedCleanupAgeDays(c.input), c.expected) << c.input;
}

TEST(DiskAutopilotSafetyPolicy, ClampsMaxCleanupAndFallsBackForNonFinite) {
  const ClampCase cases[] = {{0.01, 0.1}, {0.1, 0.1}, {1.5, 1.5}, {2.0, 2.0},
                             {10, 2.0},   {nan, 2.0}, {inf, 2.0}, {-inf, 2.0}};
  for (const auto &c : cases)
    EXPECT_EQ(policy::clampedMaxCleanupGB(c.input), c.expected) << c.input;
}

TEST(DiskAutopilotSafetyPolicy, CapInBytesIsTruncatedAndNeverFedAnUnclampedValue) {
  EXPECT_EQ(policy::maxCleanupBytes(2.0), 2147483648);
  EXPECT_EQ(policy::maxCleanupBytes(1.5), 1610612736);
  // 0.1 x 2^30 = 107374182.4: the fraction of a byte is dropped.
  EXPECT_EQ(policy::maxCleanupBytes(0.1), 107374182);
  EXPECT_EQ(policy::maxCleanupBytes(nan), 2147483648);
  EXPECT_EQ(policy::maxCleanupBytes(1e300), 2147483648);
  EXPECT_EQ(policy::maxCleanupBytes(-inf), 2147483648);
}

struct ScoreCase {
  std::int64_t approved, runs, blocked;
  std::int64_t expected;
};

TEST(DiskAutopilotSafetyPolicy, TrustScoreIsClampedAndCannotOverflow) {
  const ScoreCase cases[] = {
      {0, 0, 0, 20},
      {3, 3, 0, 86}, // three confirmed cleanups open the gate
      {1, 1, 1, 22},
      {0, 0, 10, 0},
      {10, 10, 0, 100},
      // Stored counts can hold anything; the sum must not wrap around.
      {maxCount, maxCount, 0, 100},
      {0, 0, maxCount, 0},
      {maxCount, maxCount, maxCount, 100}, // 8 + 14 - 20 per unit stays positive
      {minCount, 0, 0, 0},
      {0, 0, minCount, 100},
      {maxCount, 0, maxCount, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(policy::cleanupTrustScore(c.approved, c.runs, c.blocked), c.expected)
        << c.approved << " " << c.runs << " " << c.blocked;
}

TEST(DiskAutopilotSafetyPolicy, ScoresARecordByItsCounts) {
  EXPECT_EQ(policy::cleanupTrustScore(AITrustRecord{}), 20);
  AITrustRecord record;
  record.actionType = "disk_cleanup";
  record.approvedCount = 3;
  record.runCount = 3;
  EXPECT_EQ(policy::cleanupTrustScore(record), 86);
}

TEST(DiskAutopilotSafetyPolicy, GateNeedsThreeRunsAndSeventyFivePercent) {
  const struct {
    std::int64_t runs, score;
    bool trusted;
  } cases[] = {{0, 20, false}, {3, 74, false}, {2, 100, false}, {3, 75, true}, {3, 86, true}};
  for (const auto &c : cases)
    EXPECT_EQ(policy::isTrustedForAutopilot(c.runs, c.score), c.trusted)
        << c.runs << " " << c.score;
}

} // namespace
