// Qt's own move to the Trash loops for ever when the Trash cannot take a
// file and may file it below the working folder; every move goes through
// the platform Trash instead.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(TrashRouting, NothingButThePlatformTrashCallsQtsMoveToTrash) {
  const QString sources = QStringLiteral(TARNWICK_SOURCE_DIR "/src");
  const QRegularExpression call(
      QStringLiteral(R"(QFile\s*::\s*moveToTrash|\.moveToTrash\s*\(\s*\))"));
  QStringList callers;
  QDirIterator files(sources, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                     QDirIterator::Subdirectories);
  int read = 0;
  while (files.hasNext()) {
    const QString path = files.next();
    if (path.endsWith(QLatin1String("/src/platform/trash.cpp"))) continue;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    ++read;
    int number = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
      ++number;
      const QString text = QString::fromUtf8(line).trimmed();
      if (text.startsWith(QLatin1String("//"))) continue;
      if (call.match(text).hasMatch())
        callers.append(path.mid(sources.size() + 1) + u':' + QString::number(number));
    }
  }
  EXPECT_GT(read, 100);
  EXPECT_TRUE(callers.isEmpty()) << callers.join(QStringLiteral(", ")).toStdString();
}
