#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The built program, started as a user would start it (offscreen here), on
// this machine's real /proc, with its settings in a folder of its own.
TEST(TarnwickSmoke, SamplesThisMachineAndQuitsCleanlyOnTerm) {
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
  environment.remove(QStringLiteral("TARNWICK_REPORT_FIRST_PAINT"));

  QProcess program;
  program.setProcessEnvironment(environment);
  program.setProcessChannelMode(QProcess::MergedChannels);
  program.start(QStringLiteral(TARNWICK_APP_BINARY), {});
  ASSERT_TRUE(program.waitForStarted()) << program.errorString().toStdString();

  // A saved history point shows that a window came up and a sampling pass
  // finished. The deadline only bounds a hung start.
  const QString preferences = config.path() + QStringLiteral("/tarnwick/preferences.json");
  const auto historySaved = [&] {
    QFile file(preferences);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains("Tarnwick.history");
  };
  for (int waited = 0; !historySaved() && program.state() == QProcess::Running && waited < 120;
       ++waited)
    QTest::qWait(500);
  ASSERT_TRUE(historySaved()) << program.readAll().toStdString();

  // Let the loop run on for a while before asking the program to end.
  QTest::qWait(2000);
  ASSERT_EQ(program.state(), QProcess::Running) << program.readAll().toStdString();
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(60000));
  const std::string output = program.readAll().toStdString();
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output;
  EXPECT_EQ(program.exitCode(), 0) << output;
}

} // namespace
