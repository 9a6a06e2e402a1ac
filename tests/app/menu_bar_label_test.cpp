/*
 * Tests menuBarLabel, which turns an optional SystemSnapshot into either a symbol name, before any
 * sample, or a text of CPU and memory-pressure percentages together with the whole numbers that
 * text shows.
 */
#include "app/menu_bar_label.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// Only the two figures the label reads are set.
SystemSnapshot snapshotWith(double cpu, double pressure) {
  SystemSnapshot snapshot;
  snapshot.cpuPercent = cpu;
  snapshot.memory.pressure = pressure;
  return snapshot;
}

TEST(MenuBarLabel, ShowsTheSymbolUntilTheFirstSnapshot) {
  const MenuBarLabel label = menuBarLabel(std::nullopt);
  EXPECT_EQ(label.systemImage, "speedometer");
  EXPECT_TRUE(label.text.isEmpty());
}

// The figures a picture of them is drawn from are the ones the text shows.
TEST(MenuBarLabel, RoundsBothFiguresHalfAwayFromZero) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  using Whole = std::optional<std::int64_t>;
  // Each case traces the rounding: 49.5 gives 50, -0.5 gives -1 and 2.5 gives 3, which
  // round-half-to-even would not. NaN and either infinity show "--" and leave the whole number
  // empty.
  const struct {
    double cpu;
    double pressure;
    const char *text;
    Whole cpuPercent;
    Whole memoryPercent;
  } cases[] = {
      {37.2, 64.0, "CPU 37% MEM 64%", 37, 64},
      {0.4, 99.5, "CPU 0% MEM 100%", 0, 100},
      {49.5, 50.49, "CPU 50% MEM 50%", 50, 50},
      {0.0, 100.0, "CPU 0% MEM 100%", 0, 100},
      {-0.5, 2.5, "CPU -1% MEM 3%", -1, 3},
      // Never a number the machine did not report.
      {nan, 64.0, "CPU --% MEM 64%", std::nullopt, 64},
      {37.0, inf, "CPU 37% MEM --%", 37, std::nullopt},
      {-inf, nan, "CPU --% MEM --%", std::nullopt, std::nullopt},
  };
  for (const auto &c : cases) {
    const MenuBarLabel label = menuBarLabel(snapshotWith(c.cpu, c.pressure));
    EXPECT_EQ(label.text, QString::fromUtf8(c.text)) << c.cpu << " " << c.pressure;
    // Once there is a snapshot the symbol is dropped and only the text is shown.
    EXPECT_TRUE(label.systemImage.isEmpty());
    EXPECT_EQ(label.cpuPercent, c.cpuPercent) << c.text;
    EXPECT_EQ(label.memoryPercent, c.memoryPercent) << c.text;
  }
}

} // namespace
