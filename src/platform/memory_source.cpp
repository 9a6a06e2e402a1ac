/*
 * Gives the raw memory texts: on the Mac through the caller's runner, elsewhere by reading a
 * meminfo-format file. The file source caches its last reading under a mutex, so a pressure read
 * that follows soon after can reuse it.
 */
#include "platform/memory_source.h"

#include <QFile>
#include <QMutexLocker>

MemoryTexts CommandMemorySource::readMemoryTexts(const CommandTextRunner &run) {
  MemoryTexts texts;
  texts.format = MemoryTextFormat::vmStat;
  texts.physicalMemory =
      run(QStringLiteral("/usr/sbin/sysctl"), {QStringLiteral("-n"), QStringLiteral("hw.memsize")});
  texts.statistics = run(QStringLiteral("/usr/bin/vm_stat"), {});
  return texts;
}

MemoryPressureInput CommandMemorySource::readPressureInput(const CommandTextRunner &run) {
  return {MemoryTextFormat::vmStat,
          run(QStringLiteral("/usr/bin/memory_pressure"), {QStringLiteral("-Q")})};
}

ProcMeminfoMemorySource::ProcMeminfoMemorySource(QString path) : path_(std::move(path)) {}

QString ProcMeminfoMemorySource::read() const {
  QFile file(path_);
  // A file that cannot be opened gives the empty text, which stands for an unavailable input.
  if (!file.open(QIODevice::ReadOnly)) return {};
  // /proc files report a size of 0; readAll reads them to the end regardless.
  return QString::fromUtf8(file.readAll());
}

MemoryTexts ProcMeminfoMemorySource::readMemoryTexts(const CommandTextRunner &) {
  QString text = read();
  // The file is read before the lock is taken, so concurrent callers wait only for the cache
  // update.
  QMutexLocker locker(&mutex_);
  lastText_ = text;
  lastReadAt_.start();
  return {MemoryTextFormat::procMeminfo, {}, std::move(text)};
}

MemoryPressureInput ProcMeminfoMemorySource::readPressureInput(const CommandTextRunner &) {
  {
    QMutexLocker locker(&mutex_);
    // Figures read at 0 ms and pressure asked at 400 ms share one text; asked at 1200 ms, the file
    // is read again. An empty reading is never reused.
    if (lastReadAt_.isValid() && lastReadAt_.elapsed() < 1000 && !lastText_.isEmpty())
      return {MemoryTextFormat::procMeminfo, lastText_};
  }
  return {MemoryTextFormat::procMeminfo, read()};
}

std::shared_ptr<MemorySource> makeHostMemorySource() {
#ifdef Q_OS_MACOS
  return std::make_shared<CommandMemorySource>();
#else
  return std::make_shared<ProcMeminfoMemorySource>();
#endif
}
