#include "action_store.h"
#include "platform/recorded_process_list_source.h"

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
    "[kworker/2:0-events]",
};

SystemSnapshot topOf(const ProcessSample &process) {
  SystemSnapshot snapshot;
  snapshot.topProcesses = {process};
  return snapshot;
}

} // namespace

TEST(DesktopProtection, SessionProcessesAreRefusedAndNeverSelected) {
  for (const char *command : kSessionCommands) {
    SCOPED_TRACE(command);
    const ProcessSample process = processRow(700, QString::fromUtf8(command), 95);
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
      {43, 30, 1, 10, QStringLiteral("[kswapd0]")},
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
