#pragma once

#include "platform/cpu_ticks_source.h"

#include <QList>
#include <QMutex>
#include <optional>

// The test double: gives the scripted readings in order, then absent.
class ScriptedCPUTicksSource final : public CPUTicksSource {
public:
  explicit ScriptedCPUTicksSource(QList<std::optional<HostCPULoadTicks>> readings = {});
  void append(std::optional<HostCPULoadTicks> reading);
  std::optional<HostCPULoadTicks> readHostCPULoadTicks() override;
  int readCount() const;

private:
  mutable QMutex mutex_;
  QList<std::optional<HostCPULoadTicks>> readings_;
  int readCount_ = 0;
};
