#include "action_store.h"
#include "platform/recorded_process_list_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The core processes of a Linux desktop session: quitting any one of them
// ends the session, unsaved work with it.
const char *const kSessionCommands[] = {
    "/usr/bin/gnome-shell",
    "/usr/lib/xorg/Xorg",
    "/usr/bin/Xwayland",
    "/usr/bin/kwin_wayland",
    "/usr/bin/plasmashell",
    "/usr/sbin/gdm3",
    "/usr/bin/sddm",
    "/usr/bin/dbus-daemon",
    "/usr/bin/pipewire",
    "/usr/bin/wireplumber",
    "/usr/libexec/gnome-session-binary",
    "/usr/lib/systemd/systemd-logind",
    "/lib/systemd/systemd",
    "/sbin/init",
};

// Each session process as the process list gives it, and a kernel thread as
// the kernel marks it.
QList<ProcessSample> sessionProcesses() {
  QList<ProcessSample> processes;
  for (const char *command : kSessionCommands)
    processes.append(processRow(700, QString::fromUtf8(command), 95));
  ProcessSample thread = processRow(700, QStringLiteral("[kworker/2:0-events]"), 95);
  thread.kernelThread = true;
  processes.append(thread);
  return processes;
}

SystemSnapshot topOf(const ProcessSample &process) {
  SystemSnapshot snapshot;
  snapshot.topProcesses = {process};
  return snapshot;
}

} // namespace

TEST(DesktopProtection, SessionProcessesAreRefusedAndNeverSelected) {
  for (const ProcessSample &process : sessionProcesses()) {
    SCOPED_TRACE(process.command.toStdString());
    ActionStore s;
    s.doubles.protectedProcesses = ProtectedProcessSet::linuxDesktop();
    SystemMonitor &m = s.make();
    m.assignLatestProcesses({process});
    m.assignSelectedPID(700);
    m.requestQuitSelectedProcess();
    EXPECT_EQ(m.lastAction(),
              QStringLiteral("Refused to quit protected process ") + process.displayName() + u'.');
    EXPECT_FALSE(m.pendingConfirmation());

    m.assignSelectedPID(std::nullopt);
    m.assignSnapshot(topOf(process));
    m.selectTopOffender();
    EXPECT_EQ(m.lastAction(), QStringLiteral("Top process is protected: ") + process.displayName() +
                                  QStringLiteral(". Select another process to optimize."));
    EXPECT_FALSE(m.selectedPID());
  }
}

TEST(DesktopProtection, ASampledPassTargetsTheBusiestOrdinaryApp) {
  ActionStore s;
  s.doubles.protectedProcesses = ProtectedProcessSet::linuxDesktop();
  s.doubles.processList = std::make_shared<RecordedProcessListSource>(QList<ProcessRow>{
      {41, 95, 4, 600, QStringLiteral("/usr/bin/gnome-shell")},
      {42, 60, 2, 300, QStringLiteral("/usr/lib/xorg/Xorg")},
      {43, 30, 1, 10, QStringLiteral("[kswapd0]"), std::nullopt, true},
      {44, 8, 3, 500, QStringLiteral("/usr/lib/firefox/firefox")},
  });
  SystemMonitor &m = s.make();
  m.refresh();
  s.settle();
  ASSERT_TRUE(m.snapshot());
  EXPECT_EQ(m.snapshot()->topProcesses.first().pid, 41);

  m.selectTopAppGroup();
  EXPECT_EQ(m.lastAction(),
            u"Top app includes protected system processes. Select a safer app group.");
  m.optimizeSafely();
  EXPECT_EQ(m.selectedPID(), 44);
  EXPECT_EQ(m.selectedAppImpactName(), QStringLiteral("Firefox"));
}

// A container's init (or any PID 1 under a name no list holds) is refused
// as the named core processes are: quitting it ends every process it holds.
TEST(DesktopProtection, PidOneIsRefusedWhateverItsName) {
  for (const char *command : {"/sbin/tini", "/usr/bin/dumb-init", "/usr/local/bin/supervisord"}) {
    SCOPED_TRACE(command);
    const ProcessSample init = processRow(1, QString::fromUtf8(command), 90);
    ActionStore s;
    s.doubles.protectedProcesses = ProtectedProcessSet::linuxDesktop();
    SystemMonitor &m = s.make();
    m.assignLatestProcesses({init, processRow(9, QStringLiteral("/usr/bin/yes"), 5)});
    m.assignSelectedPID(1);
    m.requestQuitSelectedProcess();
    EXPECT_EQ(m.lastAction(),
              QStringLiteral("Refused to quit protected process ") + init.displayName() + u'.');
    EXPECT_FALSE(m.pendingConfirmation());
    ASSERT_TRUE(m.operationTargetDescription());
    EXPECT_TRUE(m.operationTargetDescription()->isProtected);

    m.assignSelectedPID(std::nullopt);
    m.assignSelectedAppImpactName(init.appGroupName());
    m.requestQuitSelectedAppGroup();
    EXPECT_EQ(m.lastAction(),
              QStringLiteral("No visible processes found for ") + init.appGroupName() + u'.');
    EXPECT_FALSE(m.pendingConfirmation());

    m.assignSnapshot(topOf(init));
    m.selectTopOffender();
    EXPECT_EQ(m.lastAction(), QStringLiteral("Top process is protected: ") + init.displayName() +
                                  QStringLiteral(". Select another process to optimize."));
  }
}

// Over a /proc tree: a process of the user's own that named itself like a
// kernel thread, its executable unreadable, may be quit like any other; the
// kernel's thread of the same name, flagged by the kernel, may not.
TEST(DesktopProtection, AKernelThreadIsKnownByTheKernelsFlagNotByItsName) {
  QTemporaryDir proc;
  ASSERT_TRUE(proc.isValid());
  const auto write = [&](const QString &relative, const QByteArray &text) {
    QDir(proc.path()).mkpath(QFileInfo(proc.filePath(relative)).path());
    QFile file(proc.filePath(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  };
  write("meminfo", "MemTotal: 1048576 kB\n");
  write("uptime", "1000.00 3000.00\n");
  // Pid, name and the flags field (PF_KTHREAD is 0x00200000); the rest as a
  // sleeping process started at 10 s that has used 50 ticks. The numbers are
  // far from this test's own.
  const auto stat = [](int pid, const char *name, unsigned flags) {
    return QByteArray::number(pid) + " (" + name + ") S 2 0 0 0 -1 " + QByteArray::number(flags) +
           " 0 0 0 0 50 0 0 0 20 0 1 0 1000 0 64 0\n";
  };
  write("3999901/stat", stat(3999901, "[kworker/9:9]", 0x00400100));
  write("3999901/cmdline", "");
  write("3999902/stat", stat(3999902, "kworker/9:9", 0x04208060));

  ActionStore s;
  s.doubles.protectedProcesses = ProtectedProcessSet::linuxDesktop();
  ProcHost host;
  host.root = proc.path();
  host.monotonicSeconds = [] { return 10.0; };
  s.doubles.processList = std::make_shared<ProcProcessListSource>(host);
  SystemMonitor &m = s.make();
  m.refresh();
  s.settle();
  ASSERT_EQ(m.latestProcesses().size(), 2);
  // Only the kernel's own thread is shown in its form; the user's process is
  // shown by its number, with the name it gave itself quoted.
  const QString userName = QStringLiteral("process 3999901 \"[kworker/9:9]\"");
  QHash<std::int64_t, QString> shown;
  for (const ProcessSample &process : m.latestProcesses())
    shown.insert(process.pid, process.displayName());
  EXPECT_EQ(shown.value(3999901), userName);
  EXPECT_EQ(shown.value(3999902), u"[kworker/9:9]");

  m.assignSelectedPID(3999901);
  m.requestQuitSelectedProcess();
  ASSERT_TRUE(m.pendingConfirmation()) << m.lastAction().toStdString();
  EXPECT_EQ(m.pendingConfirmation()->pid, 3999901);
  EXPECT_EQ(m.pendingConfirmation()->title, QStringLiteral("Quit ") + userName + u'?');
  m.cancelPendingConfirmation();
  // The AI's report names it by its group, without its number.
  const std::optional<QString> sent = m.buildReport(true);
  ASSERT_TRUE(sent);
  EXPECT_FALSE(sent->contains(u"3999901")) << sent->toStdString();
  EXPECT_TRUE(sent->contains(u"process redacted \"[kworker/9:9]\"")) << sent->toStdString();

  m.assignSelectedPID(3999902);
  m.requestQuitSelectedProcess();
  EXPECT_EQ(m.lastAction(), u"Refused to quit protected process [kworker/9:9].");
  EXPECT_FALSE(m.pendingConfirmation());
}
