/*
 * Tests the monitor's clipboard helpers for a remote Mac, its text reports and its export of an
 * SSH setup script. HelperStore builds a monitor on doubles, may point the home folder elsewhere
 * first, and sets the SSH user; copied reads the fake clipboard. A copy helper either places a
 * shell-quoted command on the clipboard and logs a message, or refuses, leaving the clipboard as
 * it was and logging why. The export is checked for its text, mode 0755, which folders it makes,
 * and a link planted at its name.
 */
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "remote/remote_texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using Status = RemoteHealth::Status;

// A reachable studio Mac with no figures, so only the address differs between cases.
RemoteHealth macAt(const QString &address) {
  RemoteHealth mac;
  mac.id = QStringLiteral("peer");
  mac.hostName = QStringLiteral("studio");
  mac.address = address;
  mac.status = Status::reachable;
  return mac;
}

struct HelperStore {
  MonitorDoubles doubles;
  std::unique_ptr<SystemMonitor> monitor;

  // The home path is changed before services() is handed to the monitor.
  explicit HelperStore(const QString &user = QStringLiteral("me"), const QString &home = {}) {
    if (!home.isEmpty()) doubles.homePath = home;
    monitor = std::make_unique<SystemMonitor>(doubles.services());
    monitor->assignSshUsername(user);
  }
  SystemMonitor &m() { return *monitor; }
  QString copied() const { return doubles.clipboard->text(); }
};

TEST(RemoteHelpers, CommandsAreQuotedOrRefused) {
  using Copy = void (SystemMonitor::*)(const RemoteHealth &);
  // The target refusal comes from helpers that build user@address, such as the diagnostic and
  // host-key commands; the address refusal comes from those that use only the address, such as
  // ping and port.
  const QString target = QStringLiteral("Blocked an invalid SSH target.");
  const QString address = QStringLiteral("Blocked an invalid remote address.");
  const struct {
    const char *name;
    Copy copy;
    // An empty user drops the user@ part, as in the diagnostic-without-user case.
    QString user;
    QString address;
    QString text; // empty: refused
    QString message;
  } cases[] = {
      {"diagnostic", &SystemMonitor::copySSHDiagnosticCommand, "me", "100.64.0.7",
       "ssh -vvv -o BatchMode=yes -o ConnectTimeout=5 'me@100.64.0.7' 'echo connected && sw_vers "
       "-productVersion && memory_pressure -Q'",
       "Copied SSH diagnostic command for studio."},
      {"diagnostic without user", &SystemMonitor::copySSHDiagnosticCommand, "", "100.64.0.7",
       "ssh -vvv -o BatchMode=yes -o ConnectTimeout=5 '100.64.0.7' 'echo connected && sw_vers "
       "-productVersion && memory_pressure -Q'",
       "Copied SSH diagnostic command for studio."},
      {"ping", &SystemMonitor::copyTailscalePingCommand, "me", "studio.tail",
       "tailscale ping --timeout=5s 'studio.tail'", "Copied Tailscale ping command for studio."},
      {"port", &SystemMonitor::copyPortTestCommand, "me", "100.64.0.7",
       "nc -vz -w 5 '100.64.0.7' 22", "Copied port 22 test command for studio."},
      {"host key", &SystemMonitor::copyHostKeyRepairCommand, "me", "100.64.0.7",
       "ssh-keygen -R '100.64.0.7' && ssh-keyscan -H '100.64.0.7' >> ~/.ssh/known_hosts && ssh -o "
       "BatchMode=yes 'me@100.64.0.7' 'echo connected'",
       "Copied host key repair command for studio."},
      {"diagnostic, option address", &SystemMonitor::copySSHDiagnosticCommand, "me", "-oProxy=x",
       "", target},
      {"ping, option address", &SystemMonitor::copyTailscalePingCommand, "me", "-oProxy=x", "",
       address},
      {"port, no address", &SystemMonitor::copyPortTestCommand, "me", "no address", "", address},
      {"host key, bad user", &SystemMonitor::copyHostKeyRepairCommand, "a;b", "100.64.0.7", "",
       target},
  };
  for (const auto &c : cases) {
    HelperStore s(c.user);
    // Seeding the clipboard shows a refusal by the text staying "old".
    s.doubles.clipboard->setText(QStringLiteral("old"));
    (s.m().*c.copy)(macAt(c.address));
    SCOPED_TRACE(c.name);
    EXPECT_EQ(s.copied(), c.text.isEmpty() ? QStringLiteral("old") : c.text);
    EXPECT_EQ(s.m().lastAction(), c.message);
    // The activity log lists the newest entry first.
    EXPECT_EQ(s.m().activityLog().first().detail, c.message);
  }
}

TEST(RemoteHelpers, KeyCommandsFollowTheLocalKey) {
  const QString generate = QStringLiteral("ssh-keygen -t ed25519 -C \"tarnwick@$(hostname)\"");
  HelperStore none;
  // With no local key the generation command is copied even for a bad address, so the key is
  // looked for before the target is checked.
  none.m().copyKeyInstallCommand(macAt(QStringLiteral("-bad")));
  EXPECT_EQ(none.copied(), generate);
  EXPECT_EQ(none.m().lastAction(), "Copied SSH key generation command.");
  // With no key, copyLocalPublicKey also reports the generation command.
  none.m().copyLocalPublicKey();
  EXPECT_EQ(none.m().lastAction(), "Copied SSH key generation command.");

  QTemporaryDir home;
  ASSERT_TRUE(QDir(home.path()).mkpath(".ssh"));
  QFile key(home.filePath(".ssh/id_rsa.pub"));
  ASSERT_TRUE(key.open(QIODevice::WriteOnly));
  key.write("ssh-rsa AAAA it's me\n");
  key.close();
  HelperStore s(QStringLiteral("me"), home.path());
  s.m().copyLocalPublicKey();
  // The trailing newline of the key file is dropped.
  EXPECT_EQ(s.copied(), "ssh-rsa AAAA it's me");
  EXPECT_EQ(s.m().lastAction(), "Copied this Mac's SSH public key.");
  s.m().copyKeyInstallCommand(macAt(QStringLiteral("100.64.0.7")));
  // The key is quoted twice, for the remote shell's grep and echo and again inside the outer
  // single-quoted argument, so it's becomes it'\''\'\'''\''s.
  EXPECT_EQ(s.copied(),
            "ssh 'me@100.64.0.7' 'mkdir -p ~/.ssh && chmod 700 ~/.ssh && grep -qxF '\\''ssh-rsa "
            "AAAA it'\\''\\'\\'''\\''s me'\\'' ~/.ssh/authorized_keys 2>/dev/null || echo "
            "'\\''ssh-rsa AAAA it'\\''\\'\\'''\\''s me'\\'' >> ~/.ssh/authorized_keys && chmod 600 "
            "~/.ssh/authorized_keys'");
  EXPECT_EQ(s.m().lastAction(), "Copied SSH key install command for studio.");
  s.m().copyKeyInstallCommand(macAt(QStringLiteral("no address")));
  // "no address" fails as an SSH target, so nothing is copied for it.
  EXPECT_EQ(s.m().lastAction(), "Blocked an invalid SSH target.");
}

TEST(RemoteHelpers, RemoteReportRoundsHalvesAway) {
  RemoteHealth mac = macAt(QStringLiteral("100.64.0.7"));
  mac.osVersion = QStringLiteral("14.5");
  // 41.5 becomes 42% and 67.49 becomes 67%, whole percents with halves rounded up.
  mac.cpuPercent = 41.5;
  mac.memoryPercent = 67.49;
  mac.topCPUProcess = QStringLiteral("Xcode 41%");
  mac.recommendation = QStringLiteral("Looks fine.");
  mac.setupHint = QStringLiteral("SSH is configured.");
  // Process figures: 12.34 becomes 12.3%, 512.6 MB becomes 513, 0.4 MB becomes 0, and each process
  // is named by its path's last component.
  mac.topProcesses = {RemoteProcess(42, 12.34, 512.6, QStringLiteral("/usr/bin/tool")),
                      RemoteProcess(7, 0, 0.4, QStringLiteral("/bin/zsh"))};
  HelperStore s;
  s.m().copyRemoteReport(mac);
  EXPECT_EQ(s.copied(), "Tarnwick remote report - 1/1/01 12:00 AM\n"
                        "Host: studio\n"
                        "Address: 100.64.0.7\n"
                        "Status: Reachable\n"
                        "macOS: 14.5\n"
                        "CPU: 42%\n"
                        "Memory pressure: 67%\n"
                        "Top CPU: Xcode 41%\n"
                        "Top Memory: unknown\n"
                        "Recommendation: Looks fine.\n"
                        "Remote Processes:\n"
                        "42\t12.3% CPU\t513 MB\ttool\n"
                        "7\t0.0% CPU\t0 MB\tzsh\n"
                        "Setup: SSH is configured.");
  EXPECT_EQ(s.m().lastAction(), "Copied remote report for studio.");

  const struct {
    std::optional<double> value;
    const char *text;
  } rounding[] = {{42.5, "43%"}, {-0.5, "-1%"}, {0.49, "0%"}, {std::nullopt, "unknown"}};
  for (const auto &r : rounding) {
    RemoteHealth bare = macAt(QStringLiteral("no address"));
    bare.status = Status::noAddress;
    bare.cpuPercent = r.value;
    // The C locale and UTC fix the text regardless of the machine's settings.
    const QStringList lines = remoteReportText(bare, QLocale::c(), QTimeZone::utc()).split('\n');
    EXPECT_EQ(lines[5], QStringLiteral("CPU: ") + r.text);
    EXPECT_EQ(lines[6], "Memory pressure: unknown");
    // Without processes one empty line stands between the heading and the hint.
    EXPECT_EQ(lines.mid(10), QStringList({"Remote Processes:", "", "Setup: "}));
  }
}

TEST(RemoteHelpers, ProcessAndAppReports) {
  const RemoteHealth mac = macAt(QStringLiteral("100.64.0.7"));
  HelperStore s;
  s.m().copyRemoteProcessReport(RemoteProcess(42, 12.34, 512.6, QStringLiteral("/usr/bin/tool")),
                                mac);
  EXPECT_EQ(s.copied(), "Tarnwick remote process\nHost: studio\nAddress: 100.64.0.7\nPID: 42\n"
                        "Process: tool\nCPU: 12.3%\nMemory: 513 MB\nCommand: /usr/bin/tool");
  EXPECT_EQ(s.m().lastAction(), "Copied remote process report for tool.");
  // 55.25 shows as 55.2%, not 55.3, and 1536 MB as 1.5 GB, which is 1536 / 1024.
  s.m().copyRemoteAppReport(RemoteAppImpact(QStringLiteral("Xcode"), 3, 55.25, 1536, 9, 1), mac);
  EXPECT_EQ(s.copied(), "Tarnwick remote app impact\nHost: studio\nApp: Xcode\nCPU: 55.2%\n"
                        "Memory: 1.5 GB\nProcesses: 3\nProtected: 1");
  EXPECT_EQ(s.m().lastAction(), "Copied remote app report for Xcode.");
}

TEST(RemoteHelpers, SetupScriptIsWrittenExecutableIntoTheReportsFolder) {
  QTemporaryDir folder;
  HelperStore s;
  ASSERT_TRUE(s.m().setReportsFolder(folder.path()));
  const QString file = folder.filePath("setup-remote-tarnwick-ssh.sh");
  {
    // An older file at the script's name is replaced by the export.
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older script");
  }
  s.m().exportRemoteSetupScript();
  EXPECT_EQ(s.m().lastAction(), "Exported remote SSH setup script.");
  QFile script(file);
  ASSERT_TRUE(script.open(QIODevice::ReadOnly));
  const QByteArray text = script.readAll();
  EXPECT_TRUE(text.startsWith("#!/bin/zsh\nset -euo pipefail\n\necho \"Tarnwick remote SSH"));
  EXPECT_TRUE(text.contains("\nsudo systemsetup -setremotelogin on\nmkdir -p \"$HOME/.ssh\"\n"));
  EXPECT_TRUE(text.endsWith("use the Copy Key Install button for this remote.\""));
  // Fifteen line breaks and no final newline, since the text ends on a closing quote.
  EXPECT_EQ(text.count('\n'), 15);
  struct stat status {};
  ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0755u);
  // The exported file is revealed through the opener double.
  EXPECT_EQ(s.doubles.opener->revealed(), QList<QString>{file});

  // A missing folder is never created for the script.
  const QString missing = folder.filePath("gone");
  // setReportsFolder accepts a path that does not exist; the failure comes at export.
  ASSERT_TRUE(s.m().setReportsFolder(missing));
  s.m().exportRemoteSetupScript();
  EXPECT_TRUE(s.m().lastAction().startsWith("Could not export remote setup script: "));
  EXPECT_EQ(s.m().activityLog().first().detail, s.m().lastAction());
  EXPECT_FALSE(QFileInfo::exists(missing));
  // A failed export reveals nothing.
  EXPECT_EQ(s.doubles.opener->revealed().size(), 1);
}

TEST(RemoteHelpers, SetupScriptMakesTheDefaultFolderAndRefusesAPlantedLink) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  MonitorDoubles doubles;
  // A fresh account: not even Documents exists yet.
  doubles.documentsPath = root.filePath("Documents");
  SystemMonitor monitor(doubles.services());
  const QString file = root.filePath("Documents/Tarnwick Reports/setup-remote-tarnwick-ssh.sh");
  monitor.exportRemoteSetupScript();
  EXPECT_EQ(monitor.lastAction(), "Exported remote SSH setup script.");
  EXPECT_TRUE(QFileInfo(file).isExecutable());
  EXPECT_EQ(doubles.opener->revealed(), QList<QString>{file});

  // A link planted at the script's name: neither it nor what it points at
  // is touched.
  const QString victim = root.filePath("victim.txt");
  {
    QFile target(victim);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("precious");
  }
  // Mode 0600 on the target shows whether a chmod followed the link.
  ASSERT_TRUE(QFile::setPermissions(victim, QFile::ReadOwner | QFile::WriteOwner));
  ASSERT_TRUE(QFile::remove(file));
  ASSERT_TRUE(QFile::link(victim, file));
  monitor.exportRemoteSetupScript();
  EXPECT_EQ(monitor.lastAction(),
            "Could not export remote setup script: " + file + " is a link; it was left as it is");
  EXPECT_EQ(monitor.activityLog().first().detail, monitor.lastAction());
  EXPECT_TRUE(QFileInfo(file).isSymLink());
  QFile target(victim);
  ASSERT_TRUE(target.open(QIODevice::ReadOnly));
  EXPECT_EQ(target.readAll(), "precious");
  struct stat status {};
  ASSERT_EQ(::stat(QFile::encodeName(victim).constData(), &status), 0);
  // The target keeps 0600, so the export did not set the mode through the link.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(doubles.opener->revealed().size(), 1);
}

} // namespace
