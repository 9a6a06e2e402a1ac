#include "app/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cstring>
#include <dirent.h>
#include <ftw.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The built program's environment over the settings folder `config`, shown
// offscreen and staying up until it is told to end.
QProcessEnvironment programEnvironment(const QTemporaryDir &config) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("XDG_CONFIG_HOME", config.path());
  environment.remove("TARNWICK_REPORT_FIRST_PAINT");
  return environment;
}

// Starts the built program and waits until it holds the one-copy lock.
::testing::AssertionResult startedHoldingTheLock(QProcess &program,
                                                 const QProcessEnvironment &environment,
                                                 const QTemporaryDir &config) {
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(TARNWICK_APP_BINARY), {});
  if (!program.waitForStarted()) return ::testing::AssertionFailure() << "it did not start";
  if (!QTest::qWaitFor([&] { return QFile::exists(config.filePath("tarnwick/instance.lock")); },
                       60000))
    return ::testing::AssertionFailure() << "it took no lock";
  return ::testing::AssertionSuccess();
}

// The running copy answers on its event loop, so the later launch asks from
// another thread here.
TEST(SingleInstance, ALaterLaunchOverTheSameSettingsHandsOver) {
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  const QString settings = config.filePath("tarnwick/preferences.json");
  SingleInstance first(settings);
  ASSERT_EQ(first.claim(), SingleInstance::Role::first);
  QSignalSpy shown(&first, &SingleInstance::activationRequested);

  auto later = std::async(std::launch::async, [&] { return SingleInstance(settings).claim(); });
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return later.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
      10000));
  EXPECT_EQ(later.get(), SingleInstance::Role::handedOver);
  EXPECT_EQ(shown.count(), 1);

  // Another settings folder is another copy.
  QTemporaryDir other;
  SingleInstance separate(other.filePath("tarnwick/preferences.json"));
  EXPECT_EQ(separate.claim(), SingleInstance::Role::first);
  EXPECT_NE(SingleInstance::serverName(settings),
            SingleInstance::serverName(other.filePath("tarnwick/preferences.json")));
}

// The built program: a second launch over the same settings ends at once with
// success and the first keeps running.
TEST(SingleInstance, TheSecondProgramExitsAndTheFirstRuns) {
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  QProcessEnvironment environment = programEnvironment(config);

  QProcess first;
  // The later launch waits a moment for a copy that holds the lock to listen.
  ASSERT_TRUE(startedHoldingTheLock(first, environment, config));

  QProcess second;
  second.setProcessEnvironment(environment);
  second.start(QStringLiteral(TARNWICK_APP_BINARY), {});
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
  EXPECT_EQ(first.state(), QProcess::Running);

  first.terminate();
  ASSERT_TRUE(first.waitForFinished(60000));
  EXPECT_EQ(first.exitCode(), 0);
}

// A copy that is ending gives its claim up without answering: a launch made
// then, already waiting for an answer, takes over instead of giving up.
TEST(SingleInstance, ALaunchWaitingWhileTheRunningCopyEndsTakesOver) {
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  const QString settings = config.filePath("tarnwick/preferences.json");
  auto first = std::make_unique<SingleInstance>(settings);
  ASSERT_EQ(first->claim(), SingleInstance::Role::first);

  auto later = std::async(std::launch::async, [&] { return SingleInstance(settings).claim(); });
  // A head start to connect and ask; this thread runs no event loop, so the
  // question stays unanswered, as with a copy past its event loop.
  QThread::msleep(500);
  first.reset();
  ASSERT_EQ(later.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(later.get(), SingleInstance::Role::first);
}

// The built program: a launch made while the running copy quits gets a
// window of its own, and the copy that quits ends cleanly.
TEST(SingleInstance, ALaunchWhileTheProgramQuitsShowsItsWindow) {
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  QProcessEnvironment environment = programEnvironment(config);

  QProcess first;
  ASSERT_TRUE(startedHoldingTheLock(first, environment, config));
  // Sampling has started, so the quit has work in flight to end.
  QTest::qWait(1500);

  // Asked to report its first paint, the later copy quits right after it.
  environment.insert("TARNWICK_REPORT_FIRST_PAINT", "1");
  QProcess second;
  second.setProcessEnvironment(environment);
  first.terminate();
  second.start(QStringLiteral(TARNWICK_APP_BINARY), {});
  ASSERT_TRUE(second.waitForFinished(60000));
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
  EXPECT_TRUE(second.readAllStandardOutput().startsWith("first-paint-ms"));
  ASSERT_TRUE(first.waitForFinished(60000));
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_FALSE(first.readAllStandardError().contains("did not finish in time"));
}

// A FIFO at the lock file's name once hung start-up for ever, before any
// event loop: the program sets it aside and starts.
TEST(SingleInstance, AFifoAtTheLockNameIsSetAsideAndTheProgramStarts) {
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  ASSERT_TRUE(QDir().mkpath(config.filePath("tarnwick")));
  const QString lock = config.filePath("tarnwick/instance.lock");
  ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
  QProcessEnvironment environment = programEnvironment(config);

  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(TARNWICK_APP_BINARY), {});
  ASSERT_TRUE(program.waitForStarted());
  const bool started = QTest::qWaitFor([&] { return QFileInfo(lock).isFile(); }, 60000);
  if (!started) program.kill();
  EXPECT_TRUE(started) << "the program did not get past its lock";
  EXPECT_EQ(QDir(config.filePath("tarnwick"))
                .entryList({"instance.unreadable-*.lock"}, QDir::System | QDir::Hidden)
                .size(),
            1);
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(60000));
  if (started) {
    EXPECT_EQ(program.exitCode(), 0);
  }
}

// The built program over a home whose name is not valid UTF-8: decoded, the
// name would point beside the home, so neither the settings file nor the
// one-copy lock is made there (or anywhere outside the home).
TEST(SingleInstance, AHomeNamedInNoValidTextGetsNothingBesideIt) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QByteArray home = QFile::encodeName(root.path()) + "/home\xff";
  ASSERT_EQ(::mkdir(home.constData(), 0700), 0);
  // Taken from this process's own environment, which keeps the bytes: a
  // value inserted as text would reach the program re-encoded.
  const QByteArray savedHome = qgetenv("HOME");
  qputenv("HOME", home);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  qputenv("HOME", savedHome);
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
    environment.remove(name);
  environment.insert("TARNWICK_REPORT_FIRST_PAINT", "1");

  // Asked to report its first paint, the program quits right after it,
  // saving what it keeps at quit.
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(TARNWICK_APP_BINARY), {QStringLiteral("--ui-testing")});
  ASSERT_TRUE(program.waitForFinished(60000));
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_TRUE(program.readAllStandardOutput().startsWith("first-paint-ms"));
  // By the kernel's names: both would decode to the same text.
  QList<QByteArray> beside;
  if (DIR *folder = ::opendir(QFile::encodeName(root.path()).constData())) {
    while (const dirent *entry = ::readdir(folder))
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        beside.append(entry->d_name);
    ::closedir(folder);
  }
  EXPECT_EQ(beside, QList<QByteArray>{"home\xff"});
  ::nftw(
      root.path().toUtf8().constData(),
      [](const char *path, const struct stat *, int, struct FTW *) { return ::remove(path); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

} // namespace
