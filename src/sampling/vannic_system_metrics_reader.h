#pragma once

#include "model/local_records.h"
#include "platform/memory_source.h"
#include "platform/process_launcher.h"
#include "platform/process_list_source.h"
#include "platform/volume_source.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// Reads the process list, the memory figures, the memory-pressure sentence and
// the home volume's capacity. Holds only its seams, so one reader may serve
// overlapping sampling passes on several threads. Never fails: each reading
// falls back to zeros, an empty list or a fixed sentence.
class VannicSystemMetricsReader {
public:
  // The seams of the host this program runs on.
  VannicSystemMetricsReader();
  VannicSystemMetricsReader(std::shared_ptr<ProcessLauncher> launcher,
                            std::shared_ptr<MemorySource> memory,
                            std::shared_ptr<VolumeSource> volume,
                            std::shared_ptr<ProcessListSource> processList);

  // An allowlisted command with the metrics deadline (2.0 s); its standard
  // output, or the empty text. A refused path is not reported.
  QString run(const QString &path, const QStringList &arguments) const;

  // Every process the source gives: the parsable rows of "/bin/ps" in the
  // order printed, or the rows a direct source read. `command` and
  // `arguments` hold the same text.
  // `startTicks`, when given, receives the start time of every process whose
  // source can tell it, by process number.
  QList<ProcessSample>
  sampleProcesses(QHash<std::int64_t, std::uint64_t> *startTicks = nullptr) const;
  MemorySnapshot readMemoryMetrics() const;
  // The system's sentence, or "Memory pressure unavailable".
  QString memoryPressureText() const;
  // Both figures 0 when the volume cannot be queried; a missing figure is 0.
  DiskSnapshot homeVolumeCapacityGB() const;

private:
  CommandTextRunner runner() const;

  std::shared_ptr<ProcessLauncher> launcher_;
  std::shared_ptr<MemorySource> memory_;
  std::shared_ptr<VolumeSource> volume_;
  std::shared_ptr<ProcessListSource> processList_;
};
