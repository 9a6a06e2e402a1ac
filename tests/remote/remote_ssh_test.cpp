// The sampling of one Mac against a real OpenSSH server on 127.0.0.1: the
// test starts its own sshd from a temporary folder on a free port and stops it
// by its process number. The program's "/usr/bin/ssh" is mapped to a wrapper
// that adds a per-case client configuration (port, known-hosts file, key),
// because ssh reads ~/.ssh from the passwd home rather than $HOME.

#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "platform/linux_process_launcher.h"
#include "remote/remote_sampling.h"
#include "support/store_steps.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <iostream>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace {

using Status = RemoteHealth::Status;

// Generous: the deadline of a scan is tested with the scripted launcher; here
// a loaded machine must not turn a reachable Mac into a timeout.
constexpr double kTestDeadlineSeconds = 30.0;

bool writeFile(const QString &path, const QByteArray &content) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(content) == content.size();
}

QByteArray readFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

quint16 freePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

QString currentUserName() {
  const passwd *entry = ::getpwuid(::geteuid());
  return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

bool makeKey(const QString &path) {
  return QProcess::execute("/usr/bin/ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-C",
                                                   "tarnwick-test", "-f", path}) == 0;
}

class SSHServerTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir;
    if (!folder_->isValid()) return fail("no temporary folder");
    if (!QFileInfo::exists("/usr/sbin/sshd") || !QFileInfo::exists("/usr/bin/ssh-keygen"))
      return fail("OpenSSH server is not installed (scripts/bootstrap.sh installs it)");
    if (!makeKey(path("host_key")) || !makeKey(path("client_key")) ||
        !makeKey(path("stranger_key")) || !makeKey(path("other_host_key")))
      return fail("ssh-keygen failed");
    if (!writeFile(path("authorized_keys"), readFile(path("client_key.pub"))))
      return fail("cannot write authorized_keys");
    // The home folder of remote sessions, so that nothing a test runs over
    // ssh touches the real user's ~/.ssh.
    QDir(folder_->path()).mkpath("remote_home");
    port_ = freePort();
    // Tests run as root in CI: key logins only, and the temporary folder is
    // not a home folder, so the ownership checks of StrictModes cannot apply.
    const QByteArray config =
        QStringLiteral("ListenAddress 127.0.0.1:%1\n"
                       "HostKey %2\n"
                       "AuthorizedKeysFile %3 %5/.ssh/authorized_keys\n"
                       "SetEnv HOME=%5\n"
                       "PidFile %4\n"
                       "PermitRootLogin prohibit-password\n"
                       "PasswordAuthentication no\n"
                       "KbdInteractiveAuthentication no\n"
                       "StrictModes no\n"
                       "UsePAM no\n")
            .arg(port_)
            .arg(path("host_key"), path("authorized_keys"), path("sshd.pid"), path("remote_home"))
            .toUtf8();
    if (port_ == 0 || !writeFile(path("sshd_config"), config)) return fail("no port or config");

    server_ = new QProcess;
    server_->setProcessChannelMode(QProcess::MergedChannels);
    // As root, sshd needs its privilege-separation folder in /run. When the
    // system has none, sshd gets a private mount namespace whose /run is a
    // folder of this test, so nothing outside the test folder is created.
    if (::geteuid() == 0 && !QFileInfo::exists("/run/sshd")) {
      QDir(folder_->path()).mkpath("run");
      server_->start("/usr/bin/unshare", {"-m", "/bin/sh", "-c",
                                          "mount --bind \"$1\" /run && mkdir -p /run/sshd && "
                                          "exec /usr/sbin/sshd -D -e -f \"$2\"",
                                          "sh", path("run"), path("sshd_config")});
    } else {
      server_->start("/usr/sbin/sshd", {"-D", "-e", "-f", path("sshd_config")});
    }
    if (!server_->waitForStarted(5000)) return fail("sshd did not start");

    const QDeadlineTimer limit(15'000);
    while (!limit.hasExpired()) {
      if (server_->state() != QProcess::Running) {
        server_->waitForFinished(1000);
        return fail("sshd exited: " + server_->readAll().trimmed().toStdString());
      }
      QTcpSocket probe;
      probe.connectToHost(QHostAddress::LocalHost, port_);
      if (probe.waitForConnected(200)) {
        const QByteArray known =
            "[127.0.0.1]:" + QByteArray::number(port_) + ' ' + readFile(path("host_key.pub"));
        writeFile(path("known_hosts"), known);
        const QByteArray wrong =
            "[127.0.0.1]:" + QByteArray::number(port_) + ' ' + readFile(path("other_host_key.pub"));
        writeFile(path("wrong_known_hosts"), wrong);
        return;
      }
      QThread::msleep(100);
    }
    fail("sshd did not listen within 15 seconds");
  }

  static void TearDownTestSuite() {
    if (server_) {
      if (server_->state() == QProcess::Running) {
        ::kill(static_cast<pid_t>(server_->processId()), SIGTERM);
        if (!server_->waitForFinished(5000)) {
          ::kill(static_cast<pid_t>(server_->processId()), SIGKILL);
          server_->waitForFinished(5000);
        }
      }
      delete server_;
      server_ = nullptr;
    }
    delete folder_;
    folder_ = nullptr;
  }

  void SetUp() override {
    if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
  }

  static void fail(const std::string &reason) {
    skipReason_ = reason;
    std::cerr << "Skipping the sshd tests: " << reason << '\n';
  }
  static QString path(const QString &name) { return folder_->filePath(name); }

  // A script standing in for "/usr/bin/ssh" that adds a client
  // configuration of this case; it is also named "ssh" in a folder of its
  // own, for commands run through a shell.
  static QString sshWrapper(const QString &caseName, quint16 port, const QString &identity,
                            const QString &knownHosts) {
    const QString config = path(caseName + ".ssh_config");
    writeFile(config, QStringLiteral("Host *\n"
                                     "  Port %1\n"
                                     "  UserKnownHostsFile %2\n"
                                     "  GlobalKnownHostsFile /dev/null\n"
                                     "  IdentityFile %3\n"
                                     "  IdentitiesOnly yes\n"
                                     "  IdentityAgent none\n")
                          .arg(port)
                          .arg(knownHosts, identity)
                          .toUtf8());
    QDir(folder_->path()).mkpath(caseName + ".bin");
    const QString wrapper = path(caseName + ".bin/ssh");
    writeFile(wrapper, "#!/bin/sh\nexec /usr/bin/ssh -F '" + config.toUtf8() + "' \"$@\"\n");
    QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::ExeOwner);
    return wrapper;
  }

  static std::shared_ptr<ProcessLauncher> launcherFor(const QString &wrapper) {
    return std::make_shared<LinuxProcessLauncher>([wrapper](const QString &logical) {
      return logical == "/usr/bin/ssh" ? wrapper : logical;
    });
  }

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

  static inline QTemporaryDir *folder_ = nullptr;
  static inline QProcess *server_ = nullptr;
  static inline quint16 port_ = 0;
  static inline std::string skipReason_;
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
