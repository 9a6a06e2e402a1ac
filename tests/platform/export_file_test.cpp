// Exported files (reports, the setup script) never written through a link
// planted at their name, before the export or while it runs.

#include "platform/export_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QByteArray readAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class ExportFile : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    ASSERT_TRUE(outside_.isValid());
    QFile victim(victim_);
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("precious");
  }

  QTemporaryDir folder_;
  QTemporaryDir outside_;
  const QString victim_ = outside_.filePath("victim.txt");
  const QString target_ = folder_.filePath("setup-remote-tarnwick-ssh.sh");
  const QFileDevice::Permissions script_ = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther;
};

TEST_F(ExportFile, WritesAtomicallyWithItsModeAndRefusesALinkAtTheName) {
  ASSERT_EQ(writeExportedFile(target_, "first", script_), std::nullopt);
  ASSERT_EQ(writeExportedFile(target_, "second", script_), std::nullopt);
  EXPECT_EQ(readAll(target_), "second");
  struct stat status {};
  ASSERT_EQ(::lstat(QFile::encodeName(target_).constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0755u);
  // Only the file itself is left: no temporary one beside it.
  EXPECT_EQ(QDir(folder_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"setup-remote-tarnwick-ssh.sh"});

  ASSERT_TRUE(QFile::remove(target_));
  ASSERT_TRUE(QFile::link(victim_, target_));
  EXPECT_EQ(writeExportedFile(target_, "script", script_),
            target_ + " is a link; it was left as it is");
  EXPECT_TRUE(QFileInfo(target_).isSymLink());
  EXPECT_EQ(readAll(victim_), "precious");
  ASSERT_EQ(::stat(QFile::encodeName(victim_).constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 0111, 0u);
}

TEST_F(ExportFile, ALinkPlantedWhileTheExportRunsIsNeverFollowed) {
  // Another process plants a link at the name and takes it away again, as
  // fast as it can, while exports run: whatever each export answers, the
  // link's target is never written.
  const QByteArray target = QFile::encodeName(target_);
  const QByteArray victim = QFile::encodeName(victim_);
  std::atomic<bool> stop{false};
  std::thread planter([&] {
    while (!stop.load()) {
      ::unlink(target.constData());
      ::symlink(victim.constData(), target.constData());
    }
  });
  int written = 0;
  for (int i = 0; i < 2000 && readAll(victim_) == "precious"; ++i)
    written += writeExportedFile(target_, "exported", script_) ? 0 : 1;
  stop = true;
  planter.join();
  EXPECT_EQ(readAll(victim_), "precious");
  struct stat status {};
  ASSERT_EQ(::stat(victim.constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 0111, 0u);
  EXPECT_GT(written, 0); // the race was run, not only refused
}

} // namespace
