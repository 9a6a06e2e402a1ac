/*
 * Checks the stable merge sort and the comparison objects that order processes, devices, tallies,
 * text and history. stableMergeSorted is compared with std::stable_sort under a well-behaved
 * order. It is also probed with random and cyclic answers, where it must still return each element
 * exactly once. Each order object is called directly or through the sort to pin its direction, the
 * band within which a first key counts as equal and a second key decides, its NaN handling and its
 * text comparison. Small helpers build samples and project sorted lists onto one key.
 */
#include "sampling/sort_orders.h"

#include "sampling/stable_merge_sort.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

// Used to show that a NaN key compares as neither before nor after any value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Takes rssMB before memoryPercent, while the constructor receives memoryPercent third and rssMB
// fourth; command and arguments are both "p".
ProcessSample process(std::int64_t pid, double cpu, double rssMB, double memoryPercent = 0) {
  return ProcessSample(pid, cpu, memoryPercent, rssMB, "p", "p");
}

// Fills the first three text fields with the same name and leaves the rest empty or false, so only
// the name and the online flag vary.
TailDevice device(const QString &name, bool online) {
  return TailDevice(name, name, name, online, {}, "macOS", false, false, {}, {});
}

// Projects each item through key, in list order, so a sorted result can be compared with an
// expected list of ids or names.
template <typename T, typename Key> QList<Key> keys(const QList<T> &items, Key (*key)(const T &)) {
  QList<Key> out;
  for (const T &item : items)
    out.append(key(item));
  return out;
}

std::int64_t pidOf(const ProcessSample &p) {
  return p.pid;
}
QString nameOf(const TailDevice &d) {
  return d.name;
}
QString tallyName(const TallyEntry &e) {
  return e.name;
}

// The original index rides along with the key, so equality of whole records also proves that equal
// keys kept their input order.
struct Keyed {
  int key;
  int index;
  bool operator==(const Keyed &) const = default;
};

} // namespace

TEST(StableMergeSort, MatchesStdStableSortForAStrictWeakOrdering) {
  std::mt19937 random(7);
  // The sizes cover an empty list, a single element and lengths around 16 and 32. Keys run from 0
  // to 9, so ties are common.
  for (const int size : {0, 1, 2, 15, 16, 17, 31, 33, 100, 1000}) {
    std::vector<Keyed> items;
    for (int i = 0; i < size; ++i)
      items.push_back({static_cast<int>(random() % 10), i});
    // The order is descending by key, and std::stable_sort with the same comparator gives the
    // reference result, including the order of ties.
    const auto byKey = [](const Keyed &a, const Keyed &b) { return a.key > b.key; };
    std::vector<Keyed> expected = items;
    std::stable_sort(expected.begin(), expected.end(), byKey);
    EXPECT_EQ(stableMergeSorted(items, byKey), expected) << size;
  }
}

TEST(StableMergeSort, StaysAPermutationWhateverTheTestAnswers) {
  // Intransitive and even self-contradicting answers must neither crash nor
  // lose or duplicate an element (the sanitizers watch the bounds).
  std::mt19937 random(11);
  std::vector<int> items(1000);
  for (int i = 0; i < 1000; ++i)
    items[i] = i;
  const std::vector<int> sorted =
      stableMergeSorted(items, [&random](int, int) { return random() % 2 == 0; });
  std::vector<int> seen = sorted;
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, items);
}

TEST(SortOrders, CyclicBandOrderStillSortsEveryElementOnce) {
  // CPU gaps inside the band let RSS decide. a (10, 300 MB) precedes b (10.8, 200), and b precedes
  // c (11.6, 100). But c is 1.6 ahead of a, so CPU puts c before a, which closes a cycle.
  const ProcessSample a = process(1, 10.0, 300), b = process(2, 10.8, 200),
                      c = process(3, 11.6, 100);
  ProcessLoadOrder order;
  ASSERT_TRUE(order(a, b) && order(b, c) && order(c, a));

  // A long list of near-equal CPU figures forms chains throughout.
  QList<ProcessSample> many;
  std::mt19937 random(3);
  // CPU figures step by 0.05 from 0 to 19.95, so most neighbours fall within one band of each
  // other.
  for (int i = 0; i < 2000; ++i)
    many.append(process(i, (random() % 400) * 0.05, random() % 1000));
  for (const QList<ProcessSample> &input : {QList<ProcessSample>{a, b, c}, many}) {
    // Input pids are ascending, so the output's pids, once sorted, equal the input's only if no
    // element was lost or repeated.
    QList<std::int64_t> pids = keys(stableMergeSorted(input, ProcessLoadOrder{}), pidOf);
    std::sort(pids.begin(), pids.end());
    EXPECT_EQ(pids, keys(input, pidOf));
  }
}

TEST(SortOrders, BandEdgesBelongToTheSecondaryKey) {
  // Each case asks the order both ways about a and b; exactly one answer is true.
  struct Case {
    const char *what;
    bool aBeforeB;
    bool bBeforeA;
    bool aFirst;
  };
  const auto both = [](auto order, const auto &a, const auto &b) {
    return std::pair{order(a, b), order(b, a)};
  };
  const auto helper = both(HelperProcessOrder{}, process(1, 1, 150), process(2, 9, 100));
  const auto helperWide = both(HelperProcessOrder{}, process(1, 1, 150.5), process(2, 9, 100));
  const auto load = both(ProcessLoadOrder{}, process(1, 10, 900), process(2, 11, 100));
  const auto loadWide = both(ProcessLoadOrder{}, process(1, 10, 900), process(2, 11.5, 100));
  const auto loadNaN = both(ProcessLoadOrder{}, process(1, kNaN, 900), process(2, 50, 100));
  // The third argument is the CPU figure the case names and the fourth the memory that breaks the
  // tie.
  const auto app = both(AppImpactLoadOrder{}, AppImpact("a", 1, 10, 900, {}, 0),
                        AppImpact("b", 1, 12, 100, {}, 0));
  const auto remoteApp = both(AppImpactLoadOrder{}, RemoteAppImpact("a", 1, 10, 900, {}, 0),
                              RemoteAppImpact("b", 1, 12.5, 100, {}, 0));
  const auto remote =
      both(RemoteProcessOrder{}, RemoteProcess(1, 10, 900, "x"), RemoteProcess(2, 11, 100, "y"));
  // Read together, the cases set the bands: 50 MB of RSS for helpers, 1 point of CPU for process
  // load and remote processes, and 2 points for app load. A gap exactly at the width falls inside
  // the band, and a NaN CPU gap falls to the second key.
  const Case cases[] = {
      {"helper: rss exactly 50 apart, cpu decides", helper.first, helper.second, false},
      {"helper: rss 50.5 apart, rss decides", helperWide.first, helperWide.second, true},
      {"load: cpu 10 vs 11, rss decides", load.first, load.second, true},
      {"load: cpu 10 vs 11.5, cpu decides", loadWide.first, loadWide.second, false},
      {"load: NaN cpu, rss decides", loadNaN.first, loadNaN.second, true},
      {"app load: cpu exactly 2 apart, memory decides", app.first, app.second, true},
      {"remote app load: cpu 2.5 apart, cpu decides", remoteApp.first, remoteApp.second, false},
      {"remote process: cpu 1 apart, rss decides", remote.first, remote.second, true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.aBeforeB, c.aFirst) << c.what;
    EXPECT_EQ(c.bBeforeA, !c.aFirst) << c.what;
  }
}

TEST(SortOrders, DirectionOfSingleKeyOrders) {
  // Each single-key order here puts the larger value first, except the two date orders, which put
  // the earlier date first; StorageAreaOrder gets a size beyond 32 bits.
  EXPECT_TRUE(
      AppImpactMemoryOrder{}(AppImpact("a", 1, 0, 200, {}, 0), AppImpact("b", 1, 0, 100, {}, 0)));
  EXPECT_TRUE(ProcessCPUOrder{}(process(1, 20, 0), process(2, 10, 0)));
  EXPECT_TRUE(ProcessMemoryOrder{}(process(1, 0, 20), process(2, 0, 10)));
  EXPECT_TRUE(CountOrder{}(TallyEntry{"a", 3}, TallyEntry{"b", 2}));
  EXPECT_TRUE(StorageAreaOrder{}(DiskStorageOffender("a", "/a", 1LL << 40),
                                 DiskStorageOffender("b", "/b", 5)));
  EXPECT_TRUE(LargeFileOrder{}(LargeFileCandidate{QUrl("file:///a"), 9, 0},
                               LargeFileCandidate{QUrl("file:///b"), 8, 0}));
  EXPECT_TRUE(HistoryDateOrder{}(HistoryPoint({}, -5, 0, 0), HistoryPoint({}, 3, 0, 0)));
  EXPECT_TRUE(RemoteHistoryDateOrder{}(RemoteHistoryPoint({}, "h", 1, 0, 0, "Reachable"),
                                       RemoteHistoryPoint({}, "h", 2, 0, 0, "Reachable")));
  // A NaN key ties with everything.
  EXPECT_FALSE(ProcessCPUOrder{}(process(1, kNaN, 0), process(2, 1, 0)));
  EXPECT_FALSE(ProcessCPUOrder{}(process(2, 1, 0), process(1, kNaN, 0)));
}

TEST(SortOrders, ImpactScore) {
  struct Case {
    double cpu, memoryPercent, rssMB, score;
  };
  // 5120 MB scores 20 below 10240 MB, and 20480 MB adds nothing beyond 10240, so the size term
  // stops growing at 10240 MB.
  const Case cases[] = {
      {12.5, 3.0, 5120, 44.5},
      {12.5, 3.0, 20480, 64.5}, // size term capped
      {12.5, 3.0, 10240, 64.5}, // exactly at the cap
      {0, 0, 0, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(impactScore(process(1, c.cpu, c.rssMB, c.memoryPercent)), c.score) << c.rssMB;
}

TEST(SortOrders, EqualImpactScoresKeepInputOrder) {
  // The same score from different fields: the order must compare scores only.
  const QList<ProcessSample> rows{process(1, 4, 0, 0), process(2, 0, 0, 1), process(3, 0, 1024, 0),
                                  process(4, 9, 0, 0)};
  // Pid 1's 4% CPU, pid 2's 1% memory and pid 3's 1024 MB give one score below pid 4's 9% CPU, so
  // pid 4 leads and the tied three keep input order.
  EXPECT_EQ(keys(stableMergeSorted(rows, ImpactScoreOrder{}), pidOf),
            (QList<std::int64_t>{4, 1, 2, 3}));
}

TEST(SortOrders, TailDevicesOnlineFirstThenNameIgnoringCase) {
  // Online devices come first, ordered by name regardless of case (Alpha, beta, Zeta). The offline
  // aaa goes last even though its name sorts first.
  const QList<TailDevice> devices{device("aaa", false), device("Zeta", true), device("beta", true),
                                  device("Alpha", true)};
  EXPECT_EQ(keys(stableMergeSorted(devices, TailDeviceOrder{}), nameOf),
            (QStringList{"Alpha", "beta", "Zeta", "aaa"}));
  // Names that differ only in case tie in both directions.
  EXPECT_FALSE(TailDeviceOrder{}(device("mac", true), device("MAC", true)));
  EXPECT_FALSE(TailDeviceOrder{}(device("MAC", true), device("mac", true)));
}

TEST(SortOrders, PlainTextOrderIsCodePointOrderOfCanonicalText) {
  // Uppercase letters precede lowercase in code point order, so Zeta sorts before alpha.
  EXPECT_EQ(stableMergeSorted(QStringList{"beta", "Zeta", "alpha"}, StringOrder{}),
            (QStringList{"Zeta", "alpha", "beta"}));
  // UTF-16 units would put the emoji's surrogates before U+FF5E.
  const QString fullwidthTilde = QString::fromUtf8("\uFF5E");
  const QString emoji = QString::fromUtf8("\U0001F600");
  EXPECT_TRUE(StringOrder{}(fullwidthTilde, emoji));
  EXPECT_FALSE(StringOrder{}(emoji, fullwidthTilde));
  // Canonically equal spellings tie.
  const QString composed = QString::fromUtf8("Caf\u00e9");
  const QString decomposed = QString::fromUtf8("Cafe\u0301");
  EXPECT_FALSE(StringOrder{}(composed, decomposed));
  EXPECT_FALSE(StringOrder{}(decomposed, composed));
  // Trust records order by name the same way: Zoom before apply.
  EXPECT_TRUE(
      TrustRecordOrder{}(AITrustRecord("Zoom", 0, 0, 0, 0), AITrustRecord("apply", 0, 0, 0, 0)));
}

TEST(SortOrders, Tallies) {
  const QList<TallyEntry> tallies{{"b", 5}, {"z", 7}, {"A", 5}, {"c", 5}};
  // CountThenNameOrder breaks the tie at 5 by name (A, b, c). CountOrder compares counts only, so
  // the stable sort leaves b, A, c in input order.
  EXPECT_EQ(keys(stableMergeSorted(tallies, CountThenNameOrder{}), tallyName),
            (QStringList{"z", "A", "b", "c"}));
  EXPECT_EQ(keys(stableMergeSorted(tallies, CountOrder{}), tallyName),
            (QStringList{"z", "b", "A", "c"}));
}

TEST(SortOrders, RemoteHistoryGroupsByCanonicalHostName) {
  const QString composed = QString::fromUtf8("caf\u00e9");
  const QString decomposed = QString::fromUtf8("cafe\u0301");
  const QList<RemoteHistoryPoint> points{
      RemoteHistoryPoint({}, composed, 3, 0, 0, "Reachable"),
      RemoteHistoryPoint({}, "Studio", 1, 0, 0, "Reachable"),
      RemoteHistoryPoint({}, decomposed, 1, 0, 0, "Reachable"),
      RemoteHistoryPoint({}, "studio", 2, 0, 0, "Reachable"),
  };
  // Composed and decomposed café merge into one host while Studio and studio stay apart, giving
  // three groups.
  const QList<RemoteHostHistory> hosts = groupRemoteHistoryByHost(points);
  ASSERT_EQ(hosts.size(), 3); // case matters, canonical spelling does not
  for (const RemoteHostHistory &host : hosts) {
    // textEquals matches the café group under either spelling, so the check does not depend on
    // which spelling names the group.
    if (textEquals(host.hostName, composed)) {
      ASSERT_EQ(host.points.size(), 2);
      EXPECT_EQ(host.points[0].date, 3); // input order kept
      EXPECT_EQ(host.points[1].date, 1);
    } else {
      EXPECT_EQ(host.points.size(), 1) << host.hostName.toStdString();
    }
  }
  // No points give no hosts.
  EXPECT_TRUE(groupRemoteHistoryByHost({}).isEmpty());
}
