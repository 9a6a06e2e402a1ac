#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "platform/desktop_entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A scratch home with its own XDG folders and a program folder to install.
class Distribution : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"})
      saved_.append({name, qgetenv(name)});
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(path("home/.local/share")));
    QDir().mkpath(path("home/.local/share"));
    QDir().mkpath(path("program dir"));
    write("program dir/tarnwick", "program");
    QFile::setPermissions(path("program dir/tarnwick"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    doubles_.homePath = path("home");
    doubles_.applicationFilePath = path("program dir/tarnwick");
  }
  void TearDown() override {
    for (const auto &[name, value] : saved_)
      qputenv(name, value);
  }

  QString path(const QString &relative) const { return root_.path() + u'/' + relative; }
  void write(const QString &relative, const QByteArray &data) const {
    QFile file(path(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
  }
  QString agentPath() const {
    return path("config/autostart/com.kervanith.tarnwick.vannic.desktop");
  }
  // The program the entry starts, as the desktop reads its Exec line.
  static QStringList execOf(const QString &entryPath) {
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray &line : file.readAll().split('\n'))
      if (line.startsWith("Exec="))
        return parseDesktopExec(QString::fromUtf8(line.mid(5))).value_or(QStringList{});
    return {};
  }
  void expectReported(const SystemMonitor &monitor, const QString &sentence) const {
    EXPECT_EQ(monitor.lastAction(), sentence);
    ASSERT_FALSE(monitor.activityLog().isEmpty());
    EXPECT_EQ(monitor.activityLog().first().title, "Action");
    EXPECT_EQ(monitor.activityLog().first().detail, sentence);
  }
  void settle(SystemMonitor &monitor) const {
    monitor.waitForBackgroundWork();
    QCoreApplication::sendPostedEvents();
  }

  QTemporaryDir root_;
  QList<std::pair<const char *, QByteArray>> saved_;
  MonitorDoubles doubles_;
};

TEST_F(Distribution, EnablingTwiceLeavesOneEntryReplacedWhole) {
  SystemMonitor monitor(doubles_.services());
  monitor.enableLaunchAtLogin();
  expectReported(monitor, "Enabled launch at login.");
  write("config/autostart/com.kervanith.tarnwick.vannic.desktop", "stale text that is longer");
  monitor.enableLaunchAtLogin();
  expectReported(monitor, "Enabled launch at login.");

  EXPECT_EQ(QDir(path("config/autostart")).entryList(QDir::Files | QDir::Hidden),
            QStringList{"com.kervanith.tarnwick.vannic.desktop"});
  QFile agent(agentPath());
  ASSERT_TRUE(agent.open(QIODevice::ReadOnly));
  EXPECT_TRUE(agent.readAll().startsWith("[Desktop Entry]\nType=Application\n"));
  EXPECT_EQ(execOf(agentPath()), QStringList{path("program dir/tarnwick")});
}

TEST_F(Distribution, TheEntryStartsTheInstalledCopyOnceThereIsOne) {
  SystemMonitor monitor(doubles_.services());
  monitor.installToApplications();
  settle(monitor);
  monitor.enableLaunchAtLogin();
  EXPECT_EQ(execOf(agentPath()), QStringList{path("home/.local/opt/Tarnwick Vannic/tarnwick")});
}

TEST_F(Distribution, SymbolicLinksBlockWhatTheyCouldRedirect) {
  QDir().mkpath(path("elsewhere"));
  QDir().mkpath(path("config"));
  ASSERT_TRUE(QFile::link(path("elsewhere"), path("config/autostart")));
  SystemMonitor monitor(doubles_.services());

  // A linked folder blocks enabling and writes nothing.
  monitor.enableLaunchAtLogin();
  expectReported(monitor, "Blocked launch-at-login setup because " + path("config/autostart") +
                              " is a symbolic link.");
  EXPECT_TRUE(QDir(path("elsewhere")).isEmpty());

  // It does not block disabling; the entry inside goes to the Trash.
  write("elsewhere/com.kervanith.tarnwick.vannic.desktop", "entry");
  monitor.disableLaunchAtLogin();
  expectReported(monitor, "Disabled launch at login.");
  EXPECT_FALSE(QFileInfo::exists(path("elsewhere/com.kervanith.tarnwick.vannic.desktop")));
  EXPECT_FALSE(QDir(path("home/.local/share/Trash/files")).isEmpty());

  // A linked entry blocks both, and what it points at is left alone.
  QFile::remove(path("config/autostart"));
  QDir().mkpath(path("config/autostart"));
  write("target", "not an entry");
  ASSERT_TRUE(QFile::link(path("target"), agentPath()));
  monitor.enableLaunchAtLogin();
  expectReported(monitor,
                 "Blocked launch-at-login setup because the agent file is a symbolic link.");
  monitor.disableLaunchAtLogin();
  expectReported(monitor,
                 "Blocked launch-at-login removal because the agent file is a symbolic link.");
  EXPECT_TRUE(QFileInfo(agentPath()).isSymLink());
  QFile target(path("target"));
  ASSERT_TRUE(target.open(QIODevice::ReadOnly));
  EXPECT_EQ(target.readAll(), "not an entry");
}

TEST_F(Distribution, DisablingWithoutAnEntryStillSaysDisabled) {
  SystemMonitor monitor(doubles_.services());
  monitor.disableLaunchAtLogin();
  expectReported(monitor, "Disabled launch at login.");
  EXPECT_FALSE(QFileInfo::exists(path("config/autostart")));
}

TEST_F(Distribution, TheDefaultFolderIsNamedWithATilde) {
  qunsetenv("XDG_CONFIG_HOME");
  QDir().mkpath(path("home/.config"));
  QDir().mkpath(path("elsewhere"));
  ASSERT_TRUE(QFile::link(path("elsewhere"), path("home/.config/autostart")));
  SystemMonitor monitor(doubles_.services());
  monitor.enableLaunchAtLogin();
  expectReported(monitor,
                 "Blocked launch-at-login setup because ~/.config/autostart is a symbolic link.");
}

TEST_F(Distribution, InstallCopiesTheProgramAndWritesItsLauncherEntry) {
  SystemMonitor monitor(doubles_.services());
  monitor.installToApplications();
  EXPECT_TRUE(monitor.installInProgress());
  EXPECT_EQ(monitor.lastAction(), "Installing Tarnwick to ~/.local/opt…");
  settle(monitor);
  expectReported(monitor, "Installed Tarnwick to ~/.local/opt.");
  EXPECT_FALSE(monitor.installInProgress());
  EXPECT_TRUE(QFileInfo(path("home/.local/opt/Tarnwick Vannic/tarnwick")).isExecutable());
  EXPECT_EQ(execOf(path("home/.local/share/applications/com.kervanith.tarnwick.vannic.desktop")),
            QStringList{path("home/.local/opt/Tarnwick Vannic/tarnwick")});
}

TEST_F(Distribution, InstallReportsWhatKeptItFromCompleting) {
  {
    // Running from the installed copy itself.
    QDir().mkpath(path("home/.local/opt/Tarnwick Vannic"));
    doubles_.applicationFilePath = path("home/.local/opt/Tarnwick Vannic/tarnwick");
    SystemMonitor monitor(doubles_.services());
    monitor.installToApplications();
    settle(monitor);
    EXPECT_TRUE(monitor.lastAction().startsWith("Install did not complete. "))
        << monitor.lastAction().toStdString();
    EXPECT_GT(monitor.lastAction().size(), QString("Install did not complete. ").size());
  }
  {
    // A file where the applications folder should be: the copy fails.
    QDir(path("home/.local/opt")).removeRecursively();
    write("home/.local/opt", "a file");
    doubles_.applicationFilePath = path("program dir/tarnwick");
    SystemMonitor monitor(doubles_.services());
    monitor.installToApplications();
    settle(monitor);
    EXPECT_TRUE(monitor.lastAction().startsWith("Install did not complete. "))
        << monitor.lastAction().toStdString();
    EXPECT_FALSE(QFileInfo::exists(
        path("home/.local/share/applications/com.kervanith.tarnwick.vannic.desktop")));
  }
  {
    doubles_.applicationFilePath.clear();
    SystemMonitor monitor(doubles_.services());
    monitor.installToApplications();
    expectReported(monitor, "Could not locate the running app bundle.");
  }
}

} // namespace
