/*
 * Tests of how SystemMonitor quits processes and app groups and purges caches, run against the
 * ActionStore doubles. Each test scripts what the launcher answers for /bin/kill or what the
 * system actions return, builds the monitor with make(), starts one action, and settles the store.
 * It then checks the kill arguments, the lastAction text, the recorded actions and whether a
 * refresh sampled afterwards. Process list sources that report start times let the tests check
 * that a signal reaches only the process the user was shown, not a later holder of its number.
 */
#include "action_store.h"
#include "platform/recorded_process_list_source.h"

#include <gtest/gtest.h>

namespace {

// The program the launcher double matches on; every quit in these tests runs it with term()
// arguments.
const QString kKill = QStringLiteral("/bin/kill");

// Arguments kill is given for one process, e.g. term(4242) is {"-TERM", "4242"}; tests compare
// killArguments() against lists of these.
QStringList term(std::int64_t pid) {
  return {QStringLiteral("-TERM"), QString::number(pid)};
}

// Tells the start of whatever holds a number from a list of readings, one per
// question, the last repeated: what held it when the dialog opened, just
// before the signal, and after kill answered.
class ReadingsProcessListSource final : public ProcessListSource {
public:
  explicit ReadingsProcessListSource(QList<ProcessStartReading> readings)
      : readings_(std::move(readings)) {}
  // Gives an empty rows reading; the tests using this source rely only on processStart.
  ProcessListReading readProcessList(const CommandTextRunner &) override {
    return {ProcessListFormat::rows, {}, {}};
  }
  // Ignores the number asked about. It hands out readings in order while more than one remain,
  // then repeats the last, e.g. {running, running, ended} answers running, running, then ended
  // from the third call on. The list is changed under the mutex because takeFirst consumes it.
  ProcessStartReading processStart(std::int64_t) override {
    const QMutexLocker lock(&mutex_);
    return readings_.size() > 1 ? readings_.takeFirst() : readings_.first();
  }

private:
  QMutex mutex_;
  QList<ProcessStartReading> readings_;
};

} // namespace

TEST(QuitProcess, ReportsTheExitOfKillAndRefreshes) {
  struct Case {
    std::optional<LaunchResult> result; // absent: kill cannot be started
    QString expected;
    bool refreshes;
  };
  // An exit of -1 with timedOut set stands for a kill that hung; it is reported like a refusal but
  // still refreshes.
  LaunchResult stuck = exited(-1);
  stuck.timedOut = true;
  const QList<Case> cases{
      {exited(0), QStringLiteral("Asked process 4242 to quit."), true},
      {exited(1), QStringLiteral("Could not quit process 4242. It may be protected."), true},
      {stuck, QStringLiteral("Could not quit process 4242. It may be protected."), true},
      {std::nullopt, QStringLiteral("Could not quit process 4242: /bin/kill could not be started."),
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected.toStdString());
    // A fresh store per case, so kill calls, actions and samples never carry over from the
    // previous case.
    ActionStore s;
    if (c.result)
      s.doubles.launcher->script(kKill, term(4242), *c.result);
    else
      s.doubles.launcher->scriptNotLaunched(kKill, term(4242));
    SystemMonitor &m = s.make();
    m.quitProcess(4242);
    s.settle();
    // Exactly one kill is run whatever its outcome.
    EXPECT_EQ(s.killArguments(), QList<QStringList>{term(4242)});
    EXPECT_EQ(m.lastAction(), c.expected);
    EXPECT_EQ(s.actions(), QStringList{c.expected});
    EXPECT_EQ(s.sampled(), c.refreshes);
  }
}

// kill(2) refuses a process that still runs only for want of permission: it
// is another user's. A refusal of one that ended meanwhile says it ended; a
// kill that hangs, or a process whose start cannot be told, gives no reason.
TEST(QuitProcess, SaysWhyKillWasRefusedWhereTheProcessTells) {
  // running knows the start as 500; ended is told but has no start; ProcessStartReading{} is the
  // case where the start cannot be told.
  const ProcessStartReading running{true, 500};
  const ProcessStartReading ended{true, std::nullopt};
  LaunchResult stuck = exited(-1);
  stuck.timedOut = true;
  struct Case {
    const char *what;
    LaunchResult result;
    QList<ProcessStartReading> readings;
    QString expected;
  };
  // Readings follow the order in the class comment: dialog opened, before the signal, after kill
  // answered. Only the third reading differs in the ended and reused cases, so the monitor must
  // ask again after the refusal to notice.
  const QList<Case> cases{
      {"refused, still running",
       exited(1),
       {running},
       QStringLiteral("Could not quit process 4242. It belongs to another user, and Tarnwick may "
                      "not signal it.")},
      {"refused, ended meanwhile",
       exited(1),
       {running, running, ended},
       QStringLiteral("Process 4242 has already ended; nothing was sent.")},
      {"refused, number reused meanwhile",
       exited(1),
       {running, running, {true, 900}},
       QStringLiteral("Process 4242 has already ended; nothing was sent.")},
      {"refused, start unknown",
       exited(1),
       {ProcessStartReading{}},
       QStringLiteral("Could not quit process 4242. It may be protected.")},
      {"kill hung",
       stuck,
       {running},
       QStringLiteral("Could not quit process 4242. It may be protected.")},
      {"accepted",
       exited(0),
       {running, running, ended},
       QStringLiteral("Asked process 4242 to quit.")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ActionStore s;
    // Set before make(), since make() builds the monitor from the doubles as they stand.
    s.doubles.processList = std::make_shared<ReadingsProcessListSource>(c.readings);
    s.doubles.launcher->script(kKill, term(4242), c.result);
    SystemMonitor &m = s.make();
    m.quitProcess(4242);
    s.settle();
    EXPECT_EQ(s.killArguments(), QList<QStringList>{term(4242)});
    EXPECT_EQ(m.lastAction(), c.expected);
    EXPECT_EQ(s.actions(), QStringList{c.expected});
  }
}

// A pass that shows the given processes, each known by its start time.
std::shared_ptr<RecordedProcessListSource> listOf(const QList<ProcessRow> &rows) {
  // Start times on, so each listed row carries the startTicks used to tell a reused number.
  auto source = std::make_shared<RecordedProcessListSource>(rows);
  source->setTellsStarts(true);
  return source;
}

// A /bin/sleep row, so its group is "sleep", with the given start ticks identifying this
// particular holder of the number.
ProcessRow started(std::int64_t pid, std::uint64_t startTicks) {
  ProcessRow row{pid, 0, 0, 1, QStringLiteral("/bin/sleep")};
  row.startTicks = startTicks;
  return row;
}

// Between the dialog and the confirmation the process shown may end and its
// number go to another process; the confirmation then sends nothing. A
// number the last pass did not list is known by what held it when the
// dialog opened.
TEST(QuitProcess, SignalsOnlyTheProcessTheDialogShowed) {
  // The name appears only when the pass before the dialog listed the process; the unlisted message
  // falls back to the number.
  const QString gone = QStringLiteral("sleep (process 4242) has already ended; nothing was sent.");
  const QString goneUnlisted = QStringLiteral("Process 4242 has already ended; nothing was sent.");
  const QString asked = QStringLiteral("Asked process 4242 to quit.");
  struct Case {
    const char *what;
    bool listed; // in the pass before the dialog
    QList<ProcessRow> atConfirm;
    QString expected;
  };
  const QList<Case> cases{
      {"still running", true, {started(4242, 500)}, asked},
      {"ended", true, {}, gone},
      {"number reused", true, {started(4242, 900)}, gone},
      {"unlisted, still running", false, {started(4242, 500)}, asked},
      {"unlisted, number reused", false, {started(4242, 900)}, goneUnlisted},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ActionStore s;
    const auto source = listOf({started(4242, 500)});
    s.doubles.processList = source;
    // Any kill succeeds here, so what each case tests is whether kill runs at all.
    s.doubles.launcher->scriptForAnyArguments(kKill, exited(0));
    SystemMonitor &m = s.make();
    // A refresh records 4242 with start 500 before the dialog; unlisted cases skip it and rely on
    // the start read when the dialog opens.
    if (c.listed) {
      m.refresh();
      s.settle();
    }
    m.assignSelectedPID(4242);
    // The request only opens a confirmation; the rows are swapped between it and the confirm, as
    // if time passed while the dialog was open.
    m.requestQuitSelectedProcess();
    ASSERT_TRUE(m.pendingConfirmation());
    source->setRows(c.atConfirm);
    m.confirmPendingAction();
    s.settle();
    // Only the still-running cases, the ones whose expected message is asked, send a signal.
    EXPECT_EQ(s.killArguments(),
              c.expected == asked ? QList<QStringList>{term(4242)} : QList<QStringList>{});
    EXPECT_EQ(m.lastAction(), c.expected);
    EXPECT_EQ(s.actions(), QStringList{c.expected});
  }
}

TEST(QuitProcess, NumbersOutsideTheSignalableRangeAreBlockedWithoutRunningAnything) {
  // Each number is blocked before anything is launched; 2147483648 is one past the largest int.
  for (const std::int64_t pid : {std::int64_t{1}, std::int64_t{0}, std::int64_t{-1},
                                 std::int64_t{2147483648LL}, std::int64_t{-2147483648LL}}) {
    SCOPED_TRACE(pid);
    ActionStore s;
    SystemMonitor &m = s.make();
    m.quitProcess(pid);
    s.settle();
    EXPECT_EQ(m.lastAction(), u"Blocked an invalid process termination request.");
    EXPECT_TRUE(s.launched().isEmpty()); // no kill
    EXPECT_FALSE(s.sampled());           // and no refresh
  }
}

TEST(QuitAppGroup, GracefulQuitThatSucceedsSendsNoSignal) {
  ActionStore s;
  // When the graceful quit reports success, no kill is run, yet the monitor still refreshes.
  s.doubles.systemActions->setGracefulQuitResult(true);
  SystemMonitor &m = s.make();
  // Sets the latest processes directly, without a refresh pass.
  m.assignLatestProcesses({processRow(21, QStringLiteral("/Applications/Maps.app/Maps"))});
  m.quitAppGroup(QStringLiteral("Maps"));
  s.settle();
  ASSERT_EQ(s.doubles.systemActions->gracefulQuitCalls().size(), 1);
  EXPECT_EQ(s.doubles.systemActions->gracefulQuitCalls().first().appName, u"Maps");
  EXPECT_TRUE(s.killArguments().isEmpty());
  EXPECT_EQ(m.lastAction(), u"Asked Maps to quit gracefully.");
  EXPECT_TRUE(s.sampled());
}

TEST(QuitAppGroup, DeclinedGracefulQuitSignalsEligibleMembersInPassOrder) {
  ActionStore s;
  s.doubles.launcher->scriptForAnyArguments(kKill, exited(0));
  SystemMonitor &m = s.make();
  m.assignProtectedAppNames({QStringLiteral("Docker")});
  m.assignLatestProcesses({
      processRow(31, QStringLiteral("/usr/bin/python3")),
      processRow(5, QStringLiteral("/usr/local/bin/docker")),       // another group
      processRow(32, QStringLiteral("/usr/libexec/python-helper")), // protected by its folder
      processRow(33, QStringLiteral("/opt/py/Python")),
      processRow(1, QStringLiteral("/sbin/python-init")), // protected by its number
      // Numbers kill must never be given, and which no protection catches:
      // 0 and -1 name whole groups of processes, and 2^32 + 33 reads as 33
      // once cut to an int.
      processRow(0, QStringLiteral("/opt/py/python-zero")),
      processRow(-1, QStringLiteral("/opt/py/python-all")),
      processRow(4294967329LL, QStringLiteral("/opt/py/python-wide")),
  });
  m.quitAppGroup(QStringLiteral("Python"));
  s.settle();
  // "Python" names no application, so it is never asked to quit as one.
  EXPECT_TRUE(s.doubles.systemActions->gracefulQuitCalls().isEmpty());
  // Kill runs in the order the pass listed the eligible members, 31 before 33.
  EXPECT_EQ(s.killArguments(), (QList<QStringList>{term(31), term(33)}));
  EXPECT_EQ(m.lastAction(), u"Asked Python's visible processes to quit.");
}

TEST(QuitAppGroup, SignalsOnlyMembersStillHeldByTheProcessesShown) {
  ActionStore s;
  const auto source = listOf({started(61, 100), started(62, 200), started(63, 300)});
  s.doubles.processList = source;
  s.doubles.launcher->scriptForAnyArguments(kKill, exited(0));
  SystemMonitor &m = s.make();
  // This refresh stores start ticks 100, 200 and 300 for the three members.
  m.refresh();
  s.settle();
  ASSERT_EQ(m.latestProcesses().size(), 3);
  // 62's number now belongs to a newer process, 63 has ended.
  source->setRows({started(61, 100), started(62, 999)});
  m.quitAppGroup(QStringLiteral("sleep"));
  s.settle();
  // At quit time the group is checked against the current listing: 61 keeps start 100 and is
  // signaled, 62 now shows 999 and 63 is missing, so both are skipped without being named in the
  // message.
  EXPECT_EQ(s.killArguments(), QList<QStringList>{term(61)});
  EXPECT_EQ(m.lastAction(), u"Asked sleep's visible processes to quit.");
}

TEST(QuitAppGroup, SaysSoWhenNoProcessCouldBeAsked) {
  struct Case {
    const char *what;
    QList<ProcessSample> latest;
    std::optional<LaunchResult> killResult; // absent: kill cannot be started
  };
  // All three cases end with the same message: a refused kill, a kill that cannot start, and a
  // group whose only member sits under /usr/libexec and is never signaled, so its scripted exit(0)
  // is never used.
  const QList<Case> cases{
      {"every kill refused", {processRow(41, QStringLiteral("/opt/Maps"))}, exited(1)},
      {"kill cannot start", {processRow(41, QStringLiteral("/opt/Maps"))}, std::nullopt},
      {"no eligible member left", {processRow(88, QStringLiteral("/usr/libexec/Maps"))}, exited(0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ActionStore s;
    if (c.killResult) s.doubles.launcher->scriptForAnyArguments(kKill, *c.killResult);
    SystemMonitor &m = s.make();
    m.assignLatestProcesses(c.latest);
    m.quitAppGroup(QStringLiteral("Maps"));
    s.settle();
    // The graceful quit is tried once first in every case, before any signal is considered.
    EXPECT_EQ(s.doubles.systemActions->gracefulQuitCalls().size(), 1);
    EXPECT_EQ(m.lastAction(), u"No process of Maps could be asked to quit.");
    EXPECT_EQ(s.actions(), QStringList{m.lastAction()});
  }
}

TEST(QuitAppGroup, OneAcceptedSignalIsEnoughToSayTheProcessesWereAsked) {
  ActionStore s;
  // 51 refuses and 52 accepts; the success message needs only one accepted signal.
  s.doubles.launcher->script(kKill, term(51), exited(1));
  s.doubles.launcher->script(kKill, term(52), exited(0));
  SystemMonitor &m = s.make();
  m.assignLatestProcesses(
      {processRow(51, QStringLiteral("/opt/Maps")), processRow(52, QStringLiteral("/opt/Maps"))});
  m.quitAppGroup(QStringLiteral("Maps"));
  s.settle();
  EXPECT_EQ(m.lastAction(), u"Asked Maps's visible processes to quit.");
}

TEST(PurgeCaches, ReportsEachOutcome) {
  struct Case {
    // The fields are started, succeeded and errorDescription, in that order.
    CachePurgeResult result;
    QString expected;
    bool refreshes;
  };
  // Started and succeeded reports the purge. Started but refused wraps the description and adds a
  // period. Not started prints the description as given and skips the refresh.
  const QList<Case> cases{
      {{true, true, {}},
       QStringLiteral("Purged reclaimable file caches. Linux may refill them as needed."),
       true},
      {{true, false, QStringLiteral("Permission denied")},
       QStringLiteral("Purge was blocked by Linux: Permission denied."),
       true},
      {{false, false, QStringLiteral("No such file or directory")},
       QStringLiteral("Could not run purge: No such file or directory"),
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected.toStdString());
    ActionStore s;
    s.doubles.systemActions->setPurgeResult(c.result);
    SystemMonitor &m = s.make();
    m.purgeCaches();
    s.settle();
    // One purge request per call, with no retry after a refusal.
    EXPECT_EQ(s.doubles.systemActions->purgeCount(), 1);
    EXPECT_EQ(m.lastAction(), c.expected);
    EXPECT_EQ(s.actions(), QStringList{c.expected});
    EXPECT_EQ(s.sampled(), c.refreshes);
  }
}
