// Quitting real child processes through the real launcher and /bin/kill.

#include "action_store.h"
#include "platform/linux_process_launcher.h"
#include "platform/process_list_source.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

const QString kSleep = QStringLiteral("/bin/sleep");

// Only kill really runs; the sampling pass a quit starts finds no ps and
// stays away from this machine's process list.
std::shared_ptr<LinuxProcessLauncher> killOnlyLauncher() {
  return std::make_shared<LinuxProcessLauncher>(
      [](const QString &path) { return path == u"/bin/kill" ? path : QString(); });
}

std::unique_ptr<QProcess> startSleep() {
  auto process = std::make_unique<QProcess>();
  process->start(kSleep, {QStringLiteral("600")});
  if (!process->waitForStarted()) return nullptr;
  return process;
}

// Ended by TERM rather than anything else.
bool endedByTerm(QProcess &process) {
  return process.waitForFinished(10'000) && process.exitStatus() == QProcess::CrashExit &&
         process.exitCode() == SIGTERM;
}

} // namespace

TEST(RealProcessQuit, ConfirmedQuitEndsTheSelectedProcess) {
  ASSERT_TRUE(QFile::exists(QStringLiteral("/bin/kill")));
  const std::unique_ptr<QProcess> sleeper = startSleep();
  ASSERT_TRUE(sleeper);
  const std::int64_t pid = sleeper->processId();

  ActionStore s;
  SystemMonitor &m = s.make(killOnlyLauncher());
  m.assignLatestProcesses({ProcessSample(pid, 0, 0, 1, kSleep, QStringLiteral("600"))});
  m.assignSelectedPID(pid);
  m.requestQuitSelectedProcess();
  ASSERT_TRUE(m.pendingConfirmation());
  EXPECT_EQ(m.pendingConfirmation()->title, u"Quit sleep?");

  m.confirmPendingAction();
  EXPECT_FALSE(m.pendingConfirmation());
  s.settle();

  EXPECT_TRUE(endedByTerm(*sleeper));
  const QString expected = QStringLiteral("Asked process %1 to quit.").arg(pid);
  EXPECT_EQ(m.lastAction(), expected);
  EXPECT_EQ(s.actions(), QStringList{expected});
}

TEST(RealProcessQuit, GroupQuitWithoutGracefulQuitSignalsEveryEligibleMember) {
  std::unique_ptr<QProcess> first = startSleep();
  std::unique_ptr<QProcess> second = startSleep();
  ASSERT_TRUE(first && second);

  ActionStore s;
  // The real host actions: this system cannot ask an application to quit.
  SystemMonitor &m = s.make(killOnlyLauncher(), std::make_shared<LinuxSystemActions>());
  m.assignLatestProcesses({
      ProcessSample(first->processId(), 0, 0, 1, kSleep, {}),
      // This test program dressed as a member: protected as the own process,
      // so a signal sent to it would end the run.
      ProcessSample(::getpid(), 0, 0, 1, kSleep, {}),
      ProcessSample(second->processId(), 0, 0, 1, kSleep, {}),
  });
  m.assignSelectedAppImpactName(QStringLiteral("sleep"));
  m.requestQuitSelectedAppGroup();
  ASSERT_TRUE(m.pendingConfirmation());
  m.confirmPendingAction();
  s.settle();

  EXPECT_TRUE(endedByTerm(*first));
  EXPECT_TRUE(endedByTerm(*second));
  EXPECT_EQ(m.lastAction(), u"Asked sleep's visible processes to quit.");
}

// With this machine's /proc as the process list, a confirmation reaches the
// process the dialog showed, and one that ended before the confirmation gets
// no signal.
TEST(RealProcessQuit, ConfirmationReachesOnlyTheProcessTheDialogShowed) {
  const std::unique_ptr<QProcess> kept = startSleep();
  const std::unique_ptr<QProcess> ended = startSleep();
  ASSERT_TRUE(kept && ended);

  ActionStore s;
  s.doubles.processList = std::make_shared<ProcProcessListSource>();
  SystemMonitor &m = s.make(killOnlyLauncher());
  m.refresh();
  s.settle();

  const std::int64_t keptPid = kept->processId();
  m.assignSelectedPID(keptPid);
  m.requestQuitSelectedProcess();
  ASSERT_TRUE(m.pendingConfirmation());
  EXPECT_EQ(m.pendingConfirmation()->title, u"Quit sleep?");
  m.confirmPendingAction();
  s.settle();
  EXPECT_TRUE(endedByTerm(*kept));
  EXPECT_EQ(m.lastAction(), QStringLiteral("Asked process %1 to quit.").arg(keptPid));

  const std::int64_t pid = ended->processId();
  m.assignSelectedPID(pid);
  m.requestQuitSelectedProcess();
  ASSERT_TRUE(m.pendingConfirmation());
  ended->kill();
  ASSERT_TRUE(ended->waitForFinished(10'000));
  m.confirmPendingAction();
  s.settle();
  EXPECT_EQ(m.lastAction(),
            QStringLiteral("sleep (process %1) has already ended; nothing was sent.").arg(pid));
}
