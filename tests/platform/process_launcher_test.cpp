/*
 * Tests drive LinuxProcessLauncher::run and runMergingErrors with /bin/sh scripts and check the
 * LaunchResult fields: launched, timedOut, exitCode, outputOverflowed, standardOutput and
 * processId. The launcher's first constructor argument is a resolver that maps the logical path to
 * the one that runs, and ExecutableLocations supplies that mapping in one test. Each test sets up
 * its own launcher, with a grace before escalation, an output cap, a reap wait or a signal sender
 * where it needs one, and shutDown ends runs that are in flight. The helpers below check through
 * kill with signal 0 and /proc/PID/stat that a child was reaped or at least died.
 */
#include "platform/executable_locations.h"
#include "platform/linux_process_launcher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <gtest/gtest.h>
#include <signal.h>
#include <thread>
#include <vector>

namespace {

// Every case runs its script through sh -c, so a test's behaviour is fixed by the script text
// alone.
const QString kShell = QStringLiteral("/bin/sh");

// The child is gone and reaped: a zombie would still answer signal 0.
bool isReaped(qint64 pid) {
  // Signal 0 sends nothing and only probes for the pid; ESRCH is the error that means no process
  // holds the number at all.
  return ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH;
}

// Gone, or a zombie left for init to reap.
bool isDead(qint64 pid) {
  if (isReaped(pid)) return true;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  // A stat file that cannot be opened counts as dead: the process went between the kill probe and
  // the open.
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray line = stat.readAll();
  // A name may itself contain ')', so the last one ends it, and the state letter sits two bytes
  // later. For "42 (a) b) Z 1", close is 8 and mid(10, 1) is "Z".
  const qsizetype close = line.lastIndexOf(')');
  return close >= 0 && line.mid(close + 2, 1) == "Z";
}

} // namespace

TEST(LinuxProcessLauncher, FinishedChildGivesItsOutputAndStatus) {
  struct Case {
    QStringList arguments;
    QByteArray output;
    int exitCode;
  };
  // In the first case the word after the script becomes $0, so "sh" fills that slot. Each later
  // argument is printed with '|' after it, so the empty last one adds a lone '|'. The last case
  // shows that a child killed by a signal reports exitCode -1.
  const Case cases[] = {
      // Arguments reach the child verbatim: no shell splits or expands them.
      {{"-c", "printf '%s|' \"$@\"", "sh", "two words", "semi;colon", "$(id)", "'q'", ""},
       "two words|semi;colon|$(id)|'q'||",
       0},
      {{"-c", "printf out; printf err >&2; exit 3"}, "out", 3},
      // Standard input is empty, so a child that reads it does not wait.
      {{"-c", "cat; printf end"}, "end", 0},
      {{"-c", "kill -KILL $$"}, "", -1},
  };
  LinuxProcessLauncher launcher;
  for (const Case &c : cases) {
    const LaunchResult result = launcher.run(kShell, c.arguments, 30.0);
    SCOPED_TRACE(c.arguments.join(u' ').toStdString());
    EXPECT_TRUE(result.launched);
    EXPECT_FALSE(result.timedOut);
    // Only standard output is kept, so the "err" written to stderr in the second case never
    // appears here.
    EXPECT_EQ(result.standardOutput, c.output);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_TRUE(isReaped(result.processId));
  }
}

TEST(LinuxProcessLauncher, DeadlineStopsChildAndKeepsWhatItWrote) {
  struct Case {
    const char *script;
    double graceSeconds;
  };
  const Case cases[] = {
      {"printf partial; sleep 600", 0.5},
      // Ignores SIGTERM, so only the escalation after the grace stops it.
      {"trap '' TERM; printf partial; while :; do sleep 1; done", 0.2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    // The empty first argument leaves the path resolver unset. The second is the grace between the
    // first signal and the escalation.
    LinuxProcessLauncher launcher({}, c.graceSeconds);
    QElapsedTimer timer;
    timer.start();
    const LaunchResult result = launcher.run(kShell, {"-c", c.script}, 1.0);
    EXPECT_LT(timer.elapsed(), 5000); // far below the 600 s the child asked for
    EXPECT_TRUE(result.launched);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.standardOutput, "partial");
    // A run stopped at its deadline reports -1, the same as a death by signal.
    EXPECT_EQ(result.exitCode, -1);
    EXPECT_TRUE(isReaped(result.processId));
  }
}

TEST(LinuxProcessLauncher, DeadlineAlsoStopsWhatTheChildStarted) {
  LinuxProcessLauncher launcher;
  // $! is printed before wait blocks, so the output holds the background sleep's pid even though
  // the run then times out.
  const LaunchResult result = launcher.run(kShell, {"-c", "sleep 600 & printf %s $!; wait"}, 0.5);
  ASSERT_TRUE(result.timedOut);
  bool ok = false;
  const qint64 grandchild = result.standardOutput.toLongLong(&ok);
  ASSERT_TRUE(ok) << result.standardOutput.constData();
  QElapsedTimer timer;
  timer.start();
  // The grandchild may take a moment to die or may linger as a zombie of init, so this polls for
  // up to 5 s and accepts either state.
  while (!isDead(grandchild) && timer.elapsed() < 5000)
    QThread::msleep(20);
  EXPECT_TRUE(isDead(grandchild));
  // Kills a survivor so that a failing test leaves no 600 s sleep running.
  if (!isDead(grandchild)) ::kill(static_cast<pid_t>(grandchild), SIGKILL);
}

// A mebibyte is more than a pipe holds by default. If the launcher stopped draining a pipe the
// child would block, the run would time out, and on stderr "done" would never be printed.
TEST(LinuxProcessLauncher, FloodsOnEitherPipeDoNotStallTheChild) {
  const QByteArray mebibyte(1 << 20, 'a');
  LinuxProcessLauncher launcher;
  const LaunchResult out =
      launcher.run(kShell, {"-c", "head -c 1048576 /dev/zero | tr '\\0' a"}, 60.0);
  EXPECT_FALSE(out.timedOut);
  EXPECT_EQ(out.standardOutput, mebibyte);

  const LaunchResult err =
      launcher.run(kShell, {"-c", "head -c 1048576 /dev/zero >&2; printf done"}, 60.0);
  EXPECT_FALSE(err.timedOut);
  EXPECT_EQ(err.standardOutput, "done");
}

TEST(ExecutableLocations, PackageLocationFirstThenTheLogicalPath) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString logical = QStringLiteral("/usr/local/bin/tailscale");
  const QString packaged = dir.filePath(QStringLiteral("usr/bin/tailscale"));
  const ExecutableLocations locations{{{logical, {packaged}}}};
  // A mapped logical path yields its package paths first and then itself. An unmapped path yields
  // only itself.
  EXPECT_EQ(locations.candidates(logical), QStringList({packaged, logical}));
  EXPECT_EQ(locations.candidates(QStringLiteral("/bin/ps")), QStringList{"/bin/ps"});
  EXPECT_EQ(ExecutableLocations::host().candidates(logical),
            QStringList({QStringLiteral("/usr/bin/tailscale"), logical}));

  // Nothing installed: the logical path, which then fails to start.
  LinuxProcessLauncher launcher(
      [locations](const QString &path) { return locations.resolve(path); });
  // When no candidate exists on disk, resolve falls back to the logical path.
  EXPECT_EQ(locations.resolve(logical), logical);

  // A fake client at the package location is what runs.
  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("usr/bin"))));
  QFile script(packaged);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("#!/bin/sh\necho packaged \"$@\"\n");
  script.close();
  // Owner read and execute are set so the launcher can exec the script.
  ASSERT_TRUE(QFile::setPermissions(packaged, QFile::ReadOwner | QFile::ExeOwner));
  EXPECT_EQ(locations.resolve(logical), packaged);
  // The launcher is given the logical path and its copy of locations picks the packaged script.
  // The echo shows that "status" reached it.
  const LaunchResult result = launcher.run(logical, {QStringLiteral("status")}, 5.0);
  EXPECT_TRUE(result.launched);
  EXPECT_EQ(result.standardOutput, "packaged status\n");
}

TEST(LinuxProcessLauncher, UnstartableChildIsNotLaunched) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString plainFile = folder.filePath("not-executable");
  QFile file(plainFile);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("#!/bin/sh\necho hi\n");
  file.close();

  struct Case {
    QString logical;
    QString resolved;
    QStringList arguments;
  };
  // The cases are a missing file, a file that is not executable, a directory, an empty path, and
  // an argument with an embedded NUL that no C-string argv can carry.
  const Case cases[] = {
      {"/usr/bin/du", folder.filePath("missing"), {}},
      {"/usr/bin/du", plainFile, {}},
      {"/usr/bin/du", folder.path(), {}},
      {"/usr/bin/du", QString(), {}},
      {"/usr/bin/du", kShell, {"-c", QStringLiteral("echo a") + QChar(u'\0') + "b"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.resolved.toStdString());
    // The resolver ignores what it is asked and returns the case's path, so the logical
    // /usr/bin/du never runs.
    LinuxProcessLauncher launcher([&](const QString &) { return c.resolved; });
    const LaunchResult result = launcher.run(c.logical, c.arguments, 5.0);
    EXPECT_FALSE(result.launched);
    EXPECT_EQ(result.processId, 0);
    EXPECT_TRUE(result.standardOutput.isEmpty());
  }
}

TEST(LinuxProcessLauncher, ConcurrentRunsKeepTheirOwnOutput) {
  LinuxProcessLauncher launcher;
  constexpr int kRuns = 8;
  std::vector<QByteArray> outputs(kRuns);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRuns; ++i) {
    // The eight threads share one launcher, and the sleep makes the runs overlap. Crossed pipes
    // would show up as swapped or missing words.
    threads.emplace_back([&launcher, &outputs, i] {
      const QString word = QStringLiteral("run-%1").arg(i);
      outputs[static_cast<std::size_t>(i)] =
          launcher.run(kShell, {"-c", "sleep 0.1; printf %s \"$1\"", "sh", word}, 30.0)
              .standardOutput;
    });
  }
  for (std::thread &thread : threads)
    thread.join();
  for (int i = 0; i < kRuns; ++i)
    EXPECT_EQ(outputs[static_cast<std::size_t>(i)], QStringLiteral("run-%1").arg(i).toUtf8());
}

TEST(LinuxProcessLauncher, MergedRunJoinsStandardErrorInWriteOrder) {
  LinuxProcessLauncher launcher;
  const QStringList arguments{"-c", "printf a; printf b >&2; printf c; cat; printf d >&2; exit 4"};
  // stderr shares the output stream here, so bytes arrive in write order: a, b, c, then cat finds
  // empty stdin, then d. A plain run drops b and d.
  const LaunchResult merged = launcher.runMergingErrors(kShell, arguments, 30.0);
  EXPECT_EQ(merged.standardOutput, "abcd");
  EXPECT_EQ(merged.exitCode, 4);
  EXPECT_EQ(launcher.run(kShell, arguments, 30.0).standardOutput, "ac");
}

TEST(LinuxProcessLauncher, OutputIsKeptUpToTheCapAndAChildPastItIsStopped) {
  constexpr qsizetype kCap = 1 << 20;
  struct Case {
    const char *script;
    bool overflows;
  };
  const Case cases[] = {
      {"head -c 1048576 /dev/zero", false},
      {"head -c 1048577 /dev/zero", true},
      // Would print for ever and take the memory of the whole program.
      {"cat /dev/zero", true},
      {"trap '' TERM; while :; do cat /dev/zero; done", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    LinuxProcessLauncher launcher({}, 0.2);
    launcher.setOutputCap(kCap);
    const LaunchResult result = launcher.run(kShell, {"-c", c.script}, 600.0);
    EXPECT_TRUE(result.launched);
    EXPECT_EQ(result.outputOverflowed, c.overflows);
    EXPECT_FALSE(result.timedOut);
    // Exactly 1048576 bytes fits without overflow. Anything more is cut to the cap and the child
    // is stopped, even one that ignores SIGTERM, long before the 600 s deadline, and this counts
    // as no timeout.
    EXPECT_EQ(result.standardOutput.size(), c.overflows ? kCap : 1048576);
    EXPECT_TRUE(isReaped(result.processId));
  }
}

TEST(LinuxProcessLauncher, ChildNotGoneAfterKillIsLeftToAReaper) {
  // Plays a child in uninterruptible sleep: the signals never arrive.
  QMutex mutex;
  QList<int> sent;
  LinuxProcessLauncher launcher({}, 0.1);
  launcher.setReapWaitSeconds(0.3);
  // The recorder takes the place of real signals, so the child never receives any. The run must
  // still give up after the grace and the 0.3 s reap wait.
  launcher.setSignalSender([&](qint64, int signalNumber) {
    QMutexLocker lock(&mutex);
    sent.append(signalNumber);
  });
  QElapsedTimer timer;
  timer.start();
  const LaunchResult result = launcher.run(kShell, {"-c", "printf partial; exec sleep 600"}, 0.2);
  EXPECT_LT(timer.elapsed(), 10000);
  EXPECT_TRUE(result.timedOut);
  EXPECT_EQ(result.exitCode, -1);
  EXPECT_EQ(result.standardOutput, "partial");
  EXPECT_EQ(sent, (QList<int>{SIGTERM, SIGKILL}));

  // Once the kernel lets it go, the reaper collects it: no zombie remains.
  ASSERT_GT(result.processId, 0);
  ::kill(static_cast<pid_t>(result.processId), SIGKILL);
  // Once the test kills the child for real, the launcher's reaper has to collect it, which the
  // poll below observes.
  timer.restart();
  while (!isReaped(result.processId) && timer.elapsed() < 10000)
    QThread::msleep(20);
  EXPECT_TRUE(isReaped(result.processId));
}

TEST(LinuxProcessLauncher, ShutDownStopsRunningChildrenAndStartsNoMore) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString started = folder.filePath("started");
  LinuxProcessLauncher launcher({}, 0.2);
  LaunchResult running;
  std::thread worker([&] {
    // Ignores SIGTERM, so only the escalation ends it.
    running = launcher.run(
        kShell, {"-c", "trap '' TERM; : > \"$1\"; while :; do sleep 1; done", "sh", started},
        600.0);
  });
  QElapsedTimer timer;
  timer.start();
  // The child creates the file only once it is running, so shutDown below hits a live child.
  while (!QFile::exists(started) && timer.elapsed() < 10000)
    QThread::msleep(10);
  ASSERT_TRUE(QFile::exists(started));
  timer.restart();
  launcher.shutDown();
  worker.join();
  EXPECT_LT(timer.elapsed(), 10000); // not the 600 s it asked for
  EXPECT_TRUE(running.launched);
  EXPECT_TRUE(running.timedOut);
  EXPECT_TRUE(isReaped(running.processId));

  // After shutDown, the launcher refuses new runs.
  EXPECT_FALSE(launcher.run(kShell, {"-c", "true"}, 5.0).launched);
}
