/*
 * Implements the scripted tick source: readings wait in a queue, each read counts itself and pops
 * the front, and once the queue is empty reads give nullopt but are still counted.
 */
#include "platform/scripted_cpu_ticks_source.h"

#include <QMutexLocker>

ScriptedCPUTicksSource::ScriptedCPUTicksSource(QList<std::optional<HostCPULoadTicks>> readings)
    : readings_(std::move(readings)) {}

void ScriptedCPUTicksSource::append(std::optional<HostCPULoadTicks> reading) {
  QMutexLocker locker(&mutex_);
  readings_.append(reading);
}

std::optional<HostCPULoadTicks> ScriptedCPUTicksSource::readHostCPULoadTicks() {
  QMutexLocker locker(&mutex_);
  ++readCount_;
  if (readings_.isEmpty()) return std::nullopt;
  return readings_.takeFirst();
}

int ScriptedCPUTicksSource::readCount() const {
  QMutexLocker locker(&mutex_);
  return readCount_;
}
