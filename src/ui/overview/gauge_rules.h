#pragma once

// What the ring gauges show, as plain functions of the figures: the drawn
// value, the status word, the load and free-memory colours and the three
// cards of the system gauge row.

#include <QColor>
#include <QString>
#include <array>

struct SystemSnapshot;

// The value a ring draws: clamped to 0...100; a figure that is not a number
// draws as 0.
double gaugeDrawnValue(double value);
// The value the ring's arc is drawn at: the drawn value to a tenth, a
// fraction of a pixel on any ring, so a figure that barely moves between
// samples (memory on a quiet machine) draws nothing anew.
double gaugeArcValue(double value);
// The drawn value as a whole number, halves away from zero ("43" for 42.5).
QString gaugeRingText(double drawnValue);
// "High" from 85, "Elevated" from 70, "Normal" below; inclusive bounds.
QString gaugeStatusWord(double drawnValue);

enum class LoadLevel { good, warning, critical };
// Critical from 85, warning from 70, good below and for a figure that is not
// a number.
LoadLevel loadLevel(double value);
QColor loadColor(double value);

enum class FreeMemoryLevel { red, orange, green };
struct FreeMemoryGauge {
  double percent = 0;
  FreeMemoryLevel level = FreeMemoryLevel::red;

  bool operator==(const FreeMemoryGauge &) const = default;
};
// Free memory as a share of total. No usable total (or a share that is not a
// number) reads as 0 in red; red below 15, orange below 30, green above.
FreeMemoryGauge freeMemoryGauge(double freeGB, double totalGB);
// The framework's standard red, orange or green, not the theme's status colours.
QColor freeMemoryColor(FreeMemoryLevel level);

// Gigabytes in the user's locale with one fraction digit ("16.0"); an em dash
// for a figure that is not a number.
QString gigabyteText(double gigabytes);

struct GaugeContent {
  QString title;
  double value = 0;
  QString detail;
  QColor tint;
};

// The "CPU Load", "Memory Pressure" and "Free / Reclaimable" cards, in order.
std::array<GaugeContent, 3> gaugeCards(const SystemSnapshot &snapshot);
