/*
 * Tests launch at login and installing into the user's applications folder against a scratch home.
 * The Distribution fixture points the XDG config and data folders into a temporary root, builds a
 * program folder holding the program beside build files, and gives the monitor a real Trash and
 * process launcher. Installs run in the background, so tests settle the monitor before checking.
 * Each test reads the result from the status line and the newest activity event, then checks the
 * autostart entry, launcher entry, icon and installed copy left behind, including refusals caused
 * by symbolic links, undecodable paths and programs that fail the version check.
 */
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "platform/desktop_entry.h"
#include "platform/linux_process_launcher.h"
#include "platform/trash.h"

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
  // Saves the XDG variables it overrides so that TearDown restores them for later tests.
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"})
      saved_.append({name, qgetenv(name)});
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(path("home/.local/share")));
    QDir().mkpath(path("home/.local/share"));
    // A build folder: the program and much that is not part of it.
    QDir().mkpath(path("program dir/CMakeFiles"));
    // Both scripts answer the version check, but an install should copy only the program;
    // tests_app and the build files must stay behind.
    writeProgram("program dir/tarnwick", kAnswersVersion);
    writeProgram("program dir/tests_app", kAnswersVersion);
    write("program dir/CMakeCache.txt", "cache");
    write("program dir/CMakeFiles/rules.ninja", "rules");
    doubles_.homePath = path("home");
    doubles_.applicationFilePath = path("program dir/tarnwick");
  }
  void TearDown() override {
    for (const auto &[name, value] : saved_)
      qputenv(name, value);
  }

  // Stand-ins for the program: shell scripts that answer the start check.
  static constexpr const char *kAnswersVersion = "#!/bin/sh\necho 'Tarnwick 0.1.0'\n";

  // Joins a path relative to the scratch root, adding the slash the root's path lacks.
  QString path(const QString &relative) const { return root_.path() + u'/' + relative; }
  void write(const QString &relative, const QByteArray &data) const {
    QFile file(path(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
  }
  void writeProgram(const QString &relative, const QByteArray &script) const {
    write(relative, script);
    // Owner-only read, write and execute, so the launcher can start the script.
    QFile::setPermissions(path(relative), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  QStringList entriesOf(const QString &relative) const {
    return QDir(path(relative)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }
  // The autostart entry under the scratch config folder, which enable writes and disable removes.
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
  // Compares as std::string so a failure prints both texts readably.
  void expectReported(const SystemMonitor &monitor, const QString &sentence) const {
    EXPECT_EQ(monitor.lastAction().toStdString(), sentence.toStdString());
    ASSERT_FALSE(monitor.activityLog().isEmpty());
    EXPECT_EQ(monitor.activityLog().first().title, "Action");
    EXPECT_EQ(monitor.activityLog().first().detail.toStdString(), sentence.toStdString());
  }
  void settle(SystemMonitor &monitor) const {
    // Waits for background work, then delivers the events it posted so its results are handled
    // before the checks.
    monitor.waitForBackgroundWork();
    QCoreApplication::sendPostedEvents();
  }

  // The store on the real Trash in the scratch home, starting real programs.
  MonitorServices services() const {
    // Only the Trash and launcher are replaced; the rest come from the doubles, with the home and
    // program paths set in SetUp.
    MonitorServices services = doubles_.services();
    services.trash = std::make_shared<FreedesktopTrash>();
    services.launcher = std::make_shared<LinuxProcessLauncher>();
    return services;
  }

  QTemporaryDir root_;
  // Variable names with their values before SetUp, restored in TearDown.
  QList<std::pair<const char *, QByteArray>> saved_;
  MonitorDoubles doubles_;
};

TEST_F(Distribution, EnablingTwiceLeavesOneEntryReplacedWhole) {
  SystemMonitor monitor(services());
  monitor.enableLaunchAtLogin();
  expectReported(monitor, "Enabled launch at login.");
  // Stale, longer text at the entry checks that the second enable rewrites it whole.
  write("config/autostart/com.kervanith.tarnwick.vannic.desktop", "stale text that is longer");
  monitor.enableLaunchAtLogin();
  expectReported(monitor, "Enabled launch at login.");

  EXPECT_EQ(QDir(path("config/autostart")).entryList(QDir::Files | QDir::Hidden),
            QStringList{"com.kervanith.tarnwick.vannic.desktop"});
  QFile agent(agentPath());
  ASSERT_TRUE(agent.open(QIODevice::ReadOnly));
  EXPECT_TRUE(agent.readAll().startsWith("[Desktop Entry]\nType=Application\n"));
  // Before any install, the entry starts the program where it runs now.
  EXPECT_EQ(execOf(agentPath()), QStringList{path("program dir/tarnwick")});
}

TEST_F(Distribution, TheEntryStartsTheInstalledCopyOnceThereIsOne) {
  SystemMonitor monitor(services());
  monitor.installToApplications();
  settle(monitor);
  monitor.enableLaunchAtLogin();
  // After an install, the entry starts the copy under .local/opt instead.
  EXPECT_EQ(execOf(agentPath()), QStringList{path("home/.local/opt/Tarnwick Vannic/tarnwick")});
}

TEST_F(Distribution, SymbolicLinksBlockWhatTheyCouldRedirect) {
  QDir().mkpath(path("elsewhere"));
  QDir().mkpath(path("config"));
  ASSERT_TRUE(QFile::link(path("elsewhere"), path("config/autostart")));
  SystemMonitor monitor(services());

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
  // The entry went to the real Trash in the scratch data folder.
  EXPECT_FALSE(QDir(path("home/.local/share/Trash/files")).isEmpty());

  // A linked entry blocks both, and what it points at is left alone.
  QFile::remove(path("config/autostart"));
  QDir().mkpath(path("config/autostart"));
  write("target", "not an entry");
  ASSERT_TRUE(QFile::link(path("target"), agentPath()));
  monitor.enableLaunchAtLogin();
  // With a linked entry inside a real folder, enable is blocked with a sentence about the entry
  // itself.
  expectReported(monitor,
                 "Blocked launch-at-login setup because the autostart entry is a symbolic link.");
  monitor.disableLaunchAtLogin();
  expectReported(monitor,
                 "Blocked launch-at-login removal because the autostart entry is a symbolic link.");
  // Both attempts leave the link in place.
  EXPECT_TRUE(QFileInfo(agentPath()).isSymLink());
  QFile target(path("target"));
  ASSERT_TRUE(target.open(QIODevice::ReadOnly));
  EXPECT_EQ(target.readAll(), "not an entry");
}

TEST_F(Distribution, DisablingWithoutAnEntryStillSaysDisabled) {
  SystemMonitor monitor(services());
  monitor.disableLaunchAtLogin();
  expectReported(monitor, "Disabled launch at login.");
  // Disabling creates no autostart folder either.
  EXPECT_FALSE(QFileInfo::exists(path("config/autostart")));
}

TEST_F(Distribution, DisablingGoesThroughTheTrashAndSaysWhyItFailed) {
  {
    // A fresh account without ~/.local/share: the entry lands in the Trash
    // made there, nothing in the working folder.
    QDir(path("home/.local")).removeRecursively();
    // A separate working folder shows that the Trash is not made relative to it.
    QTemporaryDir workingFolder;
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(workingFolder.path()));
    SystemMonitor monitor(services());
    monitor.enableLaunchAtLogin();
    monitor.disableLaunchAtLogin();
    QDir::setCurrent(saved);
    expectReported(monitor, "Disabled launch at login.");
    EXPECT_FALSE(QFileInfo::exists(agentPath()));
    EXPECT_TRUE(QFileInfo::exists(
        path("home/.local/share/Trash/files/com.kervanith.tarnwick.vannic.desktop")));
    EXPECT_TRUE(QDir(workingFolder.path()).isEmpty());
  }
  {
    // A Trash that refuses keeps the entry and says why.
    doubles_.trash->failFor(agentPath(), QStringLiteral("No free inode is left on the disk"));
    // Built from the doubles alone, so the Trash double refuses the entry as set up above.
    SystemMonitor monitor(doubles_.services());
    monitor.enableLaunchAtLogin();
    monitor.disableLaunchAtLogin();
    expectReported(monitor,
                   "Could not disable launch at login: No free inode is left on the disk.");
    EXPECT_TRUE(QFileInfo::exists(agentPath()));
    // The refused entry was the only path sent to the Trash.
    EXPECT_EQ(doubles_.trash->requests(), QStringList{agentPath()});
  }
}

TEST_F(Distribution, AHomePathThatLostBytesInDecodingIsRefusedNotWrittenBeside) {
  // A home of the bytes "caf\xff" reads back as "caf\uFFFD", which names a
  // sibling folder.
  qunsetenv("XDG_CONFIG_HOME");
  doubles_.homePath = path(QStringLiteral("caf\uFFFD"));
  SystemMonitor monitor(services());
  const QString folder = doubles_.homePath + "/.config/autostart";
  monitor.enableLaunchAtLogin();
  // Both directions refuse, naming the folder for enable and the entry for disable, and no folder
  // is created.
  expectReported(monitor, "Could not enable launch at login: the path " + folder +
                              " is not valid UTF-8 text.");
  monitor.disableLaunchAtLogin();
  expectReported(monitor, "Could not disable launch at login: the path " + folder +
                              "/com.kervanith.tarnwick.vannic.desktop is not valid UTF-8 text.");
  EXPECT_FALSE(QFileInfo::exists(doubles_.homePath));
}

TEST_F(Distribution, TheDefaultFolderIsNamedWithATilde) {
  qunsetenv("XDG_CONFIG_HOME");
  QDir().mkpath(path("home/.config"));
  QDir().mkpath(path("elsewhere"));
  ASSERT_TRUE(QFile::link(path("elsewhere"), path("home/.config/autostart")));
  SystemMonitor monitor(services());
  monitor.enableLaunchAtLogin();
  // With XDG_CONFIG_HOME unset, the folder falls under the home and is written with ~ in the
  // sentence.
  expectReported(monitor,
                 "Blocked launch-at-login setup because ~/.config/autostart is a symbolic link.");
}

TEST_F(Distribution, InstallCopiesOnlyTheProgramWithItsLauncherEntryAndIcon) {
  SystemMonitor monitor(services());
  monitor.installToApplications();
  // The install starts in the background: it stays in progress, with an Installing sentence, until
  // settled.
  EXPECT_TRUE(monitor.installInProgress());
  EXPECT_EQ(monitor.lastAction(), "Installing Tarnwick to ~/.local/opt…");
  settle(monitor);
  expectReported(monitor, "Installed Tarnwick to ~/.local/opt.");
  EXPECT_FALSE(monitor.installInProgress());
  // Only the program was copied, not tests_app or the build files.
  EXPECT_EQ(entriesOf("home/.local/opt"), QStringList{"Tarnwick Vannic"});
  EXPECT_EQ(entriesOf("home/.local/opt/Tarnwick Vannic"), QStringList{"tarnwick"});
  EXPECT_TRUE(QFileInfo(path("home/.local/opt/Tarnwick Vannic/tarnwick")).isExecutable());
  const QString entry =
      path("home/.local/share/applications/com.kervanith.tarnwick.vannic.desktop");
  EXPECT_EQ(execOf(entry), QStringList{path("home/.local/opt/Tarnwick Vannic/tarnwick")});
  QFile entryFile(entry);
  ASSERT_TRUE(entryFile.open(QIODevice::ReadOnly));
  // The launcher entry names the icon, which is installed as a scalable SVG.
  EXPECT_TRUE(entryFile.readAll().contains("\nIcon=com.kervanith.tarnwick.vannic\n"));
  QFile icon(
      path("home/.local/share/icons/hicolor/scalable/apps/com.kervanith.tarnwick.vannic.svg"));
  ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
  EXPECT_TRUE(icon.readAll().startsWith("<svg "));

  // A second install replaces the copy whole; the old one goes to the Trash.
  writeProgram("program dir/tarnwick", "#!/bin/sh\necho 'Tarnwick 0.2.0'\n");
  monitor.installToApplications();
  settle(monitor);
  expectReported(monitor, "Installed Tarnwick to ~/.local/opt.");
  EXPECT_EQ(entriesOf("home/.local/opt"), QStringList{"Tarnwick Vannic"});
  QFile installed(path("home/.local/opt/Tarnwick Vannic/tarnwick"));
  ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
  // The new version's text shows the copy was replaced, not kept.
  EXPECT_TRUE(installed.readAll().contains("0.2.0"));
  // The replaced copy is the one item in the Trash.
  EXPECT_EQ(entriesOf("home/.local/share/Trash/files").size(), 1);
}

TEST_F(Distribution, InstallIsRefusedOrFailsAndSaysWhy) {
  struct Case {
    const char *name;
    std::function<QString()> arrange; // gives the running program's path
    QString sentence;                 // the whole report, or its start when `prefix`
    bool prefix;
  };
  const QString program = path("program dir/tarnwick");
  // A program in a system folder, one whose --version answer differs, one whose copy fails to
  // start, one already running from the install folder, a file blocking the folder, and an empty
  // path each refuse with their own sentence.
  const Case cases[] = {
      {"a system folder", [] { return QStringLiteral("/usr/bin/true"); },
       "Install did not complete. The running program /usr/bin/true is in the system folder "
       "/usr/bin, where it is already installed for every user.",
       false},
      {"not a Tarnwick program",
       [&] {
         writeProgram("program dir/tarnwick", "#!/bin/sh\necho hello\n");
         return program;
       },
       "Install did not complete. " + program +
           " is not a Tarnwick program: it did not answer --version as Tarnwick does.",
       false},
      {"the installed copy does not start",
       [&] {
         // The script exits 3 only when its path lies under .local/opt, so the original passes the
         // version check and the copy fails.
         writeProgram("program dir/tarnwick", "#!/bin/sh\ncase \"$0\" in */.local/opt/*) exit 3;; "
                                              "esac\necho 'Tarnwick 0.1.0'\n");
         return program;
       },
       "Install did not complete. The installed copy did not start: it ended with status 3.",
       false},
      {"running from the installed copy",
       [&] {
         QDir().mkpath(path("home/.local/opt/Tarnwick Vannic"));
         writeProgram("home/.local/opt/Tarnwick Vannic/tarnwick", kAnswersVersion);
         return path("home/.local/opt/Tarnwick Vannic/tarnwick");
       },
       "Install did not complete. The program already runs from inside the install folder.", false},
      {"a file where the applications folder should be",
       [&] {
         write("home/.local/opt", "a file");
         return program;
       },
       "Install did not complete. Could not create ", true},
      {"no path", [] { return QString(); }, "Could not locate the running program.", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh home, whether a folder or a file was left, and a program that
    // answers the version check.
    QDir(path("home")).removeRecursively();
    QFile::remove(path("home"));
    QDir().mkpath(path("home/.local/share"));
    writeProgram("program dir/tarnwick", kAnswersVersion);
    doubles_.applicationFilePath = c.arrange();
    // What .local/opt held before, so a failed install can be shown to have changed nothing.
    const QStringList before = entriesOf("home/.local/opt");
    SystemMonitor monitor(services());
    monitor.installToApplications();
    settle(monitor);
    if (c.prefix)
      EXPECT_TRUE(monitor.lastAction().startsWith(c.sentence))
          << monitor.lastAction().toStdString();
    else
      expectReported(monitor, c.sentence);
    // Every case ends with no install in progress, refusals included.
    EXPECT_FALSE(monitor.installInProgress());
    // Nothing was installed or left half-made, and no launcher entry points
    // at a copy that is not there.
    EXPECT_EQ(entriesOf("home/.local/opt"), before);
    EXPECT_FALSE(QFileInfo::exists(
        path("home/.local/share/applications/com.kervanith.tarnwick.vannic.desktop")));
  }
}

} // namespace
