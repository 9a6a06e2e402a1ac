#include "platform/process_list_source.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

// A stat line with the given name, flags, busy ticks (all user time), start
// time, resident pages and threads.
QByteArray statLine(int pid, const QByteArray &name, std::uint64_t busy, std::uint64_t start,
                    std::uint64_t pages = 256, std::uint64_t flags = 4194560,
                    std::uint64_t threads = 1) {
  return QByteArray::number(pid) + " (" + name + ") S 1 1 1 0 -1 " + QByteArray::number(flags) +
         " 10 0 0 0 " + QByteArray::number(busy) + " 0 0 0 20 0 " + QByteArray::number(threads) +
         " 0 " + QByteArray::number(start) + " 1000000 " + QByteArray::number(pages) +
         " 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0\n";
}

TEST(ProcStatLine, NamesAndFields) {
  const struct {
    QByteArray line;
    std::optional<QByteArray> name;
    std::uint64_t busy = 0;
    std::uint64_t start = 0;
    bool kernelThread = false;
  } cases[] = {
      {statLine(7, "bash", 30, 500), "bash", 30, 500},
      {statLine(8, "Web Content", 3, 9), "Web Content", 3, 9},
      {statLine(9, "a) S 1 (b", 5, 6), "a) S 1 (b", 5, 6}, // the last ")" ends the name
      {statLine(10, "(sd-pam)", 0, 1), "(sd-pam)", 0, 1},
      {statLine(11, "", 1, 2), "", 1, 2}, // a process may rename itself to nothing
      {statLine(2, "kworker/0:1H", 0, 3, 0, 0x00208040), "kworker/0:1H", 0, 3, true},
      {"12 (cut) S 1 1 1 0 -1 0 10 0 0 0 5\n", std::nullopt}, // ended mid-line
      {"13 (neg) S 1 1 1 0 -1 0 10 0 0 0 5 0 0 0 20 0 1 0 9 100 -1\n", std::nullopt},
      {"14 no parentheses\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto &c : cases) {
    const std::optional<ProcStatFields> fields = parseProcStatLine(c.line);
    ASSERT_EQ(fields.has_value(), c.name.has_value()) << c.line.toStdString();
    if (!fields) continue;
    EXPECT_EQ(fields->name, *c.name);
    EXPECT_EQ(fields->busyTicks, c.busy);
    EXPECT_EQ(fields->startTicks, c.start);
    EXPECT_EQ(fields->isKernelThread(), c.kernelThread) << c.line.toStdString();
  }
  // utime and stime both count.
  const QByteArray split = "5 (x) R 1 1 1 0 -1 0 0 0 0 0 40 2 0 0 20 0 6 0 77 0 3\n";
  EXPECT_EQ(parseProcStatLine(split)->busyTicks, 42u);
  EXPECT_EQ(parseProcStatLine(split)->threads, 6u);
  EXPECT_EQ(parseProcStatLine(split)->residentPages, 3u);
}

// A recorded /proc tree: 100 ticks a second, 4 KiB pages, 4 processors,
// 1 GiB of memory, 1000 s since boot, and a clock the test moves.
class FakeProc : public ::testing::Test {
protected:
  QTemporaryDir dir;
  double now = 50.0;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    write("meminfo", "MemTotal:        1048576 kB\nMemFree:          1000 kB\n");
    write("uptime", "1000.00 3000.00\n");
  }
  void write(const QString &relative, const QByteArray &text) {
    const QString path = dir.filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
  }
  void process(int pid, const QByteArray &stat, const QByteArray &exeTarget = {},
               const QByteArray &cmdline = {}) {
    const QString folder = QString::number(pid);
    write(folder + "/stat", stat);
    write(folder + "/cmdline", cmdline);
    if (exeTarget.isEmpty()) return;
    const QByteArray link = QFile::encodeName(dir.filePath(folder + "/exe"));
    ASSERT_EQ(::symlink(exeTarget.constData(), link.constData()), 0);
  }
  ProcProcessListSource source() {
    ProcHost host;
    host.root = dir.path();
    host.ticksPerSecond = 100;
    host.pageSize = 4096;
    host.cpuCount = 4;
    host.monotonicSeconds = [this] { return now; };
    return ProcProcessListSource(host);
  }
  static std::map<std::int64_t, ProcessRow> byPid(const ProcessListReading &reading) {
    std::map<std::int64_t, ProcessRow> rows;
    for (const ProcessRow &row : reading.rows)
      rows[row.pid] = row;
    return rows;
  }
};

TEST_F(FakeProc, CommandsMemoryAndLifetimeCPU) {
  // Lived 1000 - 500 = 500 s with 100 s busy: 20 %.
  process(100, statLine(100, "app", 10000, 50000, 2560), "/opt/My App/bin/app (deleted)");
  process(101, statLine(101, "python3", 0, 90000), {},
          QByteArray("/usr/bin/python3\0/srv/job.py\0", 29));
  process(102, statLine(102, "Isolated Web Co", 0, 90000), {}, "relative-argv0\0");
  process(103, statLine(103, "", 0, 90000)); // renamed to nothing, still listed
  process(2, statLine(2, "kworker/0:1H", 0, 3, 0, 0x00208040));
  // A user's process that named itself like a kernel thread, its executable
  // unreadable (not dumpable): named so, but never flagged as one.
  process(105, statLine(105, "[kworker/9:9]", 0, 90000));
  write("104/cmdline", "gone-before-its-stat-was-read"); // ended mid-read: skipped
  write("self/stat", statLine(100, "app", 0, 0));        // not a pid folder

  ProcProcessListSource reader = source();
  const ProcessListReading reading = reader.readProcessList({});
  EXPECT_EQ(reading.format, ProcessListFormat::rows);
  const auto rows = byPid(reading);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows.at(100).command, "/opt/My App/bin/app");
  EXPECT_DOUBLE_EQ(rows.at(100).cpu, 20.0);
  EXPECT_DOUBLE_EQ(rows.at(100).rssMB, 10.0);
  EXPECT_DOUBLE_EQ(rows.at(100).memoryPercent, 10.0 / 1024.0 * 100.0);
  EXPECT_EQ(rows.at(101).command, "/usr/bin/python3");
  EXPECT_EQ(rows.at(102).command, "Isolated Web Co");
  EXPECT_EQ(rows.at(103).command, "");
  EXPECT_EQ(rows.at(2).command, "[kworker/0:1H]");
  EXPECT_EQ(rows.at(105).command, "[kworker/9:9]");
  for (const auto &[pid, row] : rows)
    EXPECT_EQ(row.kernelThread, pid == 2) << pid;
}

TEST_F(FakeProc, RecentCPUSincePreviousReadingAndPidReuse) {
  process(200, statLine(200, "busy", 100, 1000));
  process(201, statLine(201, "reused", 5000, 1000));
  process(202, statLine(202, "ends", 0, 1000));
  ProcProcessListSource reader = source();
  reader.readProcessList({});

  // Two seconds later: 200 spent 200 ticks (one full core); 201's pid now
  // belongs to a process started at 99000 (its lifetime: 10 s, 2 s busy);
  // 202 ended.
  now += 2.0;
  process(200, statLine(200, "busy", 300, 1000));
  process(201, statLine(201, "reused", 200, 99000));
  QDir(dir.filePath("202")).removeRecursively();
  auto rows = byPid(reader.readProcessList({}));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_DOUBLE_EQ(rows.at(200).cpu, 100.0);
  EXPECT_DOUBLE_EQ(rows.at(201).cpu, 20.0);

  // A counter that went back counts nothing; an idle second gives 0.
  now += 1.0;
  process(200, statLine(200, "busy", 250, 1000));
  rows = byPid(reader.readProcessList({}));
  EXPECT_DOUBLE_EQ(rows.at(200).cpu, 0.0);
  now += 1.0;
  process(200, statLine(200, "busy", 250, 1000));
  EXPECT_DOUBLE_EQ(byPid(reader.readProcessList({})).at(200).cpu, 0.0);
}

// A kernel counts busy time in whole ticks, so a window of a few tens of
// milliseconds turns one tick into a figure above a full core. A pass that
// comes less than a second after the last measured one (a refresh right
// after a quit) keeps the figures it measured, and the next pass measures
// from the older reading.
TEST_F(FakeProc, PassesCloseTogetherKeepTheLastMeasuredFigures) {
  // 600 runs a full core; 601 idles; 602 starts between the close passes.
  process(600, statLine(600, "spin", 0, 1000));
  process(601, statLine(601, "idle", 0, 1000));
  ProcProcessListSource reader = source();
  reader.readProcessList({});

  now += 4.0;
  process(600, statLine(600, "spin", 400, 1000));
  EXPECT_DOUBLE_EQ(byPid(reader.readProcessList({})).at(600).cpu, 100.0);

  // 31 ms later: four more ticks of 600 (128 % over that window), one of
  // 601, and 602 met for the first time.
  now += 0.03125;
  process(600, statLine(600, "spin", 404, 1000));
  process(601, statLine(601, "idle", 1, 1000));
  process(602, statLine(602, "new", 50, 99000)); // lived 10 s, 0.5 s busy
  auto rows = byPid(reader.readProcessList({}));
  EXPECT_DOUBLE_EQ(rows.at(600).cpu, 100.0);
  EXPECT_DOUBLE_EQ(rows.at(601).cpu, 0.0);
  EXPECT_DOUBLE_EQ(rows.at(602).cpu, 5.0);

  // Another close pass still keeps them. A second after the last measured
  // pass the window runs from that pass's reading; 602, first read less than
  // a second ago, keeps its figure until its own second is up.
  now += 0.5;
  process(600, statLine(600, "spin", 454, 1000));
  EXPECT_DOUBLE_EQ(byPid(reader.readProcessList({})).at(600).cpu, 100.0);
  now += 0.46875;
  process(600, statLine(600, "spin", 500, 1000));
  process(601, statLine(601, "idle", 50, 1000));
  process(602, statLine(602, "new", 100, 99000));
  rows = byPid(reader.readProcessList({}));
  EXPECT_DOUBLE_EQ(rows.at(600).cpu, 100.0);
  EXPECT_DOUBLE_EQ(rows.at(601).cpu, 50.0);
  EXPECT_DOUBLE_EQ(rows.at(602).cpu, 5.0);
  now += 0.03125;
  process(602, statLine(602, "new", 150, 99000));
  EXPECT_DOUBLE_EQ(byPid(reader.readProcessList({})).at(602).cpu, 100.0);
}

// A process met for the first time has no window of its own yet: its
// lifetime average stands in only once it has lived the minimum window, as a
// few milliseconds hold at most a tick or two and one 10 ms tick over 5 ms
// reads 200 %. No figure is more than its threads, or the cores, can use.
TEST_F(FakeProc, AFirstSeenProcessGetsItsAverageOnlyAfterTheMinimumWindow) {
  struct Case {
    const char *what;
    QByteArray uptime;
    std::uint64_t start, busy, threads;
    double expected;
  };
  const Case cases[] = {
      {"5 ms old, one tick", "1000.005", 100000, 1, 1, 0.0},
      {"0.5 s old, 30 ticks", "1000.50", 100000, 30, 1, 0.0},
      {"2 h old, a quarter of a core on average", "8000.00", 80000, 180000, 1, 25.0},
      {"2 s old, one thread, 250 ticks", "1002.00", 100000, 250, 1, 100.0},
      {"2 s old, three threads busy", "1002.00", 100000, 600, 3, 300.0},
      {"2 s old, eight threads on four processors", "1002.00", 100000, 1600, 8, 400.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    write("uptime", c.uptime + " 3000.00\n");
    process(800, statLine(800, "new", c.busy, c.start, 256, 4194560, c.threads));
    ProcProcessListSource reader = source();
    EXPECT_DOUBLE_EQ(byPid(reader.readProcessList({})).at(800).cpu, c.expected);
  }

  // The young one is measured over its own first second, and a pass sooner
  // than that keeps the 0 %.
  write("uptime", "1000.005 3000.00\n");
  process(801, statLine(801, "young", 1, 100000));
  process(802, statLine(802, "known", 0, 1000));
  ProcProcessListSource reader = source();
  reader.readProcessList({});
  now += 0.5;
  process(801, statLine(801, "young", 40, 100000));
  EXPECT_DOUBLE_EQ(byPid(reader.readProcessList({})).at(801).cpu, 0.0);
  now += 0.5;
  write("uptime", "1001.005 3000.00\n");
  process(801, statLine(801, "young", 51, 100000));
  process(802, statLine(802, "known", 30, 1000));
  auto rows = byPid(reader.readProcessList({}));
  EXPECT_DOUBLE_EQ(rows.at(801).cpu, 50.0);
  EXPECT_DOUBLE_EQ(rows.at(802).cpu, 30.0);

  // A measured window is bounded too: by the larger thread count of its two
  // ends, since threads that ended within it ran in it.
  now += 1.0;
  process(801, statLine(801, "young", 154, 100000));
  process(802, statLine(802, "known", 330, 1000, 256, 4194560, 4));
  rows = byPid(reader.readProcessList({}));
  EXPECT_DOUBLE_EQ(rows.at(801).cpu, 100.0);
  EXPECT_DOUBLE_EQ(rows.at(802).cpu, 300.0);
  now += 1.0;
  process(802, statLine(802, "known", 630, 1000, 256, 4194560, 1));
  EXPECT_DOUBLE_EQ(byPid(reader.readProcessList({})).at(802).cpu, 300.0);
}

// A number the kernel hands out again belongs to another process: the start
// time tells them apart, in every row and when asked about one number.
TEST_F(FakeProc, TellsAProcessFromALaterOneGivenItsNumber) {
  process(700, statLine(700, "sleep", 0, 4321));
  ProcProcessListSource reader = source();
  EXPECT_EQ(byPid(reader.readProcessList({})).at(700).startTicks, 4321u);
  ProcessStartReading start = reader.processStart(700);
  EXPECT_TRUE(start.known);
  EXPECT_EQ(start.startTicks, 4321u);

  process(700, statLine(700, "other", 0, 9999));
  EXPECT_EQ(reader.processStart(700).startTicks, 9999u);
  QDir(dir.filePath("700")).removeRecursively();
  start = reader.processStart(700);
  EXPECT_TRUE(start.known);
  EXPECT_EQ(start.startTicks, std::nullopt);

  // ps gives no start times: it cannot tell.
  EXPECT_FALSE(CommandProcessListSource().processStart(700).known);
}

TEST_F(FakeProc, AnOlderOverlappingPassLeavesTheNewerReadingInPlace) {
  process(300, statLine(300, "x", 0, 1000));
  ProcProcessListSource reader = source();
  reader.readProcessList({});
  now += 1.0;
  process(300, statLine(300, "x", 50, 1000));
  EXPECT_DOUBLE_EQ(byPid(reader.readProcessList({})).at(300).cpu, 50.0);
  // A pass whose clock reads earlier (it finished reading first but took the
  // lock last) measures nothing and keeps the newer figures.
  now -= 0.5;
  process(300, statLine(300, "x", 60, 1000));
  EXPECT_DOUBLE_EQ(byPid(reader.readProcessList({})).at(300).cpu, 50.0);
  now += 1.5;
  process(300, statLine(300, "x", 100, 1000));
  EXPECT_DOUBLE_EQ(byPid(reader.readProcessList({})).at(300).cpu, 50.0);
}

// Commands are looked up again whenever the process behind a pid may have
// changed: an exec renames it, and a reused pid starts at another time.
TEST_F(FakeProc, CommandFollowsExecAndPidReuse) {
  process(400, statLine(400, "sh", 0, 1000), "/bin/sh");
  process(401, statLine(401, "old", 0, 1000), "/usr/bin/old");
  process(402, statLine(402, "kept", 0, 1000), "/usr/bin/kept");
  ProcProcessListSource reader = source();
  auto rows = byPid(reader.readProcessList({}));
  EXPECT_EQ(rows.at(400).command, "/bin/sh");
  EXPECT_EQ(rows.at(401).command, "/usr/bin/old");

  now += 1.0;
  for (const char *pid : {"400", "401"})
    ASSERT_TRUE(QFile::remove(dir.filePath(QString::fromLatin1(pid) + "/exe")));
  process(400, statLine(400, "ls", 0, 1000), "/usr/bin/ls");
  process(401, statLine(401, "old", 0, 5000), "/usr/bin/new");
  rows = byPid(reader.readProcessList({}));
  EXPECT_EQ(rows.at(400).command, "/usr/bin/ls");
  EXPECT_EQ(rows.at(401).command, "/usr/bin/new");
  EXPECT_EQ(rows.at(402).command, "/usr/bin/kept");
}

// Until the kernel hands out another pid, no process can have started: a
// pass reads the processes the last listing met, less those that ended, and
// lists the folder again once the last pid moves (or cannot be read).
TEST_F(FakeProc, ListsAgainOnlyWhenAPidWasHandedOut) {
  write("loadavg", "0.10 0.20 0.30 1/120 500\n");
  process(500, statLine(500, "a", 0, 1000));
  process(501, statLine(501, "b", 0, 1000));
  ProcProcessListSource reader = source();
  ASSERT_EQ(byPid(reader.readProcessList({})).size(), 2u);

  // A folder that turns up without a pid handed out is not looked for (a
  // real procfs cannot show one); one that ended drops out all the same.
  now += 1.0;
  process(502, statLine(502, "c", 0, 1000));
  QDir(dir.filePath("501")).removeRecursively();
  auto rows = byPid(reader.readProcessList({}));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows.count(500));

  now += 1.0;
  write("loadavg", "0.10 0.20 0.30 1/121 502\n");
  rows = byPid(reader.readProcessList({}));
  EXPECT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows.count(502));

  // Without a readable last pid every pass lists.
  now += 1.0;
  write("loadavg", "garbled\n");
  process(503, statLine(503, "d", 0, 1000));
  EXPECT_EQ(byPid(reader.readProcessList({})).size(), 3u);
}

TEST(ProcProcessList, MissingTreeGivesNothing) {
  ProcHost host = ProcHost::current();
  host.root = QStringLiteral("/nonexistent/proc");
  EXPECT_TRUE(ProcProcessListSource(host).readProcessList({}).rows.isEmpty());
}

// This machine's /proc, where the reader keeps each process's stat file open
// between passes: at most min(256, a quarter of the soft descriptor limit).
qsizetype keptFileCap() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 256;
  return qsizetype(std::min<rlim_t>(256, limit.rlim_cur / 4));
}

QStringList openDescriptors() {
  return QDir(QStringLiteral("/proc/self/fd"))
      .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
}

// The /proc/PID/stat files this program has open, one entry per descriptor.
QStringList openStatFiles() {
  QStringList files;
  for (const QString &fd : openDescriptors()) {
    char target[256];
    const QByteArray link = "/proc/self/fd/" + fd.toLatin1();
    const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
    if (length <= 0) continue;
    const QString path = QString::fromLatin1(target, length);
    if (path.startsWith(QLatin1String("/proc/")) && path.contains(QLatin1String("/stat")))
      files.append(path);
  }
  return files;
}

bool listsPid(const ProcessListReading &reading, std::int64_t pid) {
  return std::any_of(reading.rows.begin(), reading.rows.end(),
                     [pid](const ProcessRow &row) { return row.pid == pid; });
}

TEST(ProcProcessListOnThisMachine, KeepsStatFilesOfLiveProcessesOnly) {
  const QStringList statFilesBefore = openStatFiles();
  QProcess child;
  child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
  ASSERT_TRUE(child.waitForStarted());
  const std::int64_t pid = child.processId();
  const QString childStat = QStringLiteral("/proc/%1/stat").arg(pid);
  const qsizetype descriptorsBefore = openDescriptors().size();
  const qsizetype cap = keptFileCap();

  auto source = std::make_unique<ProcProcessListSource>();
  for (int pass = 1; pass <= 2; ++pass) {
    EXPECT_TRUE(listsPid(source->readProcessList({}), pid)) << "pass " << pass;
    EXPECT_LE(openDescriptors().size() - descriptorsBefore, cap) << "pass " << pass;
    QStringList statFiles = openStatFiles();
    EXPECT_EQ(statFiles.removeDuplicates(), 0) << "one file per process, pass " << pass;
    // Below the cap every process read has its file kept.
    if (statFiles.size() < cap) {
      EXPECT_TRUE(statFiles.contains(childStat));
    }
  }

  child.kill();
  ASSERT_TRUE(child.waitForFinished());
  EXPECT_FALSE(listsPid(source->readProcessList({}), pid));
  EXPECT_FALSE(openStatFiles().contains(childStat));

  source.reset();
  EXPECT_EQ(openStatFiles(), statFilesBefore);
  EXPECT_LE(openDescriptors().size(), descriptorsBefore);
}

// A pass that reads the last listing's processes still meets one started
// since: starting it handed out a pid.
TEST(ProcProcessListOnThisMachine, AProcessStartedBetweenPassesIsMet) {
  ProcProcessListSource source;
  source.readProcessList({});
  source.readProcessList({});
  QProcess child;
  child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
  ASSERT_TRUE(child.waitForStarted());
  EXPECT_TRUE(listsPid(source.readProcessList({}), child.processId()));
  child.kill();
  ASSERT_TRUE(child.waitForFinished());
  EXPECT_FALSE(listsPid(source.readProcessList({}), child.processId()));
}

// Two passes at once never share a file, and the one that puts its files
// back last closes them rather than leaking them.
TEST(ProcProcessListOnThisMachine, OverlappingPassesKeepOneFilePerProcess) {
  const QStringList statFilesBefore = openStatFiles();
  auto source = std::make_unique<ProcProcessListSource>();
  const auto passes = [&source] {
    for (int pass = 0; pass < 25; ++pass)
      EXPECT_TRUE(listsPid(source->readProcessList({}), ::getpid()));
  };
  std::thread first(passes);
  std::thread second(passes);
  first.join();
  second.join();

  QStringList statFiles = openStatFiles();
  EXPECT_EQ(statFiles.removeDuplicates(), 0);
  EXPECT_LE(statFiles.size() - statFilesBefore.size(), keptFileCap());
  source.reset();
  EXPECT_EQ(openStatFiles(), statFilesBefore);
}

TEST(CommandProcessList, AsksPsThroughTheRunner) {
  QString askedPath;
  QStringList askedArguments;
  const ProcessListReading reading = CommandProcessListSource().readProcessList(
      [&](const QString &path, const QStringList &arguments) {
        askedPath = path;
        askedArguments = arguments;
        return QStringLiteral("  1 0.0 0.1 16 /sbin/launchd\n");
      });
  EXPECT_EQ(reading.format, ProcessListFormat::psOutput);
  EXPECT_EQ(askedPath, "/bin/ps");
  EXPECT_EQ(askedArguments, QStringList({"-axo", "pid=,pcpu=,pmem=,rss=,comm="}));
  EXPECT_EQ(reading.psOutput, "  1 0.0 0.1 16 /sbin/launchd\n");
}

} // namespace
