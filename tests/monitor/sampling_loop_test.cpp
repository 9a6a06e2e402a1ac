/*
 * Checks the sampling pass of SystemMonitor against recorded sources, apart from one test that
 * runs the production readers on this host. Each Loop holds MonitorDoubles that supply fixed
 * process rows, a fixed memory text and a settable clock. A test runs refresh passes and then
 * settles, so that the results the background work queued are applied before anything is checked.
 * The checks cover history order and caps, the contents of the snapshot, the order in which a pass
 * publishes changes and runs its hooks, change batching, the timer that start creates, dropping a
 * stale pass, and ending child processes when the store is destroyed.
 */
#include "model/stored_json.h"
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "platform/json_file_preferences.h"
#include "platform/linux_process_launcher.h"
#include "platform/memory_secret_store.h"
#include "remote/tailscale_readers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaEnum>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <signal.h>

namespace {

// One recorded process; rssKB is in kilobytes, so its default of 1024 becomes 1.0 in the row's
// memory field.
struct Row {
  double cpu = 0;
  qint64 rssKB = 1024;
  QString command;
};

// The rows the /proc source would give, numbered from 1000 in list order.
QList<ProcessRow> processRows(const QList<Row> &rows) {
  // Each row gets pid 1000 + index, its cpu, a fixed 0.1, memory as rssKB / 1024 and its command;
  // for example, 204800 kB becomes 200.0 and 81817 kB about 79.9.
  QList<ProcessRow> list;
  for (qsizetype i = 0; i < rows.size(); ++i)
    list.append({1000 + i, rows[i].cpu, 0.1, double(rows[i].rssKB) / 1024.0, rows[i].command});
  return list;
}

// A fixed meminfo text, so that every pass reads the same memory figures; the first test relies on
// it giving a memory pressure above zero.
const QString kMeminfo = QStringLiteral("MemTotal:       16000000 kB\n"
                                        "MemFree:         1000000 kB\n"
                                        "MemAvailable:    4000000 kB\n"
                                        "Active:          6000000 kB\n"
                                        "Unevictable:      200000 kB\n");

// A store on recorded sources whose passes can be run to their end.
struct Loop {
  // The doubles must be set before make, because the monitor is built from doubles.services() at
  // that point.
  MonitorDoubles doubles;
  std::unique_ptr<SystemMonitor> monitor;

  // Every Loop reads kMeminfo for both the memory figures and the pressure input, so memory
  // results do not depend on the host.
  Loop() {
    doubles.memory = std::make_shared<RecordedMemorySource>(
        MemoryTexts{MemoryTextFormat::procMeminfo, {}, kMeminfo},
        MemoryPressureInput{MemoryTextFormat::procMeminfo, kMeminfo});
  }
  // Replaces any earlier monitor; tests call record and change the doubles before this.
  SystemMonitor &make() {
    monitor = std::make_unique<SystemMonitor>(doubles.services());
    return *monitor;
  }
  void record(const QList<Row> &rows) { doubles.processRows->setRows(processRows(rows)); }
  // Waits for every running pass and applies what they queued.
  void settle() {
    // Blocks until every pass started by refresh has finished on its background thread.
    monitor->waitForBackgroundWork();
    // Pass results come back as posted events to this thread; without this delivery the snapshot
    // and history would stay as they were.
    QCoreApplication::sendPostedEvents();
  }
  void pass() {
    monitor->refresh();
    settle();
  }
};

// An absent or undecodable stored value gives an empty list, so a comparison against it fails
// instead of throwing.
QList<HistoryPoint> storedHistory(const MonitorDoubles &doubles) {
  return decodeHistoryPoints(doubles.preferences->value(SystemMonitor::historyKey()).toByteArray())
      .value_or(QList<HistoryPoint>{});
}

// Keeps the order of the impacts, so tests can check the ranking as well as the members.
QStringList names(const QList<AppImpact> &impacts) {
  QStringList list;
  for (const AppImpact &impact : impacts)
    list.append(impact.name);
  return list;
}

TEST(SamplingLoop, TwoPassesGiveTwoHistoryPointsInOrder) {
  Loop loop;
  loop.record({{12.5, 204800, QStringLiteral("/usr/bin/tool-a")}});
  SystemMonitor &monitor = loop.make();

  // The clock reading at the time of each pass becomes the date of that pass's snapshot and
  // history point.
  loop.doubles.clock->set(1000.0);
  loop.pass();
  loop.doubles.clock->set(1004.0);
  loop.pass();

  ASSERT_TRUE(monitor.snapshot());
  const SystemSnapshot &snapshot = *monitor.snapshot();
  EXPECT_EQ(snapshot.sampledAt, 1004.0);
  const QList<HistoryPoint> history = monitor.history();
  ASSERT_EQ(history.size(), 2);
  EXPECT_EQ(history[0].date, 1000.0);
  EXPECT_EQ(history[1].date, 1004.0);
  EXPECT_EQ(history[1].cpu, snapshot.cpuPercent);
  EXPECT_EQ(history[1].memory, snapshot.memory.pressure);
  EXPECT_GT(history[1].memory, 0.0);
  EXPECT_NE(history[0].id, history[1].id);
  // Saved with the first pass; the next save waits for the spacing.
  EXPECT_EQ(storedHistory(loop.doubles), history.mid(0, 1));
  // Each pass counts the app group once; the group name is the command's file name, so
  // /usr/bin/tool-a counts as tool-a, twice.
  EXPECT_EQ(monitor.topAppSamples(), (AppSampleCounts{{QStringLiteral("tool-a"), 2}}));
}

// Lists `older` in the first pass and holds that pass inside its listing
// until the test lets go; every later pass lists `newer`.
class GatedProcessList final : public ProcessListSource {
public:
  // The older rows are returned only by the first call; every later call returns the newer rows at
  // once.
  GatedProcessList(QList<ProcessRow> older, QList<ProcessRow> newer)
      : older_(std::move(older)), newer_(std::move(newer)) {}
  ProcessListReading readProcessList(const CommandTextRunner &) override {
    // exchange makes exactly one caller see false, even when passes on different threads arrive
    // together; that caller becomes the gated first pass.
    if (gated_.exchange(true)) return {ProcessListFormat::rows, {}, newer_};
    // Tells the test that the first pass is inside its listing, then blocks that pass until the
    // test releases open.
    held.release();
    open.acquire();
    return {ProcessListFormat::rows, {}, older_};
  }
  QSemaphore held;
  QSemaphore open;

private:
  const QList<ProcessRow> older_;
  const QList<ProcessRow> newer_;
  // Atomic because readProcessList runs on the threads of the background passes.
  std::atomic<bool> gated_{false};
};

TEST(SamplingLoop, APassThatFinishesAfterANewerOneIsDropped) {
  Loop loop;
  auto gate = std::make_shared<GatedProcessList>(
      processRows({{5.0, 4096, QStringLiteral("/usr/bin/older")}}),
      processRows({{5.0, 4096, QStringLiteral("/usr/bin/newer")}}));
  loop.doubles.processList = gate;
  SystemMonitor &monitor = loop.make();

  loop.doubles.clock->set(1000.0);
  monitor.refresh();
  // Waits until the first pass is held, so the second refresh is certain to start after it.
  gate->held.acquire();
  loop.doubles.clock->set(1004.0);
  monitor.refresh();
  // The newer pass applies while the older one is still blocked; the long limit only guards
  // against a slow host.
  ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.snapshot().has_value(); }, 60000));

  // The older pass now finishes, with a later date than the newer one.
  loop.doubles.clock->set(1008.0);
  gate->open.release();
  loop.settle();

  // The older pass finished last and with the later clock reading, yet its result is dropped
  // because a pass started after it had already applied.
  EXPECT_EQ(monitor.snapshot()->sampledAt, 1004.0);
  ASSERT_EQ(monitor.latestProcesses().size(), 1);
  EXPECT_EQ(monitor.latestProcesses()[0].command, "/usr/bin/newer");
  ASSERT_EQ(monitor.history().size(), 1);
  EXPECT_EQ(monitor.history()[0].date, 1004.0);
  EXPECT_EQ(monitor.topAppSamples(), (AppSampleCounts{{QStringLiteral("newer"), 1}}));

  // Later passes still apply.
  loop.doubles.clock->set(1012.0);
  loop.pass();
  ASSERT_EQ(monitor.history().size(), 2);
  EXPECT_EQ(monitor.history()[1].date, 1012.0);
}

TEST(SamplingLoop, ApplyPublishesThenRunsTheAutomationHooks) {
  Loop loop;
  loop.record({{40.0, 409600, QStringLiteral("/usr/bin/tool-a")}});
  // Every path counts as executable, so tailscaleClientPath() resolves and both scripted status
  // commands are run.
  loop.doubles.isExecutableFile = [](const QString &) { return true; };
  // One peer in the JSON answer gives the one device checked below; the health line in the text
  // answer gives the issue "relay down".
  loop.doubles.launcher->scriptOutput(
      tailscaleClientPath(), {QStringLiteral("status"), QStringLiteral("--json")},
      R"({"Peer": {"nodekey:aa": {"HostName": "zeta", "Online": true, "OS": "macOS"}}})");
  loop.doubles.launcher->scriptOutput(tailscaleClientPath(), {QStringLiteral("status")},
                                      "# Health check:\n#     - relay down\n");
  SystemMonitor &monitor = loop.make();

  QStringList trace;
  // Turns each Property value into its enum key, such as "snapshot", so that change signals and
  // hook names land in one trace.
  const QMetaEnum properties = QMetaEnum::fromType<SystemMonitor::Property>();
  QObject::connect(&monitor, &SystemMonitor::changed, [&](SystemMonitor::Property property) {
    trace.append(QString::fromLatin1(properties.valueToKey(int(property))));
  });
  monitor.setAutomationHookObserver([&](const QString &hook) { trace.append(hook); });
  QObject::connect(&monitor, &SystemMonitor::changesSettled, [&] { trace.append("settled"); });

  loop.pass();

  // The hooks may publish of their own once they do something; only the
  // order of the steps named here is fixed. The whole pass settles once,
  // at its very end.
  const QStringList steps{
      "snapshot",        "tailDevices",     "tailscaleHealthIssues", "history",
      "sessionInsights", "recommendations", "applyAutoRules",        "sendHighLoadWarningIfNeeded",
      "settled"};
  QStringList seen = trace;
  // Drops anything the hooks may publish of their own, leaving only the steps whose order is
  // fixed.
  seen.removeIf([&](const QString &entry) { return !steps.contains(entry); });
  EXPECT_EQ(seen, steps);
  EXPECT_EQ(trace.last(), "settled");
  EXPECT_EQ(monitor.tailDevices().size(), 1);
  EXPECT_EQ(monitor.tailscaleHealthIssues(), QStringList{"relay down"});
}

TEST(SamplingLoop, AChangeBatchSettlesOnceWhenTheOutermostClosesAfterAChange) {
  Loop loop;
  SystemMonitor &monitor = loop.make();
  int changes = 0;
  int settled = 0;
  QObject::connect(&monitor, &SystemMonitor::changed, [&] { ++changes; });
  QObject::connect(&monitor, &SystemMonitor::changesSettled, [&] { ++settled; });

  {
    // Batches nest: changed is emitted at each change, and changesSettled only when the outermost
    // batch ends after at least one change.
    const SystemMonitor::ChangeBatch outer(monitor);
    {
      const SystemMonitor::ChangeBatch inner(monitor);
      monitor.assignLastAction(QStringLiteral("one"));
    }
    EXPECT_EQ(changes, 1) << "each change is still told at once";
    EXPECT_EQ(settled, 0) << "an inner batch does not settle the outer one";
    EXPECT_TRUE(monitor.inChangeBatch());
    monitor.assignLastAction(QStringLiteral("two"));
  }
  EXPECT_EQ(settled, 1);
  EXPECT_FALSE(monitor.inChangeBatch());

  {
    const SystemMonitor::ChangeBatch unchanged(monitor);
    // Assigning the value already held is not a change, so this batch ends without settling.
    monitor.assignLastAction(QStringLiteral("two"));
  }
  EXPECT_EQ(settled, 1) << "a batch in which nothing changed settles nothing";
  monitor.assignLastAction(QStringLiteral("three"));
  EXPECT_EQ(settled, 1) << "a change outside a batch is settled as it is told";
}

TEST(SamplingLoop, StartSamplesOnceAndKeepsOneTimer) {
  Loop loop;
  loop.record({{1.0, 4096, QStringLiteral("/usr/bin/tool-a")}});
  SystemMonitor &monitor = loop.make();
  QStringList hooks;
  monitor.setAutomationHookObserver([&](const QString &hook) { hooks.append(hook); });

  // The first start configures notification categories, runs one pass and creates the timer; the
  // second start must add neither a pass nor a timer.
  monitor.start();
  QTimer *timer = monitor.timer();
  monitor.start();
  loop.settle();

  EXPECT_EQ(hooks, (QStringList{"configureNotificationCategories", "applyAutoRules",
                                "sendHighLoadWarningIfNeeded"}));
  EXPECT_EQ(monitor.history().size(), 1);
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(monitor.timer(), timer);
  EXPECT_TRUE(timer->isActive());
  // Passes repeat every 4000 ms.
  EXPECT_EQ(timer->interval(), 4000);

  monitor.stop();
  // stop discards the timer, and a later start leaves it unset while isStarted still reports true.
  EXPECT_EQ(monitor.timer(), nullptr);
  monitor.start();
  EXPECT_EQ(monitor.timer(), nullptr);
  EXPECT_TRUE(monitor.isStarted());
}

TEST(SamplingLoop, SnapshotKeepsTheBusiest120ProcessesAndEveryRowInListOrder) {
  // The test runs once with more rows than the cap of 120 and once with exactly 120.
  for (const int count : {500, 120}) {
    // Distinct loads two points apart, listed out of order.
    QList<Row> rows;
    for (int i = 0; i < count; ++i)
      rows.append({((i * 7) % count) * 2.0, 1024, QStringLiteral("/usr/bin/worker")});
    Loop loop;
    loop.record(rows);
    SystemMonitor &monitor = loop.make();
    loop.pass();

    const QList<ProcessSample> &latest = monitor.latestProcesses();
    ASSERT_EQ(latest.size(), count);
    // latestProcesses keeps every row in listing order, from pid 1000 to pid 1000 + count - 1.
    EXPECT_EQ(latest.front().pid, 1000);
    EXPECT_EQ(latest.back().pid, 1000 + count - 1);
    const QList<ProcessSample> &top = monitor.snapshot()->topProcesses;
    ASSERT_EQ(top.size(), 120) << count;
    for (int i = 0; i < 120; ++i)
      EXPECT_EQ(top[i].cpu, (count - 1 - i) * 2.0) << count;
  }
}

TEST(SamplingLoop, AppGroupsAreFilteredByLoadAndCutTo14) {
  QList<Row> twenty;
  QStringList busiest;
  for (int i = 1; i <= 20; ++i) {
    // Zero-padded, so the names read tool-01 to tool-20.
    const QString name = QStringLiteral("tool-%1").arg(i, 2, 10, QLatin1Char('0'));
    twenty.append({i * 4.0, 1024, QStringLiteral("/usr/bin/") + name});
    // Groups 7 to 20 are the 14 busiest, at 28 to 80 percent; prepend lists them from busiest to
    // least busy.
    if (i > 6) busiest.prepend(name);
  }
  const struct {
    const char *what;
    QList<Row> rows;
    QStringList expected;
  } cases[] = {
      {"thresholds",
       {{0.9, 1024, QStringLiteral("/usr/bin/tool-a")},
        {0.0, 81817, QStringLiteral("/usr/bin/tool-b")}, // 79.9 MB
        {1.0, 1024, QStringLiteral("/usr/bin/tool-c")},
        {0.0, 81920, QStringLiteral("/usr/bin/tool-d")}}, // 80.0 MB
       {QStringLiteral("tool-d"), QStringLiteral("tool-c")}},
      {"twenty qualifying groups", twenty, busiest},
  };
  for (const auto &c : cases) {
    Loop loop;
    loop.record(c.rows);
    SystemMonitor &monitor = loop.make();
    loop.pass();
    EXPECT_EQ(names(monitor.snapshot()->appImpacts), c.expected) << c.what;
  }
}

// With no tick readings, CPU is the sum of process loads divided by the processor count and capped
// at 100.
TEST(SamplingLoop, CPUFallsBackToTheProcessSumCapped) {
  const HostCPULoadTicks start{};
  const HostCPULoadTicks quarterBusy{25, 0, 75, 0};
  const struct {
    QList<double> cpus;
    int processors;
    QList<std::optional<HostCPULoadTicks>> ticks;
    double expected;
  } cases[] = {
      {{100, 100, 50}, 4, {}, 62.5},
      {{300, 300, 300}, 8, {}, 100.0},
      {{300, 300, 300}, 8, {start, quarterBusy}, 25.0},
  };
  for (const auto &c : cases) {
    Loop loop;
    QList<Row> rows;
    for (double cpu : c.cpus)
      rows.append({cpu, 1024, QStringLiteral("/usr/bin/tool")});
    loop.record(rows);
    loop.doubles.activeProcessorCount = c.processors;
    loop.doubles.cpuTicks = std::make_shared<ScriptedCPUTicksSource>(c.ticks);
    SystemMonitor &monitor = loop.make();
    loop.pass();
    EXPECT_EQ(monitor.snapshot()->cpuPercent, c.expected) << c.processors;
  }
}

TEST(SamplingLoop, HistoryKeepsTheNewest180) {
  // 720 is as many points as loading keeps; after one pass, only the newest 180 remain.
  for (const int loaded : {180, 720}) {
    QList<HistoryPoint> points;
    for (int i = 0; i < loaded; ++i)
      points.append(HistoryPoint(newUuid(), i, 10, 20));
    Loop loop;
    loop.doubles.preferences->setValue(SystemMonitor::historyKey(), *encodeHistoryPoints(points));
    loop.doubles.clock->set(5000.0);
    SystemMonitor &monitor = loop.make();
    ASSERT_EQ(monitor.history().size(), loaded);
    loop.pass();

    const QList<HistoryPoint> history = monitor.history();
    ASSERT_EQ(history.size(), 180) << loaded;
    // The newest 179 loaded points plus the new one are kept; with 720 loaded, the first kept
    // point is points[541].
    EXPECT_EQ(history.front(), points[loaded - 179]) << loaded;
    EXPECT_EQ(history.back().date, 5000.0);
    // The trimmed list is also what gets saved.
    EXPECT_EQ(storedHistory(loop.doubles), history) << loaded;
  }
}

TEST(SamplingLoop, TopAppCounterIsCutToThe40MostCountedAt81Names) {
  Loop loop;
  loop.record({{50.0, 4096, QStringLiteral("/usr/bin/newcomer")}});
  SystemMonitor &monitor = loop.make();
  AppSampleCounts counts;
  AppSampleCounts mostCounted;
  // 80 groups counted 100 to 179, plus newcomer from this pass, make 81 names; the cut keeps the
  // 40 counted 140 to 179, and newcomer, counted once, is dropped.
  for (int i = 0; i < 80; ++i) {
    const QString name = QStringLiteral("group-%1").arg(i, 2, 10, QLatin1Char('0'));
    counts.insert(name, 100 + i);
    if (i >= 40) mostCounted.insert(name, 100 + i);
  }
  monitor.assignTopAppSamples(counts);

  loop.pass();
  EXPECT_EQ(monitor.topAppSamples(), mostCounted);
}

// An empty listing still produces a snapshot with CPU 0 and a history point, and the stored counts
// are left unchanged.
TEST(SamplingLoop, EmptyProcessListGivesAnEmptySnapshotAndCountsNothing) {
  Loop loop;
  loop.record({});
  SystemMonitor &monitor = loop.make();
  const AppSampleCounts counts{{QStringLiteral("tool-a"), 3}};
  monitor.assignTopAppSamples(counts);

  loop.pass();

  ASSERT_TRUE(monitor.snapshot());
  EXPECT_TRUE(monitor.snapshot()->topProcesses.isEmpty());
  EXPECT_TRUE(monitor.snapshot()->appImpacts.isEmpty());
  EXPECT_EQ(monitor.snapshot()->cpuPercent, 0.0);
  EXPECT_TRUE(monitor.latestProcesses().isEmpty());
  EXPECT_EQ(monitor.topAppSamples(), counts);
  EXPECT_EQ(monitor.history().size(), 1);
}

// A worker blocked on a child that ignores SIGTERM must not hold the quit: the
// store's end stops the child long before its own deadline and waits only a
// bounded time. With the signals lost (a child the kernel holds), the wait is
// bounded all the same.
TEST(SamplingLoop, DestroyingTheStoreEndsRunningChildrenWithoutWaitingOnThem) {
  for (const bool signalsLost : {false, true}) {
    SCOPED_TRACE(signalsLost ? "signals lost" : "signals arrive");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString pidFile = folder.filePath("pid");
    const QString script = folder.filePath("stubborn");
    {
      QFile file(script);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      // The script ignores SIGTERM, writes its shell pid to pidFile and then loops for ever, so
      // the only way the command ends is by being stopped.
      file.write(QStringLiteral("#!/bin/sh\ntrap '' TERM\necho $$ > '%1'\n"
                                "while :; do sleep 1; done\n")
                     .arg(pidFile)
                     .toUtf8());
      file.close();
      ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    auto launcher = std::make_shared<LinuxProcessLauncher>(
        [&](const QString &path) { return path == "/usr/bin/du" ? script : QString(); }, 0.2);
    // Puts a bound on how long the launcher waits for a stopped child to exit.
    launcher->setReapWaitSeconds(0.3);
    // Drops every signal, so the child never hears from the store; the test kills it itself
    // afterwards.
    if (signalsLost) launcher->setSignalSender([](qint64, int) {});
    MonitorDoubles doubles;
    MonitorServices services = doubles.services();
    services.launcher = launcher;
    auto monitor = std::make_unique<SystemMonitor>(services);
    SystemMonitor *store = monitor.get();
    // Runs on the pool so that this thread stays free to destroy the store while the 600 s command
    // is still running.
    monitor->longJobPool().start([store] { store->runCommand("/usr/bin/du", {"-sk", "/"}, 600); });

    QElapsedTimer timer;
    timer.start();
    qint64 pid = 0;
    // Polls for up to 10 s until the script has written its pid, which proves the child is
    // running.
    while (pid <= 0 && timer.elapsed() < 10000) {
      QThread::msleep(10);
      QFile file(pidFile);
      if (file.open(QIODevice::ReadOnly)) pid = file.readAll().trimmed().toLongLong();
    }
    ASSERT_GT(pid, 0);

    timer.restart();
    // Destroying the store has to stop the running child and return without waiting out the 600 s
    // deadline.
    monitor.reset();
    EXPECT_LT(timer.elapsed(), 60000); // not the 600 s the command was given
    if (signalsLost) ::kill(static_cast<pid_t>(pid), SIGKILL);
    timer.restart();
    // kill with signal 0 succeeds only while the process exists; this waits up to 10 s for it to
    // go.
    while (::kill(static_cast<pid_t>(pid), 0) == 0 && timer.elapsed() < 10000)
      QThread::msleep(20);
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0);
  }
}

// The production readers on this machine, with preferences in a folder of
// the test's own and the keychain left out (sampling never touches it).
TEST(SamplingLoopOnThisMachine, TwoRealPassesGiveAFullSnapshot) {
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  const QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME points at the temporary folder only while the production services are built,
  // so the preferences file is created there; the old value or its absence is restored afterwards.
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  MonitorServices services = MonitorServices::production({QStringLiteral("tarnwick")});
  if (savedConfigHome.isNull())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", savedConfigHome);
  // Sampling does not need the system keychain, so secrets live in memory.
  services.secrets = std::make_shared<MemorySecretStore>();
  SystemMonitor monitor(services);

  // The same steps as Loop::pass, written out because there is no Loop here.
  for (int i = 0; i < 2; ++i) {
    monitor.refresh();
    monitor.waitForBackgroundWork();
    QCoreApplication::sendPostedEvents();
  }

  ASSERT_TRUE(monitor.snapshot());
  const SystemSnapshot &snapshot = *monitor.snapshot();
  EXPECT_GT(snapshot.memory.totalGB, 0.0);
  EXPECT_FALSE(snapshot.topProcesses.isEmpty());
  // A quiet host may have no app group above the cut, so none is required.
  EXPECT_GE(snapshot.cpuPercent, 0.0);
  EXPECT_LE(snapshot.cpuPercent, 100.0);
  ASSERT_EQ(monitor.history().size(), 2);
  // The dates come from the real clock, so they can only be checked not to go backwards.
  EXPECT_LE(monitor.history()[0].date, monitor.history()[1].date);
  // The writer holds changes for a moment; wait for it before looking.
  JsonFilePreferences::flush();
  EXPECT_TRUE(QFile::exists(config.filePath(QStringLiteral("tarnwick/preferences.json"))));
}

} // namespace
