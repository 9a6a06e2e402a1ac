/*
 * Tests the rules that turn CPU and memory figures into what the overview's gauges show. The drawn
 * value is clamped to 0..100, with NaN as 0, and then gives the ring text, the status word, the
 * load level and its colour. The free memory share has levels of its own, and the three gauge
 * cards built from a snapshot keep the raw figures in their details.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/local_records.h"
#include "ui/kit/theme.h"
#include "ui/overview/gauge_rules.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(GaugeRules, RingValueTextAndStatus) {
  struct Case {
    double value;
    double drawn;
    const char *ring;
    const char *status;
  };
  // Values below 0 and NaN draw as 0 and values above 100 as 100; the status follows the unrounded
  // drawn value, so 69.9 is Normal although its ring reads 70.
  const Case cases[] = {
      {-5, 0, "0", "Normal"},       {0, 0, "0", "Normal"},       {42.5, 42.5, "43", "Normal"},
      {69.9, 69.9, "70", "Normal"}, {70, 70, "70", "Elevated"},  {84.6, 84.6, "85", "Elevated"},
      {85, 85, "85", "High"},       {104.2, 100, "100", "High"}, {250, 100, "100", "High"},
      {kNaN, 0, "0", "Normal"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    const double drawn = gaugeDrawnValue(c.value);
    EXPECT_DOUBLE_EQ(drawn, c.drawn);
    EXPECT_EQ(gaugeRingText(drawn), QString::fromLatin1(c.ring));
    EXPECT_EQ(gaugeStatusWord(drawn), QString::fromLatin1(c.status));
  }
}

TEST(GaugeRules, ArcValueIsTheDrawnValueToATenth) {
  // The arc uses the clamped value rounded to a tenth: 42.04 gives 42.0, 42.06 gives 42.1 and
  // 99.96 gives 100.
  const std::pair<double, double> cases[] = {
      {42.04, 42.0}, {42.06, 42.1}, {2.9871, 3.0}, {99.96, 100}, {-1, 0}, {130, 100}, {kNaN, 0},
  };
  for (const auto &[value, arc] : cases)
    EXPECT_DOUBLE_EQ(gaugeArcValue(value), arc) << value;
}

TEST(GaugeRules, LoadLevelBoundsAreInclusive) {
  const std::pair<double, LoadLevel> cases[] = {
      {69.99, LoadLevel::good},    {70.0, LoadLevel::warning}, {84.99, LoadLevel::warning},
      {85.0, LoadLevel::critical}, {250, LoadLevel::critical}, {kNaN, LoadLevel::good},
      {-3, LoadLevel::good},
  };
  for (const auto &[value, level] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(loadLevel(value), level);
  }
  EXPECT_EQ(loadColor(85), TarnTheme::critical());
  EXPECT_EQ(loadColor(70), TarnTheme::warning());
  EXPECT_EQ(loadColor(kNaN), TarnTheme::good());
}

TEST(GaugeRules, FreeMemoryShareAndColour) {
  struct Case {
    double freeGB;
    double totalGB;
    FreeMemoryGauge expected;
  };
  // The share is free over total as a percent, clamped to 100: 2 of 16 is 12.5 and red, 2.4 of 16
  // is 15 and orange, and 4.8 of 16 is 30 and green; a zero, negative or NaN total, or a NaN or
  // negative free figure, gives 0 and red.
  const Case cases[] = {
      {4, 0, {0, FreeMemoryLevel::red}},        {4, -16, {0, FreeMemoryLevel::red}},
      {4, kNaN, {0, FreeMemoryLevel::red}},     {kNaN, 16, {0, FreeMemoryLevel::red}},
      {-1, 16, {0, FreeMemoryLevel::red}},      {2, 16, {12.5, FreeMemoryLevel::red}},
      {2.4, 16, {15, FreeMemoryLevel::orange}}, {3, 16, {18.75, FreeMemoryLevel::orange}},
      {4.8, 16, {30, FreeMemoryLevel::green}},  {20, 16, {100, FreeMemoryLevel::green}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.freeGB << " of " << c.totalGB);
    const FreeMemoryGauge gauge = freeMemoryGauge(c.freeGB, c.totalGB);
    EXPECT_NEAR(gauge.percent, c.expected.percent, 1e-9);
    EXPECT_EQ(gauge.level, c.expected.level);
  }
  // The standard colours, which the theme's status colours merely resemble.
  EXPECT_EQ(freeMemoryColor(FreeMemoryLevel::orange), SystemStyle::orange());
}

TEST(GaugeRules, CardsKeepTheRawFiguresInTheirDetails) {
  SystemSnapshot snapshot;
  snapshot.cpuPercent = 104.2;
  // CPU 104.2 stays unclamped in the card's value and reads 104 in its detail; pressure 84.99 is
  // just under the critical bound, and 3 of 16 GB free gives 18.75 and orange.
  snapshot.memory = MemorySnapshot(16, 15.96, 3, 2.26, 1234.56, 84.99);

  const auto cards = gaugeCards(snapshot);
  EXPECT_EQ(cards[0].title, "CPU Load");
  EXPECT_DOUBLE_EQ(cards[0].value, 104.2);
  EXPECT_EQ(cards[0].detail, "104% normalized across cores");
  EXPECT_EQ(cards[0].tint, TarnTheme::critical());

  EXPECT_EQ(cards[1].title, "Memory Pressure");
  EXPECT_EQ(cards[1].detail, "16.0 GB used of 16.0 GB");
  EXPECT_EQ(cards[1].tint, TarnTheme::warning());

  EXPECT_EQ(cards[2].title, "Free / Reclaimable");
  EXPECT_DOUBLE_EQ(cards[2].value, 18.75);
  EXPECT_EQ(cards[2].detail,
            QString::fromUtf8("3.0 GB free · Wired 2.3 GB · Compressed 1,234.6 GB"));
  EXPECT_EQ(cards[2].tint, SystemStyle::orange());
}

TEST(GaugeRules, FiguresThatAreNotNumbersStillGiveTexts) {
  SystemSnapshot snapshot;
  snapshot.cpuPercent = kNaN;
  snapshot.memory = MemorySnapshot(kNaN, kNaN, 1, 0, 0, kNaN);

  const auto cards = gaugeCards(snapshot);
  // Missing figures are written as an em dash, and a NaN CPU takes the good tint.
  EXPECT_EQ(cards[0].detail, QString::fromUtf8("—% normalized across cores"));
  EXPECT_EQ(cards[1].detail, QString::fromUtf8("— GB used of — GB"));
  EXPECT_EQ(cards[0].tint, TarnTheme::good());
  EXPECT_DOUBLE_EQ(cards[2].value, 0);
}

} // namespace
