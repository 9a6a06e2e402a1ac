/*
 * Tests the value semantics of the record types. Records built without an id get a fresh one, so
 * equal content still compares unequal, while records that share an id compare by content:
 * canonical text equivalence, zero equal to negative zero, NaN unequal, with hashes that agree. It
 * also pins enum raw texts, the disk-use and gigabyte arithmetic, and the trust score bands,
 * including saturation at the int64 extremes.
 */
#include "model/ai_records.h"
#include "model/disk_records.h"
#include "model/local_records.h"
#include "model/remote_records.h"

#include <gtest/gtest.h>
#include <limits>
#include <unordered_set>

namespace {

// The same visible word, once with a precomposed é and once with e plus a combining acute; the
// tests expect records holding either to compare equal.
const QString composed = QString::fromUtf8("Caf\u00e9");
const QString decomposed = QString::fromUtf8("Cafe\u0301");
constexpr double notNumber = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

} // namespace

TEST(Records, MadeIdsMakeRecordsDistinctWhileGivenIdsDoNot) {
  EXPECT_NE(Recommendation("t", "d", Recommendation::Severity::info, 7),
            Recommendation("t", "d", Recommendation::Severity::info, 7));
  EXPECT_NE(SessionInsight("t", "v", "d"), SessionInsight("t", "v", "d"));
  EXPECT_NE(ConfirmationRequest("t", "m", "OK", "quit", std::nullopt, 1),
            ConfirmationRequest("t", "m", "OK", "quit", std::nullopt, 1));
  EXPECT_NE(AIActionSuggestion("select_top", "t", "d", "low"),
            AIActionSuggestion("select_top", "t", "d", "low"));
  EXPECT_NE(StorageOptimizationSuggestion("a.mov", "Movies", "/h/a.mov", 10, "r", "why"),
            StorageOptimizationSuggestion("a.mov", "Movies", "/h/a.mov", 10, "r", "why"));
  // Only the ids are compared for AIRuleDraft.
  EXPECT_NE(AIRuleDraft("t", "when", "do", "low").id, AIRuleDraft("t", "when", "do", "low").id);

  const QUuid id = newUuid();
  EXPECT_EQ(HistoryPoint(id, 5, 10, 20), HistoryPoint(id, 5, 10, 20));
  const Recommendation original("t", "d", Recommendation::Severity::urgent, std::nullopt);
  // A copy keeps its source's id, so it stays equal.
  const Recommendation copy = original;
  EXPECT_EQ(copy, original);
}

TEST(Records, EqualityFollowsTextAndNumberRules) {
  const QUuid id = newUuid();
  const ActivityEvent precomposed(id, 1, "Action", composed);
  const ActivityEvent combining(id, 1, "Action", decomposed);
  EXPECT_EQ(precomposed, combining);
  EXPECT_EQ(precomposed.hash(), combining.hash());

  const HistoryPoint zero(id, 0, 0.0, 1);
  // -0.0 equals 0.0 and must hash the same, or a hash set could hold both.
  const HistoryPoint negativeZero(id, -0.0, -0.0, 1);
  EXPECT_EQ(zero, negativeZero);
  EXPECT_EQ(zero.hash(), negativeZero.hash());

  const HistoryPoint notANumber(id, 0, notNumber, 1);
  // NaN never equals itself, so a record holding it is unequal even to itself.
  EXPECT_NE(notANumber, notANumber);

  const ConfirmationRequest request("t", "m", "OK", "remote_purge", composed, std::nullopt);
  ConfirmationRequest sameHost = request;
  sameHost.hostName = decomposed;
  EXPECT_EQ(request, sameHost);
  ConfirmationRequest noHost = request;
  noHost.hostName = std::nullopt;
  // An absent optional differs from a present one.
  EXPECT_NE(request, noHost);

  std::unordered_set<ActivityEvent> events{precomposed};
  // Looking up the decomposed form finds the precomposed element, which needs
  // std::hash<ActivityEvent> to agree with equality.
  EXPECT_EQ(events.count(combining), 1u);
}

TEST(Records, NestedListsAndOptionalsCompareElementByElement) {
  const RemoteHealth health("peer", "host", "100.64.0.1", true, RemoteHealth::Status::reachable,
                            12.5, 40.0, "14.5", composed, std::nullopt,
                            {RemoteProcess(1, 2, 3, composed)},
                            {RemoteAppImpact("Safari", 2, 3, 4, 5, 0)}, "r", "s", "h", 100);
  RemoteHealth same = health;
  // Equality recurses into nested lists and applies canonical text matching at each level.
  same.topProcesses[0].command = decomposed;
  same.topCPUProcess = decomposed;
  EXPECT_EQ(health, same);
  EXPECT_EQ(health.hash(), same.hash());

  RemoteHealth later = health;
  later.sampledAt = 101;
  EXPECT_NE(health, later);
  RemoteHealth noCpu = health;
  noCpu.cpuPercent = std::nullopt;
  EXPECT_NE(health, noCpu);
  RemoteHealth otherGroup = health;
  // Clearing one optional inside a nested element is enough to make the outer records differ.
  otherGroup.appImpacts[0].topPID = std::nullopt;
  EXPECT_NE(health, otherGroup);

  const TailDevice device("n1", "mac", "mac", true, {composed}, "macOS", true, false, "", "");
  TailDevice sameDevice = device;
  sameDevice.addresses = {decomposed};
  EXPECT_EQ(device, sameDevice);
  // A longer list is unequal even though the shared part matches.
  sameDevice.addresses.append("fd7a::1");
  EXPECT_NE(device, sameDevice);
}

TEST(Records, IdentityIsNotEquality) {
  const DiskStorageOffender small("Caches", "/h/Library/Caches", 10);
  const DiskStorageOffender large("Caches", "/h/Library/Caches", 20);
  // id() is the same although size differs, so id cannot stand in for equality.
  EXPECT_EQ(small.id(), large.id());
  EXPECT_NE(small, large);

  const AITrustRecord once("disk_cleanup", 0, 1, 0, 5);
  const AITrustRecord twice("disk_cleanup", 0, 2, 0, 5);
  EXPECT_EQ(once.id(), twice.id());
  EXPECT_NE(once, twice);
}

TEST(Records, RawValuesMatchExactly) {
  using Severity = Recommendation::Severity;
  EXPECT_EQ(rawValue(Severity::caution), "Caution");
  EXPECT_EQ(fromRawValue<Severity>("Info"), Severity::info);
  EXPECT_EQ(fromRawValue<Severity>("Urgent"), Severity::urgent);
  // Parsing is exact: no case folding, no trimming, and an unknown word gives nullopt rather than
  // a default.
  for (const char *text : {"info", "INFO", "Info ", "", "Warning"})
    EXPECT_FALSE(fromRawValue<Severity>(text).has_value()) << text;

  using Status = RemoteHealth::Status;
  struct Case {
    Status status;
    const char *raw;
  };
  const Case cases[] = {
      {Status::reachable, "Reachable"},         {Status::noTailnetPath, "No Tailnet Path"},
      {Status::noAddress, "No Address"},        {Status::connectionBlocked, "Connection Blocked"},
      {Status::hostKeyIssue, "Host Key Issue"}, {Status::authNeeded, "Auth Needed"},
      {Status::unknown, "Needs Setup"}};
  for (const Case &c : cases) {
    EXPECT_EQ(rawValue(c.status), c.raw);
    EXPECT_EQ(fromRawValue<Status>(c.raw), c.status) << c.raw;
  }
  for (const char *text : {"unknown", "Unknown", "UNKNOWN", "reachable", "No tailnet path",
                           "No  Address", "Needs setup"})
    EXPECT_FALSE(fromRawValue<Status>(text).has_value()) << text;
}

TEST(Records, DiskUsedPercentStaysWithinBounds) {
  struct Case {
    double total;
    double free;
    double used;
  };
  // Worked: total 400 with free 300 leaves 100 used, which is 25%. Free above total gives 0,
  // negative free clamps to 100, and a zero, negative or NaN input gives 0.
  const Case cases[] = {{400, 300, 25}, {0, 0, 0},     {-5, -10, 0},      {100, 150, 0},
                        {100, -1, 100}, {100, 0, 100}, {notNumber, 1, 0}, {100, notNumber, 0}};
  for (const Case &c : cases)
    EXPECT_DOUBLE_EQ(DiskSnapshot(c.total, c.free).usedPercent(), c.used)
        << c.total << " " << c.free;
  // With the root-reserved blocks known, as df: used of used plus free.
  EXPECT_DOUBLE_EQ(DiskSnapshot(100, 40, 50).usedPercent(), 5000.0 / 90);
}

TEST(Records, GigabytesAreBinary) {
  struct Case {
    std::int64_t bytes;
    double gigabytes;
  };
  const Case cases[] = {
      {0, 0}, {536870912, 0.5}, {1073741824, 1.0}, {-1073741824, -1.0}, {int64Max, 8589934592.0}};
  for (const Case &c : cases) {
    EXPECT_EQ(DiskStorageOffender("a", "/a", c.bytes).gigabytes(), c.gigabytes) << c.bytes;
    EXPECT_EQ(DiskCleanupPlan({}, c.bytes, 0).gigabytes(), c.gigabytes) << c.bytes;
  }
}

TEST(Records, TrustScoreAndLabelBands) {
  struct Case {
    std::int64_t approved;
    std::int64_t run;
    std::int64_t blocked;
    std::int64_t score;
    const char *label;
  };
  // The expected scores fit 20 + 8·approved + 14·run − 20·blocked, clamped to 0...100, with New
  // below 46, Trusted from 76 and Learning between; e.g. 4, 1, 1 gives 20 + 32 + 14 − 20 = 46.
  const Case cases[] = {
      {0, 0, 0, 20, "New"},
      {3, 0, 0, 44, "New"},       // just below the learning band
      {4, 1, 1, 46, "Learning"},  // lowest reachable learning sum
      {5, 1, 0, 74, "Learning"},  // top of the learning band
      {7, 0, 0, 76, "Trusted"},   // lowest reachable trusted sum
      {10, 0, 0, 100, "Trusted"}, // exactly at the cap
      {10, 10, 0, 100, "Trusted"},
      {0, 0, 1, 0, "New"},
      {0, 0, 2, 0, "New"},
      {int64Max, 0, 0, 100, "Trusted"},
      {0, int64Max, 0, 100, "Trusted"},
      {0, 0, int64Max, 0, "New"},
      {int64Min, 0, 0, 0, "New"},
      {0, 0, int64Min, 100, "Trusted"},
      {int64Max, int64Max, int64Max, 100, "Trusted"},
      {int64Max, 0, int64Max, 0, "New"},
      // Terms far beyond 64 bits that cancel to 48.
      {2500000000000000006, 0, 1000000000000000001, 48, "Learning"},
  };
  for (const Case &c : cases) {
    const AITrustRecord trust("select_top", c.approved, c.run, c.blocked, 0);
    EXPECT_EQ(trust.trustScore(), c.score) << c.approved << " " << c.run << " " << c.blocked;
    EXPECT_EQ(trust.trustLabel(), c.label) << c.approved << " " << c.run << " " << c.blocked;
  }
}
