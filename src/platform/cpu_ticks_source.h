#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

// The host's cumulative CPU ticks, all cores summed, in the order user, system,
// idle, nice.
struct HostCPULoadTicks {
  std::uint64_t user = 0;
  std::uint64_t system = 0;
  std::uint64_t idle = 0;
  std::uint64_t nice = 0;

  bool operator==(const HostCPULoadTicks &) const = default;
};

// Where the whole-host tick counters come from. Absent when the host could not
// be asked. Safe to call from several threads at once.
class CPUTicksSource {
public:
  virtual ~CPUTicksSource() = default;
  virtual std::optional<HostCPULoadTicks> readHostCPULoadTicks() = 0;
};

// Reads the aggregate "cpu" line of a /proc/stat text. Linux splits the time
// more finely than the four counters; it is folded in so that busy and idle
// keep their meaning:
//   user   = user (guest time is already inside it, so guest is not added)
//   nice   = nice (likewise holds guest_nice)
//   system = system + irq + softirq (kernel work done for this host)
//   idle   = idle + iowait (a CPU waiting on I/O is free to run anything)
// steal is left out: it is time this host's CPUs did not have at all.
// Kernels too old to print irq, softirq or iowait count them as 0.
std::optional<HostCPULoadTicks> parseProcStatCPUTicks(const QByteArray &procStat);

// The Linux source: /proc/stat, or another file of that format.
class ProcStatCPUTicksSource final : public CPUTicksSource {
public:
  explicit ProcStatCPUTicksSource(QString path = QStringLiteral("/proc/stat"));
  std::optional<HostCPULoadTicks> readHostCPULoadTicks() override;

private:
  QString path_;
};

// The source for the host this program runs on.
std::shared_ptr<CPUTicksSource> makeHostCPUTicksSource();
