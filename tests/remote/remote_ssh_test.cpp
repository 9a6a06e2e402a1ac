// The sampling of one Mac, the remote actions and the copied commands against
// the real OpenSSH server of the shared loopback fixture.

#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "remote/remote_sampling.h"
#include "support/ssh_server_fixture.h"
#include "support/store_steps.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

namespace {

using Status = RemoteHealth::Status;

// Generous: the deadline of a scan is tested with the scripted launcher; here
// a loaded machine must not turn a reachable Mac into a timeout.
constexpr double kTestDeadlineSeconds = 30.0;

using namespace sshd_fixture;

class SSHServerTest : public SSHServerFixture {
protected:
  // Samples 127.0.0.1 through the store's ssh runner, with "/usr/bin/ssh"
  // mapped to a wrapper that adds a client configuration of this case.
  RemoteHealth sample(const QString &caseName, quint16 port, const QString &identity,
                      const QString &knownHosts) {
    const QString wrapper = sshWrapper(caseName, port, identity, knownHosts);
    MonitorDoubles doubles;
    MonitorServices services = doubles.services();
    services.launcher = launcherFor(wrapper);
    SystemMonitor monitor(services);

    const TailDevice device("node", "node", "node.tail", true, {"127.0.0.1"}, "macOS", true, true,
                            "", "");
    RemoteScanSettings settings;
    settings.sshUsername = currentUserName();
    return sampleRemoteDevice(
        device, settings,
        [&monitor](const QStringList &arguments, double) {
          return monitor.runSSH(arguments, kTestDeadlineSeconds);
        },
        0);
  }
};

TEST_F(SSHServerTest, ALinuxPeerAnswersTheSamplingScript) {
  const RemoteHealth health = sample("reachable", port_, path("client_key"), path("known_hosts"));
  EXPECT_EQ(health.status, Status::reachable) << health.summary.toStdString();
  EXPECT_TRUE(health.online);
  ASSERT_TRUE(health.cpuPercent.has_value());
  EXPECT_GE(*health.cpuPercent, 0.0);
  EXPECT_LE(*health.cpuPercent, 100.0);
  EXPECT_FALSE(health.memoryPercent.has_value()); // no memory_pressure here
  EXPECT_EQ(health.osVersion, QStringLiteral("unknown"));
  EXPECT_FALSE(health.topProcesses.isEmpty());
  EXPECT_EQ(health.setupHint, "SSH is configured and remote metrics are available.");
}

TEST_F(SSHServerTest, FailuresAreClassifiedWithTheirHints) {
  // A port that nothing listens on, and a listener that accepts and never
  // speaks (the kernel completes the handshake; nobody answers).
  const quint16 closedPort = freePort();
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  writeFile(path("first_contact_known_hosts"), "");

  const QString blockedHint = "On the remote Mac, enable System Settings > General > Sharing > "
                              "Remote Login, then retry 127.0.0.1.";
  const struct {
    const char *name;
    quint16 port;
    QString identity;
    QString knownHosts;
    Status status;
    QString hint;
  } cases[] = {
      {"auth", port_, path("stranger_key"), path("known_hosts"), Status::authNeeded,
       "Remote Login is reachable, but this Mac's SSH key is not authorized for 127.0.0.1. Add "
       "your public key or enable key access."},
      {"first_contact", port_, path("stranger_key"), path("first_contact_known_hosts"),
       Status::authNeeded,
       "Remote Login is reachable, but this Mac's SSH key is not authorized for 127.0.0.1. Add "
       "your public key or enable key access."},
      {"host_key", port_, path("client_key"), path("wrong_known_hosts"), Status::hostKeyIssue,
       "This Mac can reach SSH, but does not trust the host key. Remove the old key and add the "
       "current key for 127.0.0.1."},
      {"refused", closedPort, path("client_key"), path("known_hosts"), Status::connectionBlocked,
       blockedHint},
      {"silent", silent.serverPort(), path("client_key"), path("known_hosts"),
       Status::connectionBlocked, blockedHint},
  };
  for (const auto &c : cases) {
    const RemoteHealth health = sample(c.name, c.port, c.identity, c.knownHosts);
    EXPECT_EQ(health.status, c.status) << c.name;
    EXPECT_FALSE(health.online) << c.name;
    EXPECT_EQ(health.setupHint, c.hint) << c.name;
  }
  // The first contact trusted the new host key before authentication failed.
  EXPECT_TRUE(readFile(path("first_contact_known_hosts")).contains("[127.0.0.1]:"));
}

// The loopback Mac as a scan leaves it, listing the given processes.
RemoteHealth loopbackMac(QList<RemoteProcess> processes = {}) {
  RemoteHealth mac;
  mac.id = "node";
  mac.hostName = "node.tail";
  mac.address = "127.0.0.1";
  mac.online = true;
  mac.status = Status::reachable;
  mac.topProcesses = std::move(processes);
  return mac;
}

// A store whose ssh is the wrapper, with the current user as the SSH user.
struct LoopbackStore {
  MonitorDoubles doubles;
  std::unique_ptr<SystemMonitor> monitor;

  LoopbackStore(std::shared_ptr<ProcessLauncher> launcher, const QString &home = {}) {
    if (!home.isEmpty()) doubles.homePath = home;
    MonitorServices services = doubles.services();
    services.launcher = std::move(launcher);
    monitor = std::make_unique<SystemMonitor>(services);
    monitor->assignSshUsername(currentUserName());
  }
  void settle() { settleStore(*monitor); }
  QStringList actions() const { return eventDetails(*monitor); }
};

// Runs a copied command the way a user pastes it into a terminal, with the
// case's ssh wrapper first in PATH.
QString runInShell(const QString &command, const QString &wrapper, int *exitCode) {
  QProcess shell;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("PATH", QFileInfo(wrapper).path() + ':' + environment.value("PATH"));
  shell.setProcessEnvironment(environment);
  shell.setProcessChannelMode(QProcess::MergedChannels);
  shell.start("/bin/sh", {"-c", command});
  if (!shell.waitForFinished(30'000)) {
    shell.kill();
    shell.waitForFinished(5000);
  }
  *exitCode = shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : -1;
  return QString::fromUtf8(shell.readAll());
}

TEST_F(SSHServerTest, ConfirmedRemoteQuitEndsTheProcessAndPurgeFailsHere) {
  QProcess sleeper;
  sleeper.start("/bin/sleep", {"300"});
  ASSERT_TRUE(sleeper.waitForStarted(5000));
  const RemoteHealth mac = loopbackMac({RemoteProcess(sleeper.processId(), 0, 1, "/bin/sleep")});
  LoopbackStore store(
      launcherFor(sshWrapper("quit", port_, path("client_key"), path("known_hosts"))));
  SystemMonitor &m = *store.monitor;
  m.assignRemoteHealth({mac});

  m.requestRemoteProcessQuit(mac.topProcesses.first(), mac);
  ASSERT_TRUE(m.pendingConfirmation());
  m.confirmPendingAction();
  store.settle();
  EXPECT_TRUE(sleeper.waitForFinished(10'000));
  EXPECT_EQ(sleeper.exitStatus(), QProcess::CrashExit);
  EXPECT_TRUE(store.actions().contains("Asked sleep to quit on node.tail."))
      << store.actions().join('\n').toStdString();

  // Nothing named purge exists on this system: the marker never comes.
  m.updateRemoteProfile("node.tail", std::nullopt, std::nullopt, std::nullopt, true);
  m.requestRemotePurge(mac);
  ASSERT_TRUE(m.pendingConfirmation());
  m.confirmPendingAction();
  store.settle();
  EXPECT_EQ(m.lastAction(),
            "Remote purge failed on node.tail. It may require permissions or be unavailable.");
}

TEST_F(SSHServerTest, CopiedKeyInstallAndDiagnosticCommandsWorkInAShell) {
  const QString wrapper = sshWrapper("installer", port_, path("client_key"), path("known_hosts"));
  int exitCode = 0;
  // Every remote command below must land in the test's own home folder.
  const QString remoteHome =
      runInShell("ssh 127.0.0.1 'echo \"$HOME\"'", wrapper, &exitCode).trimmed();
  ASSERT_EQ(remoteHome, path("remote_home")) << "sshd did not give sessions the test home";

  const QString localHome = path("local_home");
  QDir().mkpath(localHome + "/.ssh");
  ASSERT_EQ(
      QProcess::execute("/usr/bin/ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-C", "it's mine",
                                                "-f", localHome + "/.ssh/id_ed25519"}),
      0);
  const QByteArray publicKey = readFile(localHome + "/.ssh/id_ed25519.pub").trimmed();
  ASSERT_TRUE(publicKey.contains('\''));

  LoopbackStore store(launcherFor(wrapper), localHome);
  SystemMonitor &m = *store.monitor;
  m.copyKeyInstallCommand(loopbackMac());
  EXPECT_EQ(m.lastAction(), "Copied SSH key install command for node.tail.");
  const QString install = store.doubles.clipboard->text();
  // Run twice: the second finds the key and adds nothing.
  for (int run = 0; run < 2; ++run) {
    const QString output = runInShell(install, wrapper, &exitCode);
    EXPECT_EQ(exitCode, 0) << output.toStdString();
  }
  EXPECT_EQ(readFile(path("remote_home/.ssh/authorized_keys")), publicKey + '\n');

  m.copySSHDiagnosticCommand(loopbackMac());
  const QString diagnostic = runInShell(store.doubles.clipboard->text(), wrapper, &exitCode);
  EXPECT_TRUE(diagnostic.split('\n').contains("connected")) << diagnostic.toStdString();

  const RemoteHealth after =
      sample("after_install", port_, localHome + "/.ssh/id_ed25519", path("known_hosts"));
  EXPECT_EQ(after.status, Status::reachable) << after.summary.toStdString();
}

} // namespace
