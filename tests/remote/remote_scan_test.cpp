/*
 * Tests scanRemoteMacs from end to end. GatedSSHLauncher stands in for ssh and answers each target
 * with canned output. A target can be held behind a semaphore until the test opens it, which
 * mimics an unreachable Mac. ScanStore wires the launcher into a SystemMonitor with the username
 * "me", so every target is "me@address". The tests check which devices are scanned, which address
 * is used, the status messages, how failed or unreadable answers are reported, that sampling
 * continues while a scan waits, and that a scan finishing after a newer one is dropped.
 */
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "remote/remote_sampling.h"
#include "support/store_steps.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Status = RemoteHealth::Status;

const QString kSSH = QStringLiteral("/usr/bin/ssh");
// With 4 cores, cpu=40 parses to 10%. The one process, "tool", forms the single app group.
const QByteArray kHealthyAnswer =
    "cpu=40\ncores=4\nmem=30\nos=14.5\nproc=7|9.0|120|/usr/bin/tool\n";

// Answers ssh by target (the seventh argument). A target with a gate waits
// until the test opens it, the way an unreachable Mac holds a scan until its
// deadline; every wait is bounded.
class GatedSSHLauncher final : public ProcessLauncher {
public:
  void answer(const QString &target, const QByteArray &output) {
    QMutexLocker lock(&mutex_);
    answers_.insert(target, output);
  }
  void gate(const QString &target) {
    QMutexLocker lock(&mutex_);
    gates_.insert(target, std::make_shared<QSemaphore>());
  }
  void open(const QString &target) {
    QMutexLocker lock(&mutex_);
    gates_.value(target)->release();
  }
  QList<QStringList> sshCalls() const {
    QMutexLocker lock(&mutex_);
    return calls_;
  }
  QList<double> deadlines() const {
    QMutexLocker lock(&mutex_);
    return deadlines_;
  }

  // Ignores anything that is not ssh with at least seven arguments. It then logs the call and its
  // deadline and takes the target's gate under the lock. The wait happens outside the lock so that
  // open() can run from the test thread. A gated call waits at most 10 seconds, then answers from
  // answers_, which is empty for an unknown target.
  LaunchResult run(const QString &executable, const QStringList &arguments,
                   double deadlineSeconds) override {
    LaunchResult result;
    if (executable != kSSH || arguments.size() < 7) return result;
    const QString target = arguments[6];
    std::shared_ptr<QSemaphore> gate;
    {
      QMutexLocker lock(&mutex_);
      calls_.append(arguments);
      deadlines_.append(deadlineSeconds);
      gate = gates_.value(target);
    }
    if (gate) gate->tryAcquire(1, 10'000);
    QMutexLocker lock(&mutex_);
    result.launched = true;
    result.standardOutput = answers_.value(target);
    return result;
  }

private:
  mutable QMutex mutex_;
  QHash<QString, QByteArray> answers_;
  QHash<QString, std::shared_ptr<QSemaphore>> gates_;
  QList<QStringList> calls_;
  QList<double> deadlines_;
};

TailDevice mac(const QString &id, QList<QString> addresses, const QString &os = "macOS",
               bool online = true, bool inMagicSock = true) {
  return TailDevice(id, id, id + ".tail", online, std::move(addresses), os, true, inMagicSock, "",
                    "");
}

struct ScanStore {
  MonitorDoubles doubles;
  std::shared_ptr<GatedSSHLauncher> ssh = std::make_shared<GatedSSHLauncher>();
  std::unique_ptr<SystemMonitor> monitor;

  // The launcher is shared through services.launcher, so the test keeps its handle and can gate,
  // open and inspect calls.
  ScanStore() {
    MonitorServices services = doubles.services();
    services.launcher = ssh;
    monitor = std::make_unique<SystemMonitor>(services);
    monitor->assignSshUsername(QStringLiteral("me"));
  }
  void settle() { settleStore(*monitor); }
  QStringList actions() const { return eventDetails(*monitor, QStringLiteral("Action")); }
};

TEST(RemoteScan, OnlyOnlineMacsAreScannedAndTheMessagesCountThem) {
  const struct {
    const char *what;
    QList<TailDevice> devices;
    QStringList messages;
    qsizetype records;
  } cases[] = {
      {"nothing to scan",
       {mac("phone", {"100.64.0.2"}, "iOS"), mac("off", {"100.64.0.3"}, "macOS", false)},
       {"No online Tailscale Macs are available to scan."},
       0},
      {"one Mac",
       {mac("a", {"fd7a::1", "100.64.0.1"}), mac("linux", {"100.64.0.5"}, "linux")},
       {"Scanning 1 remote Mac over Tailscale...", "Remote scan complete: 1 of 1 Mac responded."},
       1},
      {"two Macs, one silent",
       {mac("a", {"100.64.0.1"}), mac("b", {"fd7a::2"}, "MACOS")},
       {"Scanning 2 remote Macs over Tailscale...", "Remote scan complete: 1 of 2 Macs responded."},
       2},
  };
  for (const auto &c : cases) {
    ScanStore store;
    store.ssh->answer("me@100.64.0.1", kHealthyAnswer);
    store.monitor->assignTailDevices(c.devices);
    store.monitor->scanRemoteMacs();
    // A scan is in progress only until settle() lets it finish, and only when there is something
    // to scan.
    EXPECT_EQ(store.monitor->remoteScanInProgress(), c.records > 0) << c.what;
    store.settle();
    EXPECT_EQ(store.actions(), c.messages) << c.what;
    EXPECT_EQ(store.monitor->lastAction(), c.messages.last()) << c.what;
    EXPECT_EQ(store.monitor->remoteHealth().size(), c.records) << c.what;
    EXPECT_FALSE(store.monitor->remoteScanInProgress()) << c.what;
  }
}

TEST(RemoteScan, EachMacGetsOneRecordAndSSHRunsOnlyForUsableTargets) {
  ScanStore store;
  store.ssh->answer("me@100.64.0.1", kHealthyAnswer);
  store.ssh->answer("me@fd7a::2", "me@fd7a::2: Permission denied (publickey).\r\n");
  store.monitor->assignTailscaleHealthIssues({"Tailscale could not connect to any relay server."});
  store.monitor->assignProtectedAppNames({"tool"});
  store.monitor->assignTailDevices({
      mac("a", {"fd7a::1", "100.64.0.1"}),
      mac("b", {"fd7a::2", "fd7a::3"}),
      mac("nopath", {"100.64.0.4"}, "macOS", true, false),
      mac("none", {}),
      mac("bad", {"-oProxyCommand=x"}),
  });
  store.monitor->scanRemoteMacs();
  store.settle();

  const QList<RemoteHealth> &records = store.monitor->remoteHealth();
  ASSERT_EQ(records.size(), 5);
  // Records keep device order. "a" takes its IPv4 address, and its CPU is 40 / 4 = 10.
  const RemoteHealth &a = records[0];
  EXPECT_EQ(a.address, "100.64.0.1");
  EXPECT_EQ(a.status, Status::reachable);
  EXPECT_EQ(a.cpuPercent, 10.0);
  EXPECT_EQ(a.summary, "Remote sample received.");
  ASSERT_EQ(a.appImpacts.size(), 1);
  // "tool" is in the protected names, so the protected count of the single group becomes 1.
  EXPECT_EQ(a.appImpacts[0].protectedCount, 1); // the Never Quit copy reached the worker
  // "b" has only IPv6 addresses, so the first one is used.
  EXPECT_EQ(records[1].address, "fd7a::2");
  EXPECT_EQ(records[1].status, Status::authNeeded);
  EXPECT_EQ(records[1].summary, "Auth Needed");
  // A device outside the magic socket, one with no address and one whose address begins with "-"
  // each get a record without running ssh.
  EXPECT_EQ(records[2].status, Status::noTailnetPath);
  EXPECT_EQ(records[3].address, "no address");
  EXPECT_EQ(records[3].status, Status::noAddress);
  EXPECT_EQ(records[4].summary, "Invalid SSH target");

  const QList<QStringList> calls = store.ssh->sshCalls();
  ASSERT_EQ(calls.size(), 2);
  EXPECT_EQ(calls[0], remoteSSHArguments("me@100.64.0.1"));
  EXPECT_EQ(calls[1][6], "me@fd7a::2");
  // Each ssh run gets a 5-second deadline.
  EXPECT_EQ(store.ssh->deadlines(), (QList<double>{5.0, 5.0}));

  // Only the reachable Mac leaves a history point and a top-app count.
  ASSERT_EQ(store.monitor->remoteHistory().size(), 1);
  // History and counter keys use the device's ".tail" DNS name, not the chosen address.
  EXPECT_EQ(store.monitor->remoteHistory()[0].hostName, "a.tail");
  EXPECT_EQ(store.monitor->remoteTopAppSamples().keys(), QStringList{"a.tail: tool"});
}

// An answer that could not be read says why, instead of reading as a Mac
// that was never set up.
TEST(RemoteScan, AnAnswerTooLongOrNotUTF8SaysSo) {
  // A 1 KiB answer with outputOverflowed set must be reported as too long, not parsed.
  LaunchResult tooLong{true, false, 0, QByteArray(1024, 'x'), 1};
  tooLong.outputOverflowed = true;
  const struct {
    const char *what;
    LaunchResult result;
    QString summary;
    QString hint;
    QString recommendation;
  } cases[] = {
      {"too long", tooLong, "Remote answer too long",
       "The SSH answer from 100.64.0.1 was too long, so it was not used. Check what the remote "
       "Mac prints over SSH, then retry.",
       "The SSH answer from this host was too long, so it was not used. Check what the remote "
       "Mac prints over SSH, then retry."},
      {"not UTF-8",
       {true, false, 0, "cpu=40\nmem=30\nproc=7|1|1|caf\xe9\n", 1},
       "Remote answer unreadable",
       "The SSH answer from 100.64.0.1 was not valid UTF-8 text, so it was not read. Check what "
       "the remote Mac prints over SSH, then retry.",
       "The SSH answer from this host was not valid UTF-8 text, so it was not read. Check what "
       "the remote Mac prints over SSH, then retry."},
      {"an ordinary silence",
       {true, false, 255, "", 1},
       "Needs Setup",
       "Confirm the remote Mac is awake, Tailscale is connected, Remote Login is enabled, and your "
       "SSH key is allowed.",
       "Confirm the remote Mac is awake, Tailscale is connected, Remote Login is enabled, and your "
       "SSH key is allowed."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    MonitorDoubles doubles;
    doubles.launcher->scriptForAnyArguments(kSSH, c.result);
    SystemMonitor monitor(doubles.services());
    monitor.assignSshUsername(QStringLiteral("me"));
    monitor.assignTailDevices({mac("a", {"100.64.0.1"})});
    monitor.scanRemoteMacs();
    settleStore(monitor);
    ASSERT_EQ(monitor.remoteHealth().size(), 1);
    const RemoteHealth &record = monitor.remoteHealth().first();
    // Each of the three cases is unknown and offline. Only the summary, hint and recommendation
    // tell them apart.
    EXPECT_EQ(record.status, Status::unknown);
    EXPECT_FALSE(record.online);
    EXPECT_EQ(record.summary, c.summary);
    EXPECT_EQ(record.setupHint, c.hint);
    EXPECT_EQ(record.recommendation, c.recommendation);
  }
}

TEST(RemoteScan, TheWindowKeepsSamplingWhileUnreachableMacsHoldTheScan) {
  ScanStore store;
  const QStringList targets{"me@100.64.0.1", "me@100.64.0.2", "me@100.64.0.3"};
  for (const QString &target : targets)
    store.ssh->gate(target);
  store.monitor->assignTailDevices(
      {mac("a", {"100.64.0.1"}), mac("b", {"100.64.0.2"}), mac("c", {"100.64.0.3"})});
  store.monitor->scanRemoteMacs();

  // With every target gated, a normal refresh must still finish and produce a snapshot while the
  // remote scan stays in progress.
  store.monitor->refresh();
  store.monitor->samplingPool().waitForDone();
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(store.monitor->snapshot().has_value());
  EXPECT_TRUE(store.monitor->remoteScanInProgress());
  EXPECT_TRUE(store.monitor->remoteHealth().isEmpty());

  for (const QString &target : targets)
    store.ssh->open(target);
  store.settle();
  EXPECT_EQ(store.monitor->remoteHealth().size(), 3);
  EXPECT_FALSE(store.monitor->remoteScanInProgress());
}

TEST(RemoteScan, AScanThatEndsAfterANewerOneIsDropped) {
  ScanStore store;
  store.ssh->gate("me@100.64.0.1");
  store.ssh->gate("me@100.64.0.2");
  store.monitor->assignTailDevices({mac("old", {"100.64.0.1"})});
  // The first scan is held at its gate, and the second scan over a new device list replaces it.
  store.monitor->scanRemoteMacs();
  store.monitor->assignTailDevices({mac("new", {"100.64.0.2"})});
  store.monitor->scanRemoteMacs();

  store.ssh->open("me@100.64.0.2");
  const QDeadlineTimer limit(10'000);
  // Pumps posted events for up to 10 seconds until the newer scan's result arrives.
  while (store.monitor->remoteHealth().isEmpty() && !limit.hasExpired())
    QCoreApplication::sendPostedEvents();
  ASSERT_EQ(store.monitor->remoteHealth().size(), 1);
  EXPECT_EQ(store.monitor->remoteHealth()[0].id, "new");
  EXPECT_FALSE(store.monitor->remoteScanInProgress());

  // Releasing the older scan afterwards must neither replace the records nor add a second
  // completion message.
  store.ssh->open("me@100.64.0.1");
  store.settle();
  ASSERT_EQ(store.monitor->remoteHealth().size(), 1);
  EXPECT_EQ(store.monitor->remoteHealth()[0].id, "new");
  EXPECT_EQ(store.actions().filter("Remote scan complete").size(), 1);
}

} // namespace
