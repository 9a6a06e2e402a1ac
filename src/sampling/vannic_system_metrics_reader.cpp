#include "sampling/vannic_system_metrics_reader.h"

#include "model/outside_text.h"
#include "platform/linux_process_launcher.h"
#include "sampling/command_runner.h"
#include "sampling/memory_pressure_text.h"
#include "sampling/proc_meminfo_mapping.h"
#include "sampling/process_classification.h"
#include "sampling/ps_output_parser.h"
#include "sampling/sysctl_memsize_parser.h"
#include "sampling/vm_stat_parser.h"

#include <algorithm>

namespace {

constexpr double kBytesPerGB = 1073741824.0;

double gigabytes(const std::optional<std::uint64_t> &bytes) {
  return bytes ? static_cast<double>(*bytes) / kBytesPerGB : 0.0;
}

// A process names itself, so its name is outside text: it is kept on one
// line, and a blank one (an empty task name while the executable cannot be
// read) gives way to the process number, which a person can look up and act
// on. "[name]" is how the kernel's own threads are shown; a process the
// kernel does not flag as one, whose only name is written so, is shown by its
// number with that name quoted, so it never passes for a kernel thread.
QString shownCommand(std::int64_t pid, const QString &command, bool kernelThread) {
  QString shown = flattenedOutsideText(command);
  if (std::all_of(shown.cbegin(), shown.cend(), [](QChar c) { return c.isSpace(); }))
    return QStringLiteral("process ") + QString::number(pid);
  if (!kernelThread && isKernelThreadForm(shown))
    return QStringLiteral("process ") + QString::number(pid) + QStringLiteral(" \"") + shown + u'"';
  return shown;
}

} // namespace

VannicSystemMetricsReader::VannicSystemMetricsReader()
    : VannicSystemMetricsReader(std::make_shared<LinuxProcessLauncher>(), makeHostMemorySource(),
                                makeHomeVolumeSource(), makeHostProcessListSource()) {}

VannicSystemMetricsReader::VannicSystemMetricsReader(std::shared_ptr<ProcessLauncher> launcher,
                                                     std::shared_ptr<MemorySource> memory,
                                                     std::shared_ptr<VolumeSource> volume,
                                                     std::shared_ptr<ProcessListSource> processList)
    : launcher_(std::move(launcher)), memory_(std::move(memory)), volume_(std::move(volume)),
      processList_(std::move(processList)) {}

QString VannicSystemMetricsReader::run(const QString &path, const QStringList &arguments) const {
  return runAllowlistedCommand(*launcher_, path, arguments, kMetricsCommandDeadlineSeconds);
}

CommandTextRunner VannicSystemMetricsReader::runner() const {
  return [this](const QString &path, const QStringList &arguments) { return run(path, arguments); };
}

QList<ProcessSample>
VannicSystemMetricsReader::sampleProcesses(QHash<std::int64_t, std::uint64_t> *startTicks) const {
  const ProcessListReading reading = processList_->readProcessList(runner());
  QList<ProcessSample> samples;
  if (reading.format == ProcessListFormat::psOutput) {
    samples = parsePsOutput(reading.psOutput);
    for (ProcessSample &sample : samples) {
      sample.command = shownCommand(sample.pid, sample.command, false);
      sample.arguments = shownCommand(sample.pid, sample.arguments, false);
    }
    return samples;
  }
  samples.reserve(reading.rows.size());
  if (startTicks) startTicks->reserve(reading.rows.size());
  for (const ProcessRow &row : reading.rows) {
    if (startTicks && row.startTicks) startTicks->insert(row.pid, *row.startTicks);
    const QString command = shownCommand(row.pid, row.command, row.kernelThread);
    ProcessSample &sample =
        samples.emplace_back(row.pid, row.cpu, row.memoryPercent, row.rssMB, command, command);
    sample.kernelThread = row.kernelThread;
  }
  return samples;
}

MemorySnapshot VannicSystemMetricsReader::readMemoryMetrics() const {
  const MemoryTexts texts = memory_->readMemoryTexts(runner());
  switch (texts.format) {
  case MemoryTextFormat::vmStat:
    return memorySnapshotFromPages(
        memoryPagesFromVmStat(parsePhysicalMemoryBytes(texts.physicalMemory), texts.statistics));
  case MemoryTextFormat::procMeminfo:
    return memorySnapshotFromPages(memoryPagesFromMeminfo(texts.statistics));
  }
  return {};
}

QString VannicSystemMetricsReader::memoryPressureText() const {
  const MemoryPressureInput input = memory_->readPressureInput(runner());
  switch (input.format) {
  case MemoryTextFormat::vmStat:
    return memoryPressureSentence(input.text);
  case MemoryTextFormat::procMeminfo:
    return memoryPressureSentence(meminfoPressureSentence(input.text));
  }
  return kMemoryPressureUnavailable;
}

DiskSnapshot VannicSystemMetricsReader::homeVolumeCapacityGB() const {
  const std::optional<VolumeCapacity> capacity = volume_->readHomeVolumeCapacity();
  // Either figure missing leaves the volume unknown (both 0).
  if (!capacity || !capacity->totalBytes || !capacity->availableBytes) return DiskSnapshot(0, 0);
  if (!capacity->usedBytes)
    return DiskSnapshot(gigabytes(capacity->totalBytes), gigabytes(capacity->availableBytes));
  return DiskSnapshot(gigabytes(capacity->totalBytes), gigabytes(capacity->availableBytes),
                      gigabytes(capacity->usedBytes));
}
