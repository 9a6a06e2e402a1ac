#pragma once

#include "platform/cpu_ticks_source.h"

#include <QMutex>
#include <memory>
#include <optional>

// Whole-host CPU percent between successive calls, from the host's cumulative
// tick counters. Created once and kept for the program's life; sample() may
// be called from several threads at once.
class SystemCPULoadReader {
public:
  // Takes the first tick reading now, so the first sample() covers the time
  // since creation.
  explicit SystemCPULoadReader(std::shared_ptr<CPUTicksSource> source = makeHostCPUTicksSource());
  SystemCPULoadReader(const SystemCPULoadReader &) = delete;
  SystemCPULoadReader &operator=(const SystemCPULoadReader &) = delete;

  // Busy share (user + system + nice) of the ticks elapsed since the last
  // successful reading, 0 to 100. Absent when the ticks cannot be read (the
  // previous reading is then kept), when there is no previous reading, or
  // when no tick elapsed. A counter that went back counts 0.
  std::optional<double> sample();

private:
  std::shared_ptr<CPUTicksSource> source_;
  QMutex lock_;
  std::optional<HostCPULoadTicks> previousTicks_;
};
