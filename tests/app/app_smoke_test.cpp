#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace {

QProcessEnvironment offscreenWithOwnSettings(const QTemporaryDir &config) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
  environment.remove(QStringLiteral("TARNWICK_REPORT_FIRST_PAINT"));
  return environment;
}

// Whether the process already handles the signal (its SigCgt mask in /proc).
bool catches(qint64 pid, int signalNumber) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray &line : status.readAll().split('\n')) {
    if (!line.startsWith("SigCgt:")) continue;
    bool ok = false;
    const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
    return ok && (mask >> (signalNumber - 1)) & 1U;
  }
  return false;
}

// The built program, started as a user would start it (offscreen here), on
// this machine's real /proc, with its settings in a folder of its own.
TEST(TarnwickSmoke, SamplesThisMachineAndQuitsCleanlyOnTerm) {
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  QProcess program;
  program.setProcessEnvironment(offscreenWithOwnSettings(config));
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

// A signal that comes while the program is still starting (its handlers in
// place, its window not yet up) ends it as cleanly as one that comes later.
TEST(TarnwickSmoke, AnEndingSignalDuringStartUpIsNotLost) {
  for (const int signalNumber : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    QProcess program;
    program.setProcessEnvironment(offscreenWithOwnSettings(config));
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(TARNWICK_APP_BINARY), {});
    ASSERT_TRUE(program.waitForStarted()) << program.errorString().toStdString();
    const qint64 pid = program.processId();
    for (int waited = 0; !catches(pid, signalNumber) && waited < 6000; ++waited)
      QTest::qWait(5);
    ASSERT_TRUE(catches(pid, signalNumber));
    ::kill(static_cast<pid_t>(pid), signalNumber);

    const bool finished = program.waitForFinished(60000);
    const std::string output = program.readAll().toStdString();
    if (!finished) program.kill();
    ASSERT_TRUE(finished) << output;
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(program.exitCode(), 0) << output;
  }
}

} // namespace

namespace {

// The install's start check asks the program for its version: it answers
// before any window, display connection, settings or lock is touched.
TEST(TarnwickSmoke, AnswersVersionWithoutStartingAnything) {
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
    environment.remove(QString::fromLatin1(name));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(TARNWICK_APP_BINARY), {QStringLiteral("--version")});
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
  EXPECT_EQ(program.readAllStandardOutput(), QByteArray("Tarnwick " TARNWICK_VERSION "\n"));
  EXPECT_TRUE(QDir(config.path()).isEmpty());
}

} // namespace
