#include "platform/cpu_ticks_source.h"

#include <QFile>
#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

namespace {

std::optional<std::uint64_t> parseCounter(const QByteArray &field) {
  std::uint64_t value = 0;
  const char *begin = field.constData();
  const char *end = begin + field.size();
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// Kernel counters never come near 2^64, but a corrupt line must not wrap.
std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::numeric_limits<std::uint64_t>::max();
  return sum;
}

} // namespace

std::optional<HostCPULoadTicks> parseProcStatCPUTicks(const QByteArray &procStat) {
  // Only the first "cpu" line counts; the long lines after it (one per
  // core, the interrupt counts) are never split.
  qsizetype start = 0;
  while (start < procStat.size()) {
    qsizetype end = procStat.indexOf('\n', start);
    if (end < 0) end = procStat.size();
    const QByteArrayView line(procStat.constData() + start, end - start);
    start = end + 1;
    const QList<QByteArray> fields = line.toByteArray().simplified().split(' ');
    if (fields.isEmpty() || fields.first() != "cpu") continue;
    // user nice system idle [iowait irq softirq steal guest guest_nice]
    std::vector<std::uint64_t> counters;
    for (qsizetype i = 1; i < fields.size(); ++i) {
      const auto counter = parseCounter(fields[i]);
      if (!counter) return std::nullopt;
      counters.push_back(*counter);
    }
    if (counters.size() < 4) return std::nullopt;
    counters.resize(std::max<std::size_t>(counters.size(), 7), 0);
    HostCPULoadTicks ticks;
    ticks.user = counters[0];
    ticks.nice = counters[1];
    ticks.system = saturatingSum(saturatingSum(counters[2], counters[5]), counters[6]);
    ticks.idle = saturatingSum(counters[3], counters[4]);
    return ticks;
  }
  return std::nullopt;
}

ProcStatCPUTicksSource::ProcStatCPUTicksSource(QString path) : path_(std::move(path)) {}

std::optional<HostCPULoadTicks> ProcStatCPUTicksSource::readHostCPULoadTicks() {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // /proc files report a size of 0; readAll reads them to the end regardless.
  return parseProcStatCPUTicks(file.readAll());
}

std::shared_ptr<CPUTicksSource> makeHostCPUTicksSource() {
  return std::make_shared<ProcStatCPUTicksSource>();
}
