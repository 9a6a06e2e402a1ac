/*
 * Tests the search for a process viewer among desktop entries, the folders that search reads, and
 * the start of the viewer it finds. The ViewerSearch fixture builds user and system application
 * folders and a bin folder in a temporary folder. It writes entries and empty program files there.
 * Its search() hands findProcessViewer a ProcessViewerSearch that takes any existing file as
 * executable. The end-to-end tests point XDG_DATA_HOME and XDG_DATA_DIRS at their own folders and
 * put back the old values at the end.
 */
#include "platform/process_viewer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// A home and system application folders, and a folder of programs, all in a
// temporary folder; every file that exists under bin counts as executable.
class ViewerSearch : public ::testing::Test {
protected:
  // Each test gets a fresh temporary folder, and it is removed with the fixture, so entries never
  // leak between tests.
  QTemporaryDir dir;

  // search() lists the user folder before the system one, which is what lets a user entry of the
  // same id override a system entry further down.
  QString user() const { return dir.filePath("home/.local/share/applications"); }
  QString system() const { return dir.filePath("usr/share/applications"); }
  QString bin() const { return dir.filePath("bin"); }

  // The header and Type=Application always come first, so a Type key in keys is read after them.
  // An ASSERT here returns only from this helper, not from the test.
  void entry(const QString &folder, const QString &id, const QByteArray &keys) {
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(id));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\n" + keys);
  }
  // The file is left empty: the fixture's isExecutable only asks whether a file exists.
  void program(const QString &name) {
    QDir().mkpath(bin());
    QFile file(QDir(bin()).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  ProcessViewerSearch search(QStringList desktops = {}) const {
    ProcessViewerSearch s;
    s.applicationFolders = {user(), system()};
    s.currentDesktops = std::move(desktops);
    s.executableFolders = {bin(), QStringLiteral("relative/bin")};
    s.isExecutable = [](const QString &path) { return QFileInfo(path).isFile(); };
    return s;
  }
  // Keeps only the entry's id, or nullopt when nothing was found, so tests compare choices with
  // one EXPECT_EQ.
  std::optional<QString> foundId(QStringList desktops = {}) const {
    const std::optional<ProcessViewerEntry> found = findProcessViewer(search(std::move(desktops)));
    return found ? std::optional(found->id) : std::nullopt;
  }
};

TEST_F(ViewerSearch, NothingCountsWithoutAViewerThatCanStart) {
  // Before any folder exists the search finds nothing rather than failing.
  EXPECT_EQ(foundId(), std::nullopt); // no folders at all
  program("editor");
  program("htop");
  program("sh");
  entry(system(), "editor.desktop", "Name=Editor\nExec=editor\nCategories=Utility;\n");
  entry(system(), "htop.desktop",
        "Name=htop\nExec=htop\nTerminal=true\nCategories=System;Monitor;\n");
  entry(system(), "missing.desktop", "Name=M\nExec=nowhere\nCategories=System;Monitor;\n");
  entry(system(), "tryexec.desktop",
        "Name=T\nExec=editor\nTryExec=nowhere\nCategories=System;Monitor;\n");
  entry(system(), "shell.desktop", "Name=S\nExec=sh -c \"editor\"\nCategories=System;Monitor;\n");
  entry(system(), "link.desktop", "Name=L\nExec=Link\nType=Link\nCategories=System;Monitor;\n");
  entry(system(), "elsewhere.desktop",
        "Name=E\nExec=editor\nOnlyShowIn=KDE;\nCategories=System;Monitor;\n");
  entry(system(), "relative.desktop", "Name=R\nExec=bin/editor\nCategories=System;Monitor;\n");
  entry(system(), "tarnwick.desktop", "Name=Tarnwick\nExec=editor\nCategories=System;Monitor;\n");
  // Each entry above is turned down for the current desktops: a non-monitor category, a terminal
  // program, a missing program, a missing TryExec, a start through a shell, Type=Link, OnlyShowIn
  // for another desktop, a relative program path, or the name Tarnwick.
  EXPECT_EQ(foundId({"GNOME"}), std::nullopt);
  // Shown only in KDE: found there.
  EXPECT_EQ(foundId({"KDE"}), "elsewhere.desktop");
}

TEST_F(ViewerSearch, KnownViewersComeFirstAndTheDesktopsOwnBeforeOthers) {
  for (const char *name : {"gnome-system-monitor", "plasma-systemmonitor", "sysmon"})
    program(name);
  entry(system(), "gnome-system-monitor.desktop",
        "Name=System Monitor\nExec=gnome-system-monitor\nCategories=System;Monitor;\n");
  entry(system(), "org.kde.plasma-systemmonitor.desktop",
        "Name=System Monitor\nExec=plasma-systemmonitor\nNoDisplay=true\n");
  entry(system(), "aaa-sysmon.desktop", "Name=Sysmon\nExec=sysmon\nCategories=System;Monitor;\n");
  // The desktop list is searched as a whole: GNOME, second in the list, still picks its own viewer
  // over aaa-sysmon, which sorts first by name.
  EXPECT_EQ(foundId({"ubuntu", "GNOME"}), "gnome-system-monitor.desktop");
  // Under KDE its own viewer wins even though its entry has NoDisplay=true and no categories.
  EXPECT_EQ(foundId({"KDE"}), "org.kde.plasma-systemmonitor.desktop");
  // A desktop with no known viewer of its own falls back to a known viewer before an unknown
  // monitor.
  EXPECT_EQ(foundId({"XFCE"}), "gnome-system-monitor.desktop");

  // The user's own entry of the same id wins: here it hides the viewer.
  entry(user(), "gnome-system-monitor.desktop", "Name=Hidden\nExec=x\nHidden=true\n");
  // With GNOME's entry hidden, the next known viewer is taken, not aaa-sysmon.
  EXPECT_EQ(foundId({"GNOME"}), "org.kde.plasma-systemmonitor.desktop");
}

// %i expands to --icon plus the Icon value, and %U, with no files, expands to nothing. The program
// is resolved to its full path in bin, and Path becomes the working folder.
TEST_F(ViewerSearch, TheEntryStartsByExactPathWithItsArguments) {
  program("xfce4-taskmanager");
  entry(system(), "xfce4-taskmanager.desktop",
        "Name=Task Manager\nIcon=tm\nExec=xfce4-taskmanager %i %U\nPath=/tmp\n");
  const std::optional<ProcessViewerEntry> found = findProcessViewer(search());
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->name, u"Task Manager");
  EXPECT_EQ(found->program, QDir(bin()).filePath("xfce4-taskmanager"));
  EXPECT_EQ(found->arguments, (QStringList{"--icon", "tm"}));
  EXPECT_EQ(found->workingFolder, u"/tmp");
  EXPECT_EQ(found->filePath, QDir(system()).filePath("xfce4-taskmanager.desktop"));
}

// The session's folders come from the environment, as the XDG rules read it.
TEST(ProcessViewerFolders, FollowXdgDataHomeAndDataDirs) {
  // Both the value and whether the variable is set are kept, so an unset variable is unset again
  // afterwards rather than left set to empty.
  const QByteArray savedHome = qgetenv("XDG_DATA_HOME");
  const QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");
  const bool homeSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
  const bool dirsSet = qEnvironmentVariableIsSet("XDG_DATA_DIRS");
  const struct {
    const char *dataHome;
    const char *dataDirs;
    QStringList expected;
  } cases[] = {
      {"/d/home",
       "/d/one:relative:/d/two/",
       {"/d/home/applications", "/d/one/applications", "/d/two/applications"}},
      {"relative",
       "",
       {"/h/.local/share/applications", "/usr/local/share/applications",
        "/usr/share/applications"}},
  };
  // In the first case the relative entry in XDG_DATA_DIRS is dropped and the trailing slash
  // removed. In the second, the relative XDG_DATA_HOME falls back to the home passed in plus
  // .local/share, and the empty XDG_DATA_DIRS falls back to /usr/local/share and /usr/share.
  for (const auto &c : cases) {
    qputenv("XDG_DATA_HOME", c.dataHome);
    qputenv("XDG_DATA_DIRS", c.dataDirs);
    EXPECT_EQ(xdgApplicationFolders("/h"), c.expected) << c.dataDirs;
  }
  // The ternary is used only for its side effect of restoring or unsetting the variable.
  homeSet ? qputenv("XDG_DATA_HOME", savedHome) : qunsetenv("XDG_DATA_HOME");
  dirsSet ? qputenv("XDG_DATA_DIRS", savedDirs) : qunsetenv("XDG_DATA_DIRS");
}

// With a session whose only viewer is a fake entry, opening starts that
// program, detached, and says so; a start that fails says why.
TEST(DesktopProcessViewer, StartsTheFakeViewerOfTheSession) {
  QTemporaryDir dir;
  const QString applications = dir.filePath("share/applications");
  ASSERT_TRUE(QDir().mkpath(applications));
  const QString marker = dir.filePath("started");
  const QString script = dir.filePath("fake-monitor");
  {
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script writes all its arguments to the file named by the first one. With %U expanding to
    // nothing, the line written is just the marker path.
    file.write("#!/bin/sh\necho \"$@\" > \"$1\"\n");
    file.close();
    // Without the owner execute bit the start would fail.
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile entry(QDir(applications).filePath("mate-system-monitor.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // The script and marker paths are quoted in Exec so that spaces in the temporary path survive
    // splitting.
    entry.write("[Desktop Entry]\nType=Application\nName=Fake Monitor\nExec=\"" + script.toUtf8() +
                "\" \"" + marker.toUtf8() + "\" %U\n");
  }
  const QByteArray savedHome = qgetenv("XDG_DATA_HOME");
  const QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");
  const bool homeSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
  const bool dirsSet = qEnvironmentVariableIsSet("XDG_DATA_DIRS");
  // The data home points at a folder that does not exist, so the developer's own entries cannot be
  // found. The data dirs point only at the fake entry's share folder.
  qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("empty-home")));
  qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath("share")));

  DesktopProcessViewer viewer(dir.path());
  // open finds the entry as the search above does; its result carries the entry's Name.
  const ProcessViewerOutcome opened = viewer.open();
  EXPECT_EQ(opened.kind, ProcessViewerOutcome::Kind::opened);
  EXPECT_EQ(opened.name, u"Fake Monitor");
  // The program is started detached, so it may not have run yet. The loop polls every 20 ms for up
  // to 10 seconds.
  QElapsedTimer waited;
  waited.start();
  // The shell makes the file before it writes the line: wait for the line.
  while (QFileInfo(marker).size() == 0 && waited.elapsed() < 10'000)
    QThread::msleep(20);
  QFile written(marker);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll().trimmed(), QFile::encodeName(marker));

  // The second argument replaces the starter. It gets the program, arguments, working folder and
  // an error out-parameter; returning false makes open report failed with that text.
  DesktopProcessViewer refusing(
      dir.path(), [](const QString &, const QStringList &, const QString &, QString *error) {
        *error = QStringLiteral("Permission denied");
        return false;
      });
  const ProcessViewerOutcome failed = refusing.open();
  EXPECT_EQ(failed.kind, ProcessViewerOutcome::Kind::failed);
  EXPECT_EQ(failed.error, u"Permission denied");

  qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath("nothing")));
  // The same viewer now reports notInstalled, so the search runs again on each open rather than
  // once at construction.
  EXPECT_EQ(viewer.open().kind, ProcessViewerOutcome::Kind::notInstalled);

  homeSet ? qputenv("XDG_DATA_HOME", savedHome) : qunsetenv("XDG_DATA_HOME");
  dirsSet ? qputenv("XDG_DATA_DIRS", savedDirs) : qunsetenv("XDG_DATA_DIRS");
}

} // namespace
