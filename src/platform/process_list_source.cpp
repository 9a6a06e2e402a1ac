#include "platform/process_list_source.h"

#include <QFile>
#include <QMutexLocker>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace {

// Reads an open file to its end into `buffer`, straight into its storage so
// a reused buffer allocates nothing; false when a read fails (the process
// ended, or the file is not ours to read). `fromStart` reads with pread from
// offset 0 whatever the file's position, so a kept /proc file is read again.
bool readOpenFile(int fd, QByteArray &buffer, bool fromStart) {
  constexpr qsizetype kChunk = 4096;
  qsizetype used = 0;
  bool ok = true;
  for (;;) {
    if (buffer.size() < used + kChunk) buffer.resize(used + kChunk);
    const ssize_t count = fromStart ? ::pread(fd, buffer.data() + used, size_t(kChunk), off_t(used))
                                    : ::read(fd, buffer.data() + used, size_t(kChunk));
    if (count > 0) {
      used += qsizetype(count);
      // A short read is the end: /proc writes a file's text in one go, and
      // this saves a read per file on every pass.
      if (count < ssize_t(kChunk)) break;
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    ok = count == 0;
    break;
  }
  buffer.resize(used);
  return ok;
}

// Reads a whole small file into `buffer`; false when it cannot be opened or
// read. `at` is a folder descriptor `path` is relative to, or AT_FDCWD.
bool readSmallFile(const char *path, QByteArray &buffer, int at = AT_FDCWD) {
  const int fd = ::openat(at, path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = readOpenFile(fd, buffer, false);
  ::close(fd);
  return ok;
}

// Only a procfs gives files that stay bound to the task they were opened
// for; a folder of plain files (a recorded tree) is read afresh every time.
bool isProcFileSystem(const QString &root) {
#ifdef __linux__
  struct statfs info {};
  return ::statfs(QFile::encodeName(root).constData(), &info) == 0 &&
         info.f_type == PROC_SUPER_MAGIC;
#else
  Q_UNUSED(root);
  return false;
#endif
}

// How many stat files may stay open between passes: at most a quarter of the
// soft descriptor limit, so the rest of the program (files, sockets, the
// pipes of its children) keeps the most of it, and never more than 256; the
// limit itself is left as it is.
qsizetype keptStatFileCap() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur == RLIM_INFINITY) return 256;
  return qsizetype(std::min<rlim_t>(256, limit.rlim_cur / 4));
}

// Open stat files by pid, closed when the table goes out of scope with
// whatever it still holds.
struct StatFileTable {
  QHash<std::int64_t, int> files;

  StatFileTable() = default;
  StatFileTable(const StatFileTable &) = delete;
  StatFileTable &operator=(const StatFileTable &) = delete;
  ~StatFileTable() { closeAll(files); }

  static void closeAll(QHash<std::int64_t, int> &files) {
    for (const int fd : std::as_const(files))
      ::close(fd);
    files.clear();
  }
};

// Reads the stat file of `pid` (at `path` relative to the folder `at`) on a
// procfs: through the descriptor the last pass kept for it, moved out of
// `kept` into `keeping`, else opened afresh and added to `keeping` while it
// holds fewer than `cap`. False when the process cannot be read.
bool readKeptStatFile(std::int64_t pid, const char *path, int at, QByteArray &buffer,
                      StatFileTable &kept, StatFileTable &keeping, qsizetype cap) {
  const auto keep = [&](int fd) {
    if (keeping.files.size() < cap)
      keeping.files.insert(pid, fd);
    else
      ::close(fd);
  };
  if (const auto found = kept.files.find(pid); found != kept.files.end()) {
    const int fd = *found;
    kept.files.erase(found);
    // Once the task a procfs file was opened for is gone, reading it fails
    // (ESRCH) even when its pid belongs to a newer process by now. On that
    // or any other failure, or an empty read, the file is opened again once:
    // a fresh open finds whichever process holds the pid now.
    if (readOpenFile(fd, buffer, true) && !buffer.isEmpty()) {
      keep(fd);
      return true;
    }
    ::close(fd);
  }
  // Close-on-exec: a kept file must not leak into the commands this program
  // starts.
  const int fd = ::openat(at, path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  if (!readOpenFile(fd, buffer, true)) {
    ::close(fd);
    return false;
  }
  if (buffer.isEmpty())
    ::close(fd);
  else
    keep(fd);
  return true;
}

std::optional<std::uint64_t> unsignedNumber(QByteArrayView text) {
  std::uint64_t value = 0;
  const char *end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || text.isEmpty()) return std::nullopt;
  return value;
}

// The first number of /proc/uptime: seconds since boot.
std::optional<double> uptimeSeconds(const QString &root) {
  QByteArray text;
  if (!readSmallFile(QFile::encodeName(root + QStringLiteral("/uptime")).constData(), text))
    return std::nullopt;
  const qsizetype blank = text.indexOf(' ');
  bool ok = false;
  const double seconds = text.left(blank < 0 ? text.size() : blank).trimmed().toDouble(&ok);
  return ok && seconds >= 0 ? std::optional<double>(seconds) : std::nullopt;
}

// The fifth field of /proc/loadavg: the last pid the kernel handed out in
// this pid namespace, to a process or a thread.
std::optional<std::uint64_t> lastHandedOutPid(const QString &root, QByteArray &buffer) {
  if (!readSmallFile(QFile::encodeName(root + QStringLiteral("/loadavg")).constData(), buffer))
    return std::nullopt;
  const QList<QByteArray> fields = buffer.simplified().split(' ');
  return fields.size() >= 5 ? unsignedNumber(fields[4]) : std::nullopt;
}

// MemTotal of /proc/meminfo in bytes; 0 when it cannot be had.
double memoryTotalBytes(const QString &root) {
  QByteArray text;
  if (!readSmallFile(QFile::encodeName(root + QStringLiteral("/meminfo")).constData(), text))
    return 0;
  const QByteArray key("MemTotal:");
  const qsizetype at = text.indexOf(key);
  if (at < 0) return 0;
  const qsizetype lineEnd = text.indexOf('\n', at);
  QByteArray value = text.mid(at + key.size(), lineEnd < 0 ? -1 : lineEnd - at - key.size());
  value = value.trimmed();
  if (value.endsWith("kB")) value = value.chopped(2).trimmed();
  const auto kilobytes = unsignedNumber(value);
  return kilobytes ? double(*kilobytes) * 1024.0 : 0;
}

// The executable's path, without the mark the kernel adds once the file was
// removed or replaced; empty when the link cannot be read.
QString executablePath(const QByteArray &processFolder) {
  char target[4096];
  const ssize_t length =
      ::readlink((processFolder + "/exe").constData(), target, sizeof target - 1);
  if (length <= 0 || length >= ssize_t(sizeof target - 1)) return {};
  QByteArray path(target, qsizetype(length));
  const QByteArray deleted(" (deleted)");
  if (path.endsWith(deleted)) path.chop(deleted.size());
  if (!path.startsWith('/')) return {};
  return QFile::decodeName(path);
}

// argv[0] when it is an absolute path.
QString absoluteFirstArgument(const QByteArray &processFolder, QByteArray &buffer) {
  if (!readSmallFile((processFolder + "/cmdline").constData(), buffer)) return {};
  const qsizetype end = buffer.indexOf('\0');
  const QByteArray first = end < 0 ? buffer : buffer.left(end);
  return first.startsWith('/') ? QFile::decodeName(first) : QString();
}

std::uint64_t onlineCpuCount() {
  const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? std::uint64_t(count) : 1;
}

double defaultMonotonicSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

std::optional<ProcStatFields> parseProcStatLine(QByteArrayView line) {
  const qsizetype open = line.indexOf('(');
  const qsizetype close = line.lastIndexOf(')');
  if (open < 0 || close < open) return std::nullopt;
  ProcStatFields fields;
  fields.name = line.sliced(open + 1, close - open - 1).toByteArray();

  // The fields after the name, counted from the state letter (index 0).
  constexpr int kFlags = 6, kUserTime = 11, kSystemTime = 12, kThreads = 17, kStartTime = 19,
                kResident = 21;
  QByteArrayView rest = line.sliced(close + 1);
  int index = -1;
  std::uint64_t userTime = 0;
  std::uint64_t systemTime = 0;
  while (index < kResident) {
    while (!rest.isEmpty() && (rest.front() == ' ' || rest.front() == '\n'))
      rest = rest.sliced(1);
    if (rest.isEmpty()) return std::nullopt;
    qsizetype length = 0;
    while (length < rest.size() && rest[length] != ' ' && rest[length] != '\n')
      ++length;
    const QByteArrayView field = rest.first(length);
    rest = rest.sliced(length);
    ++index;
    std::uint64_t *target = nullptr;
    switch (index) {
    case kFlags:
      target = &fields.flags;
      break;
    case kUserTime:
      target = &userTime;
      break;
    case kSystemTime:
      target = &systemTime;
      break;
    case kThreads:
      target = &fields.threads;
      break;
    case kStartTime:
      target = &fields.startTicks;
      break;
    case kResident:
      target = &fields.residentPages;
      break;
    default:
      continue;
    }
    // The resident count is signed in the kernel's format; a negative one
    // does not parse and the line is refused with the rest.
    const auto value = unsignedNumber(field);
    if (!value) return std::nullopt;
    *target = *value;
  }
  fields.busyTicks = userTime + systemTime;
  return fields;
}

ProcHost ProcHost::current() {
  ProcHost host;
  const long ticks = ::sysconf(_SC_CLK_TCK);
  const long page = ::sysconf(_SC_PAGESIZE);
  if (ticks > 0) host.ticksPerSecond = std::uint64_t(ticks);
  if (page > 0) host.pageSize = std::uint64_t(page);
  host.cpuCount = onlineCpuCount();
  host.monotonicSeconds = defaultMonotonicSeconds;
  return host;
}

ProcessListReading CommandProcessListSource::readProcessList(const CommandTextRunner &run) {
  ProcessListReading reading;
  reading.format = ProcessListFormat::psOutput;
  reading.psOutput = run(QStringLiteral("/bin/ps"),
                         {QStringLiteral("-axo"), QStringLiteral("pid=,pcpu=,pmem=,rss=,comm=")});
  return reading;
}

ProcProcessListSource::ProcProcessListSource(ProcHost host) : host_(std::move(host)) {
  if (!host_.monotonicSeconds) host_.monotonicSeconds = defaultMonotonicSeconds;
  if (host_.ticksPerSecond == 0) host_.ticksPerSecond = 100;
  if (host_.cpuCount == 0) host_.cpuCount = onlineCpuCount();
  keepsStatFiles_ = isProcFileSystem(host_.root);
}

ProcProcessListSource::~ProcProcessListSource() {
  StatFileTable::closeAll(statFiles_);
}

ProcessListReading ProcProcessListSource::readProcessList(const CommandTextRunner &) {
  ProcessListReading reading;
  reading.format = ProcessListFormat::rows;

  struct Read {
    ProcessRow row;
    Seen seen;
  };
  QList<Read> read;
  const double totalBytes = memoryTotalBytes(host_.root);
  const std::optional<double> uptime = uptimeSeconds(host_.root);
  const QByteArray root = QFile::encodeName(host_.root);

  QByteArray buffer;
  buffer.reserve(4096);
  // Read before the listing: a process started after this reading changes
  // the number the next pass compares with, so that pass lists again.
  const std::optional<std::uint64_t> lastPid = lastHandedOutPid(host_.root, buffer);

  // Everything is read outside the lock; only the exchange of the previous
  // pass's ticks is serialised. The copy of the last pass's table is shared,
  // not copied, unless another pass replaces it meanwhile.
  QHash<std::int64_t, Seen> known;
  // No pid handed out since the last listing means no process started since:
  // the processes are the ones listed then, less those that ended, whose
  // reads fail. Listing a procfs folder walks every task of the machine, the
  // dearest read of a pass.
  QList<std::int64_t> listed;
  bool relist = true;
  // The stat files the last pass kept are taken whole, leaving the table
  // empty: an overlapping pass opens its own files instead of reading these
  // at the same time. Files of processes this pass does not meet are closed
  // with `kept` when it ends.
  StatFileTable kept;
  StatFileTable keeping;
  const qsizetype cap = keepsStatFiles_ ? keptStatFileCap() : 0;
  {
    QMutexLocker locker(&mutex_);
    known = previous_;
    kept.files.swap(statFiles_);
    if (lastPid && lastPid == lastPidAtListing_) {
      listed = listedPids_;
      relist = false;
    }
  }
  keeping.files.reserve(std::min(cap, kept.files.size() + 16));
  DIR *folder = nullptr;
  if (relist) {
    folder = ::opendir(root.constData());
    if (!folder) return reading;
  }
  const int at = folder ? ::dirfd(folder) : AT_FDCWD;
  const QByteArray prefix = folder ? QByteArray() : root + '/';
  QList<std::int64_t> met;
  met.reserve(relist ? known.size() + 16 : listed.size());
  char number[24];
  QByteArray statPath;
  qsizetype next = 0;
  for (;;) {
    std::uint64_t pid = 0;
    QByteArrayView name;
    if (folder) {
      const dirent *entry = ::readdir(folder);
      if (!entry) break;
      name = QByteArrayView(entry->d_name);
      const auto parsed = unsignedNumber(name);
      if (!parsed || *parsed == 0) continue;
      pid = *parsed;
    } else {
      if (next >= listed.size()) break;
      pid = std::uint64_t(listed[next++]);
      const auto [end, error] = std::to_chars(number, number + sizeof number, pid);
      name = QByteArrayView(number, end - number);
    }
    statPath = prefix;
    statPath.append(name.data(), name.size()).append("/stat");
    // A process that ends between the listing and this read is skipped.
    if (keepsStatFiles_) {
      if (!readKeptStatFile(std::int64_t(pid), statPath.constData(), at, buffer, kept, keeping,
                            cap))
        continue;
    } else if (!readSmallFile(statPath.constData(), buffer, at)) {
      continue;
    }
    std::optional<ProcStatFields> stat = parseProcStatLine(buffer);
    if (!stat) continue;
    met.append(std::int64_t(pid));

    Read entryRead;
    ProcessRow &row = entryRead.row;
    row.pid = std::int64_t(pid);
    const auto before = known.constFind(row.pid);
    if (before != known.constEnd() && before->startTicks == stat->startTicks &&
        before->name == stat->name) {
      row.command = before->command;
    } else if (stat->isKernelThread()) {
      row.command = u'[' + QString::fromUtf8(stat->name) + u']';
    } else {
      const QByteArray processFolder = root + '/' + name.toByteArray();
      row.command = executablePath(processFolder);
      if (row.command.isEmpty()) row.command = absoluteFirstArgument(processFolder, buffer);
      if (row.command.isEmpty()) row.command = QString::fromUtf8(stat->name);
    }
    row.startTicks = stat->startTicks;
    row.kernelThread = stat->isKernelThread();
    entryRead.seen = Seen{.busyTicks = stat->busyTicks,
                          .startTicks = stat->startTicks,
                          .threads = stat->threads,
                          .name = std::move(stat->name),
                          .command = row.command};
    const double residentBytes = double(stat->residentPages) * double(host_.pageSize);
    row.rssMB = residentBytes / 1024.0 * 0.0009765625;
    row.memoryPercent = totalBytes > 0 ? residentBytes / totalBytes * 100.0 : 0.0;
    read.append(std::move(entryRead));
  }
  if (folder) ::closedir(folder);
  const double now = host_.monotonicSeconds();

  const double hz = double(host_.ticksPerSecond);
  // A process younger than the minimum window has run for a tick or two at
  // most, and one 10 ms tick over 5 ms of life reads 200 %: it shows 0 until
  // a later pass measures it over a window of its own.
  const auto lifetimeAverage = [&](const Seen &seen) {
    if (!uptime) return 0.0;
    const double lived = *uptime - double(seen.startTicks) / hz;
    if (lived < minimumCPUWindowSeconds) return 0.0;
    return double(seen.busyTicks) / hz / lived * 100.0;
  };
  // Whole ticks counted against a clock read at another moment can still
  // come out above what the process could use; a thread runs on one
  // processor at a time. A process whose threads ended within the window
  // may have used more than its threads now can, so the larger count of the
  // window's two ends is the bound.
  const double cores = double(host_.cpuCount);
  const auto bounded = [cores](double cpu, std::uint64_t threads) {
    return std::min(cpu, std::min(double(std::max<std::uint64_t>(threads, 1)), cores) * 100.0);
  };

  known = {};
  QMutexLocker locker(&mutex_);
  // A pass that read before the one stored last is older than it: its
  // windows are too short to measure, and it leaves the newer reading in
  // place.
  const bool newer = !previousAt_ || now > *previousAt_;
  QHash<std::int64_t, Seen> current;
  if (newer) current.reserve(read.size());
  reading.rows.reserve(read.size());
  for (Read &entry : read) {
    Seen &seen = entry.seen;
    const auto before = previous_.constFind(entry.row.pid);
    if (before != previous_.constEnd() && before->startTicks == seen.startTicks) {
      const double window = now - before->at;
      if (window >= minimumCPUWindowSeconds) {
        const std::uint64_t delta =
            seen.busyTicks >= before->busyTicks ? seen.busyTicks - before->busyTicks : 0;
        seen.cpu =
            bounded(double(delta) / hz / window * 100.0, std::max(seen.threads, before->threads));
        seen.at = now;
      } else {
        seen.cpu = before->cpu;
        seen.busyTicks = before->busyTicks;
        seen.at = before->at;
        seen.threads = std::max(seen.threads, before->threads);
      }
    } else {
      seen.cpu = bounded(lifetimeAverage(seen), seen.threads);
      seen.at = now;
    }
    entry.row.cpu = seen.cpu;
    if (newer) current.insert(entry.row.pid, seen);
    reading.rows.append(std::move(entry.row));
  }
  if (newer) {
    previous_ = std::move(current);
    previousAt_ = now;
    lastPidAtListing_ = lastPid;
    listedPids_ = std::move(met);
  }
  // Should another pass have put its files back meanwhile, those stay and
  // this pass's are closed with `keeping`.
  if (statFiles_.isEmpty()) statFiles_.swap(keeping.files);
  locker.unlock();
  return reading;
}

ProcessStartReading ProcProcessListSource::processStart(std::int64_t pid) {
  ProcessStartReading reading;
  reading.known = true;
  if (pid <= 0) return reading;
  QByteArray buffer;
  const QByteArray path =
      QFile::encodeName(host_.root) + '/' + QByteArray::number(qlonglong(pid)) + "/stat";
  // No readable stat file means no process holds the number now.
  if (!readSmallFile(path.constData(), buffer)) return reading;
  if (const std::optional<ProcStatFields> stat = parseProcStatLine(buffer))
    reading.startTicks = stat->startTicks;
  return reading;
}

std::shared_ptr<ProcessListSource> makeHostProcessListSource() {
#ifdef Q_OS_MACOS
  return std::make_shared<CommandProcessListSource>();
#else
  return std::make_shared<ProcProcessListSource>();
#endif
}
