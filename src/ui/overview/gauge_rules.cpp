/*
 * Turns raw system figures into what the overview gauges show: a clamped drawn value, an arc value
 * rounded to a tenth, whole-number ring text, a status word, load and free-memory colours, and
 * gigabyte text. gaugeCards combines these for one snapshot into the three cards' titles, values,
 * details and tints.
 */
#include "ui/overview/gauge_rules.h"

#include <QLocale>
#include <cmath>

#include "model/local_records.h"
#include "model/values.h"
#include "ui/kit/theme.h"

double gaugeDrawnValue(double value) {
  // The NaN test is needed because NaN fails both comparisons below and would pass through
  // unchanged. Otherwise -3 gives 0, 130 gives 100 and 42.5 stays 42.5.
  if (std::isnan(value) || value <= 0) return 0;
  return value > 100 ? 100 : value;
}

double gaugeArcValue(double value) {
  // Rounds at tenths. For example, 42.37 becomes 423.7, then 424, then 42.4, so 42.37 and 42.41
  // draw the same arc.
  return double(roundHalfAwayToInt64(gaugeDrawnValue(value) * 10)) / 10;
}

QString gaugeRingText(double drawnValue) {
  return QString::number(roundHalfAwayToInt64(drawnValue));
}

QString gaugeStatusWord(double drawnValue) {
  if (drawnValue >= 85) return QStringLiteral("High");
  if (drawnValue >= 70) return QStringLiteral("Elevated");
  return QStringLiteral("Normal");
}

LoadLevel loadLevel(double value) {
  if (value >= 85) return LoadLevel::critical;
  if (value >= 70) return LoadLevel::warning;
  return LoadLevel::good;
}

QColor loadColor(double value) {
  switch (loadLevel(value)) {
  case LoadLevel::critical:
    return TarnTheme::critical();
  case LoadLevel::warning:
    return TarnTheme::warning();
  case LoadLevel::good:
    break;
  }
  return TarnTheme::good();
}

FreeMemoryGauge freeMemoryGauge(double freeGB, double totalGB) {
  // The negated test also rejects a NaN total, which a plain totalGB <= 0 check would let through.
  if (!(totalGB > 0)) return {0, FreeMemoryLevel::red};
  const double percent = freeGB / totalGB * 100;
  if (std::isnan(percent) || percent <= 0) return {0, FreeMemoryLevel::red};
  // With a total of 16, 4 GB free gives 25 (orange), 2 GB gives 12.5 (red) and 20 GB clamps to 100
  // (green).
  if (percent > 100) return {100, FreeMemoryLevel::green};
  if (percent < 15) return {percent, FreeMemoryLevel::red};
  if (percent < 30) return {percent, FreeMemoryLevel::orange};
  return {percent, FreeMemoryLevel::green};
}

QColor freeMemoryColor(FreeMemoryLevel level) {
  switch (level) {
  case FreeMemoryLevel::green:
    return SystemStyle::green();
  case FreeMemoryLevel::orange:
    return SystemStyle::orange();
  case FreeMemoryLevel::red:
    break;
  }
  return SystemStyle::red();
}

QString gigabyteText(double gigabytes) {
  // Both NaN and infinity give the em dash.
  if (!std::isfinite(gigabytes)) return QStringLiteral("\u2014");
  return QLocale().toString(gigabytes, 'f', 1);
}

std::array<GaugeContent, 3> gaugeCards(const SystemSnapshot &snapshot) {
  const MemorySnapshot &memory = snapshot.memory;
  const FreeMemoryGauge free = freeMemoryGauge(memory.freeGB, memory.totalGB);
  // A non-finite CPU figure shows a dash in the detail, while loadColor still tints it good and
  // the ring draws 0.
  const QString cpuWhole = std::isfinite(snapshot.cpuPercent)
                               ? QString::number(roundHalfAwayToInt64(snapshot.cpuPercent))
                               : QStringLiteral("\u2014");
  // The order must match the cards and object names in GaugesSection, which pairs them by index.
  // The free card's value is the already clamped percent.
  return {{
      {QStringLiteral("CPU Load"), snapshot.cpuPercent,
       cpuWhole + QStringLiteral("% normalized across cores"), loadColor(snapshot.cpuPercent)},
      {QStringLiteral("Memory Pressure"), memory.pressure,
       gigabyteText(memory.usedGB) + QStringLiteral(" GB used of ") + gigabyteText(memory.totalGB) +
           QStringLiteral(" GB"),
       loadColor(memory.pressure)},
      {QStringLiteral("Free / Reclaimable"), free.percent,
       gigabyteText(memory.freeGB) + QStringLiteral(" GB free \u00b7 Wired ") +
           gigabyteText(memory.wiredGB) + QStringLiteral(" GB \u00b7 Compressed ") +
           gigabyteText(memory.compressedGB) + QStringLiteral(" GB"),
       freeMemoryColor(free.level)},
  }};
}
