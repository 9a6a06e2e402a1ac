#pragma once

// What the status area shows for the store: a symbol until the first sample
// exists, then the two load figures as text.

#include "model/local_records.h"

#include <QString>
#include <cstdint>
#include <optional>

struct MenuBarLabel {
  // Empty while a symbol stands in for the figures.
  QString text;
  // A bundled symbol name; empty once the text is shown.
  QString systemImage;
  // The two whole percentages the text shows, for a picture of them; none
  // where the text shows "--".
  std::optional<std::int64_t> cpuPercent;
  std::optional<std::int64_t> memoryPercent;

  bool operator==(const MenuBarLabel &) const = default;
};

// "CPU 37% MEM 64%" from the snapshot's CPU load and memory pressure, each
// rounded half away from zero; a figure that is not a finite number shows as
// "--" rather than a made-up value.
MenuBarLabel menuBarLabel(const std::optional<SystemSnapshot> &snapshot);
