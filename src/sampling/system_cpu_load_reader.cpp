#include "sampling/system_cpu_load_reader.h"

#include <QMutexLocker>
#include <algorithm>

namespace {

double elapsed(std::uint64_t current, std::uint64_t previous) {
  return current < previous ? 0.0 : static_cast<double>(current - previous);
}

} // namespace

SystemCPULoadReader::SystemCPULoadReader(std::shared_ptr<CPUTicksSource> source)
    : source_(std::move(source)), previousTicks_(source_->readHostCPULoadTicks()) {}

std::optional<double> SystemCPULoadReader::sample() {
  // Read outside the lock: overlapping passes each measure from whichever
  // reading was stored last.
  const std::optional<HostCPULoadTicks> current = source_->readHostCPULoadTicks();
  if (!current) return std::nullopt;

  QMutexLocker locker(&lock_);
  const std::optional<HostCPULoadTicks> previous = std::exchange(previousTicks_, current);
  if (!previous) return std::nullopt;

  // Summed as doubles: four 64-bit deltas can exceed 2^64 together.
  const double busy = elapsed(current->user, previous->user) +
                      elapsed(current->system, previous->system) +
                      elapsed(current->nice, previous->nice);
  const double total = busy + elapsed(current->idle, previous->idle);
  if (total == 0.0) return std::nullopt;
  return std::clamp(busy / total * 100.0, 0.0, 100.0);
}
