// The Linux host actions, pointed at stand-ins for the kernel's switch so the
// test never drops this machine's caches.

#include "platform/system_actions.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(LinuxSystemActions, GracefulQuitAlwaysDeclines) {
  LinuxSystemActions actions;
  EXPECT_FALSE(actions.gracefulQuit(QStringLiteral("Safari"), 1.0));
}

TEST(LinuxSystemActions, PurgeWritesOneToTheSwitch) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath(QStringLiteral("drop_caches"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  const CachePurgeResult result = LinuxSystemActions(path).purgeCaches();
  EXPECT_TRUE(result.started);
  EXPECT_TRUE(result.succeeded);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "1");
}

TEST(LinuxSystemActions, PurgeTellsAMissingSwitchFromARefusedOne) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  struct Case {
    QString path;
    bool started;
  };
  const QList<Case> cases{
      // No such switch: there is nothing to run.
      {folder.filePath(QStringLiteral("missing")), false},
      // A switch that cannot be written (here a folder, since root may write
      // any file): it exists but refuses.
      {folder.path(), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const CachePurgeResult result = LinuxSystemActions(c.path).purgeCaches();
    EXPECT_EQ(result.started, c.started);
    EXPECT_FALSE(result.succeeded);
    EXPECT_FALSE(result.errorDescription.isEmpty());
  }
}
