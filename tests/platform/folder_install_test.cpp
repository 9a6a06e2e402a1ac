#include "platform/folder_install.h"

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
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    savedDataHome_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(path("data")));
    QDir().mkpath(path("data"));
    QDir().mkpath(path("app/lib"));
    write("app/tarnwick", "program");
    write("app/lib/part.so", "library");
    QFile::link(QStringLiteral("lib/part.so"), path("app/part-link"));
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
  QStringList leftovers(const QString &folder) const {
    return QDir(path(folder))
        .entryList(QStringList{QStringLiteral("*.install-*")}, QDir::AllEntries | QDir::Hidden);
  }

  QTemporaryDir root_;
  QByteArray savedDataHome_;
};

TEST_F(FolderInstall, CopiesIntoPlaceKeepingLinksAndReplacesAWholeOldCopy) {
  QFile::setPermissions(path("app/tarnwick"),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const FolderInstallResult first = installFolderCopy(path("app"), path("opt/Tarnwick Vannic"));
  ASSERT_TRUE(first.installed) << first.error.toStdString();
  EXPECT_EQ(read("opt/Tarnwick Vannic/lib/part.so"), "library");
  EXPECT_TRUE(QFileInfo(path("opt/Tarnwick Vannic/part-link")).isSymLink());
  EXPECT_EQ(QFileInfo(path("opt/Tarnwick Vannic/part-link")).symLinkTarget(),
            path("opt/Tarnwick Vannic/lib/part.so"));
  EXPECT_TRUE(QFileInfo(path("opt/Tarnwick Vannic/tarnwick")).isExecutable());

  // A file the program no longer has disappears from the destination; the
  // replaced copy goes to the Trash, nothing is left beside it.
  write("opt/Tarnwick Vannic/stale", "old");
  write("app/tarnwick", "program v2");
  const FolderInstallResult second = installFolderCopy(path("app"), path("opt/Tarnwick Vannic"));
  ASSERT_TRUE(second.installed) << second.error.toStdString();
  EXPECT_EQ(read("opt/Tarnwick Vannic/tarnwick"), "program v2");
  EXPECT_FALSE(QFileInfo::exists(path("opt/Tarnwick Vannic/stale")));
  EXPECT_TRUE(leftovers("opt").isEmpty()) << leftovers("opt").join(u',').toStdString();
  EXPECT_FALSE(QDir(path("data/Trash/files")).isEmpty());
  EXPECT_TRUE(second.keptPreviousCopy.isEmpty());
}

TEST_F(FolderInstall, AFailedCopyLeavesTheDestinationAsItWas) {
  QDir().mkpath(path("opt/Tarnwick Vannic"));
  write("opt/Tarnwick Vannic/tarnwick", "installed");
  // A named pipe is neither a file nor a folder: the copy stops there.
  ASSERT_EQ(::mkfifo(QFile::encodeName(path("app/pipe")).constData(), 0600), 0);
  const FolderInstallResult result = installFolderCopy(path("app"), path("opt/Tarnwick Vannic"));
  EXPECT_FALSE(result.installed);
  EXPECT_FALSE(result.error.isEmpty());
  EXPECT_EQ(read("opt/Tarnwick Vannic/tarnwick"), "installed");
  EXPECT_TRUE(leftovers("opt").isEmpty());
}

TEST_F(FolderInstall, AnUnwritableLocationIsReportedAsAFailure) {
  // A file where the parent folder should be: nothing can be created there.
  write("blocked", "a file");
  const FolderInstallResult result =
      installFolderCopy(path("app"), path("blocked/Tarnwick Vannic"));
  EXPECT_FALSE(result.installed);
  EXPECT_FALSE(result.error.isEmpty());
  EXPECT_EQ(read("blocked"), "a file");
}

TEST_F(FolderInstall, RefusesSourcesThatCouldHarmTheDestinationOrTheDisk) {
  QDir().mkpath(path("opt/Tarnwick Vannic/inner"));
  write("opt/Tarnwick Vannic/keep", "kept");
  struct Case {
    QString source;
    QString destination;
  };
  const QList<Case> cases{
      {QString(), path("opt/Tarnwick Vannic")},
      {QStringLiteral("/"), path("opt/Tarnwick Vannic")},
      {path("opt/Tarnwick Vannic"), path("opt/Tarnwick Vannic")},
      {path("opt/Tarnwick Vannic/"), path("opt/Tarnwick Vannic")},
      {path("opt/Tarnwick Vannic/inner"), path("opt/Tarnwick Vannic")},
      {path("opt/Tarnwick Vannic/inner/../inner"), path("opt/Tarnwick Vannic")},
      {path("opt"), path("opt/Tarnwick Vannic")},
      {path("app"), QStringLiteral("/")},
      {path("app"), QStringLiteral("relative/Tarnwick Vannic")},
  };
  for (const Case &c : cases) {
    const FolderInstallResult result = installFolderCopy(c.source, c.destination);
    EXPECT_FALSE(result.installed)
        << c.source.toStdString() << " -> " << c.destination.toStdString();
    EXPECT_FALSE(result.error.isEmpty());
  }
  EXPECT_EQ(read("opt/Tarnwick Vannic/keep"), "kept");
  EXPECT_TRUE(QFileInfo(path("opt/Tarnwick Vannic/inner")).isDir());
  EXPECT_TRUE(leftovers("opt").isEmpty());
}

} // namespace
