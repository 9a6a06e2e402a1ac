#pragma once

#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Runs one allowlisted command and gives its standard output, or the empty
// text. The metrics reader hands its own runner in, so a source that needs a
// command never starts one by itself.
using CommandTextRunner = std::function<QString(const QString &path, const QStringList &arguments)>;

// Which kind of text a memory source gives; the parsers differ, the
// arithmetic after them is shared.
enum class MemoryTextFormat {
  vmStat,      // "sysctl -n hw.memsize" output and "vm_stat" output
  procMeminfo, // the text of /proc/meminfo
};

struct MemoryTexts {
  MemoryTextFormat format = MemoryTextFormat::vmStat;
  QString physicalMemory; // sysctl's hw.memsize output; unused for procMeminfo
  QString statistics;     // vm_stat output, or /proc/meminfo
};

struct MemoryPressureInput {
  MemoryTextFormat format = MemoryTextFormat::vmStat;
  QString text; // "memory_pressure -Q" output, or /proc/meminfo
};

// The raw inputs of the memory figures and of the memory-pressure sentence.
// Empty texts stand for an input that could not be had. Safe to call from
// several threads at once.
class MemorySource {
public:
  virtual ~MemorySource() = default;
  virtual MemoryTexts readMemoryTexts(const CommandTextRunner &run) = 0;
  virtual MemoryPressureInput readPressureInput(const CommandTextRunner &run) = 0;
};

// The Mac's sources: "/usr/sbin/sysctl -n hw.memsize", "/usr/bin/vm_stat" and
// "/usr/bin/memory_pressure -Q", each through the given runner.
class CommandMemorySource final : public MemorySource {
public:
  MemoryTexts readMemoryTexts(const CommandTextRunner &run) override;
  MemoryPressureInput readPressureInput(const CommandTextRunner &run) override;
};

// The Linux source: /proc/meminfo (or another file of that format) for both.
// A pass asks for the figures and then for the pressure: the pressure reuses
// the figures' reading when it is under a second old, so the two describe one
// moment and the kernel sums its counters once per pass.
class ProcMeminfoMemorySource final : public MemorySource {
public:
  explicit ProcMeminfoMemorySource(QString path = QStringLiteral("/proc/meminfo"));
  MemoryTexts readMemoryTexts(const CommandTextRunner &run) override;
  MemoryPressureInput readPressureInput(const CommandTextRunner &run) override;

private:
  QString read() const;
  QString path_;
  QMutex mutex_;
  QString lastText_;
  QElapsedTimer lastReadAt_;
};

// The source for the host this program runs on.
std::shared_ptr<MemorySource> makeHostMemorySource();
