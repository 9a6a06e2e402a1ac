#pragma once

// Start-up measurement for the benchmark: when the environment variable
// TARNWICK_REPORT_FIRST_PAINT is set, the first paint of a dashboard window
// prints "first-paint-ms <milliseconds since main>" on standard output and
// ends the program. Without the variable nothing is installed.

#include <QElapsedTimer>

inline constexpr const char *kFirstPaintReportVariable = "TARNWICK_REPORT_FIRST_PAINT";

void installFirstPaintProbeIfAsked(const QElapsedTimer &sinceMain);
