#pragma once

// A real OpenSSH server on 127.0.0.1 for the tests that talk to a remote Mac:
// the suite starts its own sshd from a temporary folder on a free port, with
// its own host and client keys, and stops it by its process number. The
// program's "/usr/bin/ssh" is mapped to a wrapper that adds a per-case client
// configuration (port, known-hosts file, key), because ssh reads ~/.ssh from
// the passwd home rather than $HOME. When sshd cannot run here, every test of
// the suite is skipped with the reason.

#include "platform/linux_process_launcher.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace sshd_fixture {

inline bool writeFile(const QString &path, const QByteArray &content) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(content) == content.size();
}

inline QByteArray readFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline quint16 freePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

inline QString currentUserName() {
  const passwd *entry = ::getpwuid(::geteuid());
  return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

inline bool makeKey(const QString &path) {
  return QProcess::execute("/usr/bin/ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-C",
                                                   "tarnwick-test", "-f", path}) == 0;
}

class SSHServerFixture : public ::testing::Test {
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

  static inline QTemporaryDir *folder_ = nullptr;
  static inline QProcess *server_ = nullptr;
  static inline quint16 port_ = 0;
  static inline std::string skipReason_;
};

} // namespace sshd_fixture
