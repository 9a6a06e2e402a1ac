#pragma once

#include "platform/memory_source.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// One process as the host reports it, in the units of ps: cpu 100 is one
// full core, memoryPercent is of physical memory, rssMB is the resident size
// in kilobytes / 1024. `command` is the executable's path where it is known.
struct ProcessRow {
  std::int64_t pid = 0;
  double cpu = 0;
  double memoryPercent = 0;
  double rssMB = 0;
  QString command;
  // When the kernel started it, in clock ticks since boot, where the source
  // can tell: what sets it apart from a later process given the same number.
  std::optional<std::uint64_t> startTicks = std::nullopt;
  // Whether the kernel marks it as one of its own threads (PF_KTHREAD), which
  // no signal ends. Only the kernel's flag says so: a process may give itself
  // any name, "[kworker/0:1]" included.
  bool kernelThread = false;

  bool operator==(const ProcessRow &) const = default;
};

// What a source can tell about whichever process holds a number now.
struct ProcessStartReading {
  // False when the source cannot tell processes apart by their start.
  bool known = false;
  // The start of the process holding the number; nothing when none does.
  std::optional<std::uint64_t> startTicks;

  bool operator==(const ProcessStartReading &) const = default;
};

// Which kind of answer a process-list source gives: the text of the ps
// command (parsed by the metrics reader) or finished rows.
enum class ProcessListFormat {
  psOutput,
  rows,
};

struct ProcessListReading {
  ProcessListFormat format = ProcessListFormat::psOutput;
  QString psOutput;
  QList<ProcessRow> rows;
};

// Every process of every user. Safe to call from several threads at once;
// sampling passes may overlap.
class ProcessListSource {
public:
  virtual ~ProcessListSource() = default;
  virtual ProcessListReading readProcessList(const CommandTextRunner &run) = 0;
  // The start of the process that holds `pid` at this moment, so an action
  // can check it still reaches the process the user was shown. Cheap, and
  // safe from any thread; a source that cannot tell says so.
  virtual ProcessStartReading processStart(std::int64_t pid) {
    Q_UNUSED(pid);
    return {};
  }
};

// The Mac's source: "/bin/ps -axo pid=,pcpu=,pmem=,rss=,comm=" through the
// given runner.
class CommandProcessListSource final : public ProcessListSource {
public:
  ProcessListReading readProcessList(const CommandTextRunner &run) override;
};

// The fields of one /proc/PID/stat line this program uses. The name sits
// between the first "(" and the last ")", since it may hold blanks and
// parentheses of its own.
struct ProcStatFields {
  QByteArray name;
  std::uint64_t flags = 0;
  std::uint64_t busyTicks = 0; // utime + stime
  std::uint64_t startTicks = 0;
  std::uint64_t residentPages = 0;
  std::uint64_t threads = 0;

  bool isKernelThread() const { return (flags & 0x00200000u) != 0; } // PF_KTHREAD
};
std::optional<ProcStatFields> parseProcStatLine(QByteArrayView line);

// How the /proc source sees its host; tests point it at a recorded tree and
// a clock of their own.
struct ProcHost {
  QString root = QStringLiteral("/proc");
  std::uint64_t ticksPerSecond = 100;
  std::uint64_t pageSize = 4096;
  // The processors online; 0 asks the system when the source is made.
  std::uint64_t cpuCount = 0;
  // A monotonic clock in seconds.
  std::function<double()> monotonicSeconds;

  static ProcHost current();
};

// The Linux source: reads /proc directly, starting no child. A process's CPU
// is its busy ticks since the previous reading over the time between them;
// a process not seen then (or whose pid now belongs to a newer process, told
// by its start time) gets its average over its whole life, as ps gives, once
// it has lived minimumCPUWindowSeconds, and 0 until then. The kernel counts
// busy time in whole ticks, so a window is at least minimumCPUWindowSeconds
// long: a pass that comes sooner after a process's last measured reading (a
// refresh right after a quit) gives that reading's figure again and leaves it
// as the start of the next window. No figure is more than the process's
// threads can use (100 each) or more than the processors online can.
// The command is the executable's path (/proc/PID/exe), else an absolute
// argv[0], else the name from the stat line; kernel threads are "[name]" and
// carry the kernel's flag.
// Processes that end while being read are left out. A process's command is
// looked up once and kept while its pid, start time and name stay the same
// (an exec renames it), so a steady pass reads one file per process. On a
// real procfs the stat files of up to a few hundred processes stay open
// between passes, so that read is a single pread; the source owns those
// descriptors and is neither copied nor moved (hold it by pointer). While the
// kernel hands out no new pid (the fifth field of loadavg), no process can
// have started, and a pass reads the processes the last listing met instead
// of listing the folder again.
class ProcProcessListSource final : public ProcessListSource {
public:
  static constexpr double minimumCPUWindowSeconds = 1.0;

  explicit ProcProcessListSource(ProcHost host = ProcHost::current());
  ~ProcProcessListSource() override;
  ProcProcessListSource(const ProcProcessListSource &) = delete;
  ProcProcessListSource &operator=(const ProcProcessListSource &) = delete;
  ProcessListReading readProcessList(const CommandTextRunner &run) override;
  ProcessStartReading processStart(std::int64_t pid) override;

private:
  struct Seen {
    // The start of the process's next CPU window: its busy ticks at the
    // monotonic time `at`, and the figure its last window gave.
    std::uint64_t busyTicks = 0;
    double at = 0;
    double cpu = 0;
    std::uint64_t startTicks = 0;
    std::uint64_t threads = 0;
    // The stat line's name the command was found under, and the command.
    QByteArray name;
    QString command;
  };

  ProcHost host_;
  // Whether host_.root is a procfs, whose open stat files follow their task.
  bool keepsStatFiles_ = false;
  QMutex mutex_;
  QHash<std::int64_t, Seen> previous_;
  std::optional<double> previousAt_;
  // pid -> open descriptor of its stat file, between passes. A pass takes
  // the whole table under the mutex and puts it back at its end, so no
  // descriptor is ever read by two passes at once.
  QHash<std::int64_t, int> statFiles_;
  // The last pid handed out when the newest pass began, and the processes
  // it met, in the order met; a pass that finds the same last pid reads
  // these instead of listing the folder again.
  std::optional<std::uint64_t> lastPidAtListing_;
  QList<std::int64_t> listedPids_;
};

// The source for the host this program runs on.
std::shared_ptr<ProcessListSource> makeHostProcessListSource();
