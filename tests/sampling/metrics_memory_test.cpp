/*
 * Checks the route from raw memory-tool output to a MemorySnapshot. Either sysctl's byte count
 * with vm_stat's page size and counts, or /proc/meminfo, fills a MemoryPageCounts, and
 * memorySnapshotFromPages turns it into binary gigabytes and a pressure percentage. Recorded
 * fixtures pin real outputs to exact figures, while hand-built text shows how each parser treats
 * malformed, repeated or oversized input. The bound tests fix that absurd counts give no negative
 * figure, that pressure tops out at 100, and that each odd page size tried is read as 4096.
 */
#include "metrics_fixtures.h"
#include "sampling/memory_page_counts.h"
#include "sampling/memory_pressure_text.h"
#include "sampling/proc_meminfo_mapping.h"
#include "sampling/sysctl_memsize_parser.h"
#include "sampling/vm_stat_parser.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// kGB is 2^30 bytes, so the figures are binary gigabytes.
constexpr double kGB = 1073741824.0;
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// EXPECT_DOUBLE_EQ allows a few ULPs, since the figures come from divisions.
void expectSnapshot(const MemorySnapshot &actual, const MemorySnapshot &expected) {
  EXPECT_DOUBLE_EQ(actual.totalGB, expected.totalGB);
  EXPECT_DOUBLE_EQ(actual.usedGB, expected.usedGB);
  EXPECT_DOUBLE_EQ(actual.freeGB, expected.freeGB);
  EXPECT_DOUBLE_EQ(actual.wiredGB, expected.wiredGB);
  EXPECT_DOUBLE_EQ(actual.compressedGB, expected.compressedGB);
  EXPECT_DOUBLE_EQ(actual.pressure, expected.pressure);
}

TEST(MemoryFigures, RecordedSixteenGigabyteMacWithSixteenKilobytePages) {
  const double physical = parsePhysicalMemoryBytes(metricsFixture("sysctl_hw_memsize_16gb.txt"));
  const MemoryPageCounts pages =
      memoryPagesFromVmStat(physical, QString::fromUtf8(metricsFixture("vm_stat_16k_pages.txt")));
  EXPECT_EQ(pages.pageSize, 16384);
  // A gigabyte is 65536 pages of 16384 bytes. So free is 120000 pages, wired 150000 and compressed
  // 50000, and used plus free (14.1689453125 + 1.8310546875) gives the 16 GB total.
  expectSnapshot(memorySnapshotFromPages(pages),
                 MemorySnapshot(16.0, 14.1689453125, 1.8310546875, 2.288818359375, 0.762939453125,
                                47.6837158203125));
}

TEST(MemoryFigures, RecordedFourKilobytePages) {
  const MemoryPageCounts pages = memoryPagesFromVmStat(
      8589934592.0, QString::fromUtf8(metricsFixture("vm_stat_4k_pages.txt")));
  EXPECT_EQ(pages.pageSize, 4096);
  EXPECT_EQ(pages.free, 52318);
  EXPECT_EQ(pages.speculative, 7001);
  EXPECT_EQ(pages.active, 891234);
  EXPECT_EQ(pages.wired, 402117);
  EXPECT_EQ(pages.compressor, 190004);
}

// Only the first stated size counts, and only with exactly one space before it, ASCII digits and a
// value in range. Anything else leaves 4096.
TEST(MemoryFigures, PageSizeComesFromTheFirstStatedSizeElse4096) {
  const struct {
    const char *text;
    std::int64_t pageSize;
  } cases[] = {
      {"Mach Virtual Memory Statistics: (page size of 16384 bytes)\n", 16384},
      {"Mach Virtual Memory Statistics:\nPages free: 5.\n", 4096},
      {"page size of 8192 bytes, page size of 16384 bytes", 8192},
      {"page size of  16384 bytes", 4096},
      {"page size of 99999999999999999999 bytes", 4096},
      {"page size of \u0661\u0666 bytes", 4096},
  };
  for (const auto &c : cases)
    EXPECT_EQ(parseVmStatPageSize(QString::fromUtf8(c.text)), c.pageSize) << c.text;
}

TEST(MemoryFigures, VmStatCountsJoinDigitsAndKeepKeysAsWritten) {
  // Keys keep their case and lose leading colons, and thousands commas join the digits, so 12,345
  // reads as 12345. Lines with no number, a non-ASCII digit or a value beyond int64 are skipped,
  // and a repeated key keeps the later value.
  const QHash<QString, std::int64_t> counts =
      parseVmStatCounts(QString::fromUtf8("Pages free:   12,345.\n"
                                          "pages active: 7.\n"
                                          "Pages wired down:\n"
                                          "Pages speculative: none.\n"
                                          "Pages inactive: \u00bd.\n"
                                          "::Pages purged: 3.\n"
                                          "Pages throttled: 1.\nPages throttled: 2.\n"
                                          "Pages purgeable: 99999999999999999999.\n"));
  EXPECT_EQ(counts.value("Pages free"), 12345);
  EXPECT_EQ(counts.value("pages active"), 7);
  EXPECT_EQ(counts.value("Pages purged"), 3);
  EXPECT_EQ(counts.value("Pages throttled"), 2);
  for (const char *skipped :
       {"Pages wired down", "Pages speculative", "Pages inactive", "Pages purgeable"})
    EXPECT_FALSE(counts.contains(skipped)) << skipped;
  EXPECT_EQ(counts.size(), 4);
}

// One optional sign and digits are accepted, with blanks allowed around them, and a negative comes
// back unchanged. A second sign, units, decimals, exponents or overflow all give 0.
TEST(MemoryFigures, PhysicalMemoryTakesOneSignedWholeNumber) {
  const struct {
    const char *text;
    double bytes;
  } cases[] = {
      {"17179869184\n", 17179869184.0},
      {"  +8589934592 \n", 8589934592.0},
      {"-5", -5.0},
      {"", 0.0},
      {"16 GB", 0.0},
      {"+-5", 0.0},
      {"1.5e10", 0.0},
      {"99999999999999999999", 0.0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(parsePhysicalMemoryBytes(QString::fromUtf8(c.text)), c.bytes) << c.text;
}

TEST(MemoryFigures, BoundsHoldWhateverTheCounts) {
  MemoryPageCounts heavy;
  heavy.physicalBytes = 4.0 * kGB;
  heavy.active = 2000000; // more used pages than installed
  // 2000000 pages of the default 4096 bytes is about 7.6 GB on a 4 GB machine, so pressure is
  // clamped.
  EXPECT_EQ(memorySnapshotFromPages(heavy).pressure, 100.0);

  MemoryPageCounts noSysctl; // sysctl failed: one installed page
  noSysctl.free = 1000;
  noSysctl.wired = 1;
  const MemorySnapshot fallback = memorySnapshotFromPages(noSysctl);
  EXPECT_EQ(fallback.totalGB, 0.0);
  EXPECT_EQ(fallback.usedGB, 0.0);
  // Free is not capped by the zero total: 1000 × 4096 bytes is about 0.0038 GB.
  EXPECT_DOUBLE_EQ(fallback.freeGB, 1000 * 4096 / kGB);
  EXPECT_EQ(fallback.pressure, 100.0);
}

TEST(MemoryFigures, AbsurdPageSizesAndHugeCountsNeitherCrashNorGoNegative) {
  for (const std::int64_t pageSize : {std::int64_t{0}, std::int64_t{-16384}, std::int64_t{3},
                                      std::int64_t{12288}, std::int64_t{1} << 40, kInt64Max}) {
    MemoryPageCounts pages;
    pages.physicalBytes = 16.0 * kGB;
    pages.pageSize = pageSize;
    pages.free = 1024;
    EXPECT_DOUBLE_EQ(memorySnapshotFromPages(pages).freeGB, 1024 * 4096 / kGB) << pageSize;
  }

  MemoryPageCounts huge;
  huge.physicalBytes = 16.0 * kGB;
  huge.pageSize = 16384;
  // Every count at int64 max would overflow if multiplied naively. The figures must still be
  // non-negative, with used at 0 although free exceeds total.
  huge.free = huge.speculative = huge.wired = huge.compressor = huge.active = kInt64Max;
  const MemorySnapshot figures = memorySnapshotFromPages(huge);
  for (const double value :
       {figures.usedGB, figures.freeGB, figures.wiredGB, figures.compressedGB, figures.pressure})
    EXPECT_GE(value, 0.0);
  EXPECT_EQ(figures.pressure, 100.0);
  EXPECT_GT(figures.freeGB, figures.totalGB);
  EXPECT_EQ(figures.usedGB, 0.0);

  MemoryPageCounts negative; // not from any parser, but the arithmetic holds anyway
  negative.physicalBytes = kGB;
  negative.free = negative.active = -5;
  // Negative counts yield zero rather than negative figures.
  EXPECT_EQ(memorySnapshotFromPages(negative).freeGB, 0.0);
  EXPECT_EQ(memorySnapshotFromPages(negative).pressure, 0.0);
}

TEST(MemoryFigures, MeminfoMapsOntoTheSameCategories) {
  const QString meminfo = QString::fromUtf8(metricsFixture("proc_meminfo_desktop.txt"));
  const MemorySnapshot figures = memorySnapshotFromPages(memoryPagesFromMeminfo(meminfo));
  const double kbPerGB = 1048576.0;
  // Wired sums four kB figures to 604816, and the last of them, 61440, is also the compressed
  // figure. Free is 9127644 kB, and used is MemTotal minus that.
  const double wiredKB = 204800 + 314000 + 24576 + 61440;
  expectSnapshot(figures, MemorySnapshot(16303340 / kbPerGB, (16303340 - 9127644) / kbPerGB,
                                         9127644 / kbPerGB, wiredKB / kbPerGB, 61440 / kbPerGB,
                                         (6120480 + wiredKB + 61440) / 16303340 * 100));
  EXPECT_EQ(meminfoPressureSentence(meminfo), "System-wide memory free percentage: 55%");
}

TEST(MemoryFigures, MeminfoGapsFallBackSafely) {
  const struct {
    const char *text;
    double freeKB;
    const char *sentence;
  } cases[] = {
      // Before MemAvailable existed only MemFree counts.
      {"MemTotal: 1000 kB\nMemFree: 250 kB\n", 250, "System-wide memory free percentage: 25%"},
      // MemAvailable below MemFree: free stays at what is available.
      {"MemTotal: 1000 kB\nMemFree: 300 kB\nMemAvailable: 200 kB\n", 200,
       "System-wide memory free percentage: 20%"},
      {"MemTotal: 1000 kB\nMemAvailable: 1500 kB\n", 1500,
       "System-wide memory free percentage: 100%"},
      // A line without a key, or with a signed or unreadable figure, counts
      // for nothing; the unit may be missing and blanks may be tabs.
      {"MemTotal: 1000 kB\nMemAvailable: -5 kB\nMemFree: +300 kB\nbroken line\n: 7\n"
       "MemFree:\t 400 \nActive: 12x kB\n",
       400, "System-wide memory free percentage: 40%"},
      {"MemFree: 300 kB\n", 300, ""},
      {"MemTotal: 0 kB\n", 0, ""},
      {"", 0, ""},
  };
  // Free is MemAvailable when readable, else MemFree. The percentage stops at 100, and when
  // MemTotal is missing or zero the sentence is empty.
  for (const auto &c : cases) {
    const QString text = QString::fromUtf8(c.text);
    const MemorySnapshot figures = memorySnapshotFromPages(memoryPagesFromMeminfo(text));
    EXPECT_DOUBLE_EQ(figures.freeGB, c.freeKB / 1048576.0) << c.text;
    // Used must stay non-negative even when free exceeds total, as with 1500 kB available of 1000.
    EXPECT_GE(figures.usedGB, 0.0) << c.text;
    EXPECT_EQ(meminfoPressureSentence(text), QString::fromUtf8(c.sentence)) << c.text;
  }
}

TEST(MemoryFigures, PressureSentenceIsTrimmedOrTheFallback) {
  EXPECT_EQ(memoryPressureSentence(QString::fromUtf8(metricsFixture("memory_pressure_quiet.txt"))),
            "System-wide memory free percentage: 63%");
  // Blank or empty output gives the fixed fallback. Other text is trimmed only at its ends, so
  // inner indentation survives.
  EXPECT_EQ(memoryPressureSentence(" \n\t\n  "), "Memory pressure unavailable");
  EXPECT_EQ(memoryPressureSentence(""), "Memory pressure unavailable");
  EXPECT_EQ(memoryPressureSentence("\nline one\n  line two  \n"), "line one\n  line two");
}

} // namespace
