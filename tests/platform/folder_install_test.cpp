/*
 * Tests installFilesAsFolder, which puts a list of source files, each under a given name, into a
 * destination folder by way of a staged copy, and moves an old folder found there whole to the
 * Trash. Each test runs in a temporary root with XDG_DATA_HOME pointed into it, so the Trash lands
 * in root/data/Trash on the same file system as the build and opt folders. The tests check three
 * things: a success replaces the whole old folder; a failed copy or a rejecting check leaves the
 * destination as it was while the staged folders go to the Trash; and unsafe sources, names or
 * destinations are refused before anything is made or moved.
 */
#include "platform/folder_install.h"
#include "platform/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A scratch home whose Trash is on the same file system as the folders.
class FolderInstall : public ::testing::Test {
protected:
  // XDG_DATA_HOME is saved for TearDown. The build folder also gets CMakeCache.txt and CMakeFiles,
  // which install never names, so the destination must not show them.
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    savedDataHome_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(path("data")));
    QDir().mkpath(path("data"));
    QDir().mkpath(path("build/CMakeFiles"));
    write("build/tarnwick", "program");
    write("build/CMakeCache.txt", "cache");
    // Owner read, write and execute only: the first test checks that the installed copy keeps the
    // executable bit.
    QFile::setPermissions(path("build/tarnwick"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  void TearDown() override { qputenv("XDG_DATA_HOME", savedDataHome_); }

  QString path(const QString &relative) const { return root_.path() + u'/' + relative; }
  void write(const QString &relative, const QByteArray &data) const {
    QFile file(path(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
  }
  QByteArray read(const QString &relative) const {
    QFile file(path(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QStringList entries(const QString &folder) const {
    return QDir(path(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }
  // Installs the single file build/tarnwick under the name tarnwick. Every call shares trash_, so
  // replaced and staged folders all end up in data/Trash/files, where the tests count them.
  FolderInstallResult install(const QString &destination, const StagedFolderCheck &check = {}) {
    return installFilesAsFolder({{path("build/tarnwick"), QStringLiteral("tarnwick")}},
                                path(destination), trash_, check);
  }

  QTemporaryDir root_;
  QByteArray savedDataHome_;
  FreedesktopTrash trash_;
};

// A first install into a missing folder, then a second over it after a stray file was added. Only
// the one folder may remain in opt, and exactly one item may be in the Trash: the old copy, stray
// file included.
TEST_F(FolderInstall, InstallsOnlyTheGivenFilesAndReplacesAWholeOldCopy) {
  const FolderInstallResult first = install("opt/Tarnwick Vannic");
  ASSERT_TRUE(first.installed) << first.error.toStdString();
  EXPECT_EQ(entries("opt/Tarnwick Vannic"), QStringList{"tarnwick"});
  EXPECT_TRUE(QFileInfo(path("opt/Tarnwick Vannic/tarnwick")).isExecutable());

  // A file the program no longer has disappears from the destination; the
  // replaced copy goes to the Trash, nothing is left beside it.
  write("opt/Tarnwick Vannic/stale", "old");
  write("build/tarnwick", "program v2");
  const FolderInstallResult second = install("opt/Tarnwick Vannic");
  ASSERT_TRUE(second.installed) << second.error.toStdString();
  EXPECT_EQ(read("opt/Tarnwick Vannic/tarnwick"), "program v2");
  EXPECT_EQ(entries("opt"), QStringList{"Tarnwick Vannic"});
  EXPECT_EQ(entries("data/Trash/files").size(), 1);
  EXPECT_TRUE(second.keptPreviousCopy.isEmpty());
}

TEST_F(FolderInstall, AFailedCopyOrCheckLeavesTheDestinationAsItWas) {
  QDir().mkpath(path("opt/Tarnwick Vannic"));
  write("opt/Tarnwick Vannic/tarnwick", "installed");
  // The check receives the staged folder, already holding tarnwick, and the text it returns
  // becomes the result's error unchanged.
  const FolderInstallResult checked =
      install("opt/Tarnwick Vannic", [](const QString &staged) -> std::optional<QString> {
        EXPECT_TRUE(QFileInfo::exists(staged + "/tarnwick"));
        return QStringLiteral("it did not start");
      });
  EXPECT_FALSE(checked.installed);
  EXPECT_EQ(checked.error, "it did not start");
  // A named pipe is no regular file: the copy stops there.
  ASSERT_EQ(::mkfifo(QFile::encodeName(path("build/pipe")).constData(), 0600), 0);
  const FolderInstallResult copied = installFilesAsFolder(
      {{path("build/pipe"), QStringLiteral("pipe")}}, path("opt/Tarnwick Vannic"), trash_);
  EXPECT_FALSE(copied.installed);
  EXPECT_FALSE(copied.error.isEmpty());

  // Neither failure touched the copy that was already installed, and neither left a staged folder
  // beside it in opt.
  EXPECT_EQ(read("opt/Tarnwick Vannic/tarnwick"), "installed");
  EXPECT_EQ(entries("opt"), QStringList{"Tarnwick Vannic"});
  // The staged folders went to the Trash, not away.
  EXPECT_EQ(entries("data/Trash/files").size(), 2);
}

// Each case must fail with an error: a folder's own file installed onto that folder, the same file
// reached through inner/.. with a trailing slash, a name that climbs out with .., an empty name,
// the root folder, a relative destination, and a destination below a regular file.
TEST_F(FolderInstall, RefusesWhatCouldHarmTheDestinationOrTheDisk) {
  QDir().mkpath(path("opt/Tarnwick Vannic/inner"));
  write("opt/Tarnwick Vannic/tarnwick", "kept");
  write("blocked", "a file");
  struct Case {
    QString source;
    QString name;
    QString destination;
  };
  const QList<Case> cases{
      {path("opt/Tarnwick Vannic/tarnwick"), "tarnwick", path("opt/Tarnwick Vannic")},
      {path("opt/Tarnwick Vannic/inner/../tarnwick"), "tarnwick", path("opt/Tarnwick Vannic/")},
      {path("build/tarnwick"), "../tarnwick", path("opt/Tarnwick Vannic")},
      {path("build/tarnwick"), "", path("opt/Tarnwick Vannic")},
      {path("build/tarnwick"), "tarnwick", QStringLiteral("/")},
      {path("build/tarnwick"), "tarnwick", QStringLiteral("relative/Tarnwick Vannic")},
      {path("build/tarnwick"), "tarnwick", path("blocked/Tarnwick Vannic")},
  };
  for (const Case &c : cases) {
    const FolderInstallResult result =
        installFilesAsFolder({{c.source, c.name}}, c.destination, trash_);
    EXPECT_FALSE(result.installed) << c.source.toStdString() << " as " << c.name.toStdString()
                                   << " -> " << c.destination.toStdString();
    EXPECT_FALSE(result.error.isEmpty());
  }
  // Nothing was replaced or moved, so the kept file, the blocking file and an empty Trash all
  // remain.
  EXPECT_EQ(read("opt/Tarnwick Vannic/tarnwick"), "kept");
  EXPECT_EQ(read("blocked"), "a file");
  EXPECT_EQ(entries("opt"), QStringList{"Tarnwick Vannic"});
  EXPECT_TRUE(entries("data/Trash/files").isEmpty());
}

} // namespace
