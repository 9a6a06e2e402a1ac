/*
 * Tests the pure remote sampling functions: the fixed ssh script and its arguments, the parser for
 * key=value answers, failure classification, setup hints, recommendations and app-group impacts.
 * Each parse case feeds text straight to parseRemoteSample. The hostile-input case also runs the
 * same answers through sampleRemoteDevice with a stub runner, to check that the whole record stays
 * bounded.
 */
#include "remote/remote_sampling.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using Status = RemoteHealth::Status;
using std::nullopt;

TEST(RemoteSampling, ScriptIsTheFixedEightLines) {
  const QString &script = remoteSamplingScript();
  // Pins the script's exact size at 773 characters and eight lines with no trailing newline, so
  // any edit to the script shows up here.
  EXPECT_EQ(script.size(), 773);
  EXPECT_EQ(script.count(u'\n'), 7);
  EXPECT_FALSE(script.endsWith(u'\n'));
  const QStringList arguments = remoteSSHArguments(QStringLiteral("me@100.64.0.1"));
  // The first seven arguments are three -o options followed by the target. The script itself is
  // always the last argument.
  EXPECT_EQ(arguments.mid(0, 7),
            (QStringList{"-o", "BatchMode=yes", "-o", "ConnectTimeout=3", "-o",
                         "StrictHostKeyChecking=accept-new", "me@100.64.0.1"}));
  EXPECT_EQ(arguments.last(), script);
}

TEST(RemoteSampling, AnswersAreReadLineByLine) {
  const struct {
    const char *what;
    QString answer;
    std::optional<double> cpu;
    std::optional<double> memory;
    std::optional<QString> os;
  } cases[] = {
      {"cpu over cores", "cpu=250\nmem=62\ncores=4\nos=14.5\n", 62.5, 62, QStringLiteral("14.5")},
      {"cpu capped at 100", "cpu=900\ncores=4\n", 100, nullopt, nullopt},
      {"no cores line counts one core", "cpu=250\n", 100, nullopt, nullopt},
      {"zero cores count one", "cpu=250\ncores=0\n", 100, nullopt, nullopt},
      {"unreadable cores count one", "cpu=50\ncores=four\n", 50, nullopt, nullopt},
      {"empty mem is ignored", "cpu=12\nmem=\ncores=1\n", 12, nullopt, nullopt},
      {"mem is not clamped", "mem=130\n", nullopt, 130, nullopt},
      {"later line wins", "cpu=10\ncpu=20\n", 20, nullopt, nullopt},
      {"leading space is unreadable", "cpu= 12\nmem=40 \n", nullopt, nullopt, nullopt},
      {"units are unreadable", "cpu=12%\nmem=40MB\n", nullopt, nullopt, nullopt},
      {"not finite or overflowing", "cpu=inf\nmem=nan\ncores=1e400\n", nullopt, nullopt, nullopt},
      {"overflowing cpu", "cpu=1e400\nmem=-inf\n", nullopt, nullopt, nullopt},
      {"only os", "os=unknown\n", nullopt, nullopt, QStringLiteral("unknown")},
      {"ssh's own words", "ssh: connect to host 1.2.3.4 port 22: Connection refused\r\n", nullopt,
       nullopt, nullopt},
  };
  for (const auto &c : cases) {
    const RemoteSample sample = parseRemoteSample(c.answer);
    EXPECT_EQ(sample.cpuPercent, c.cpu) << c.what;
    EXPECT_EQ(sample.memoryPercent, c.memory) << c.what;
    EXPECT_EQ(sample.osVersion, c.os) << c.what;
    // A sample is online when either CPU or memory was read, so an answer with only an os line
    // counts as offline.
    EXPECT_EQ(sample.online(), c.cpu || c.memory) << c.what;
  }
}

TEST(RemoteSampling, ProcessLinesNeedFourFieldsAndKeepTheCommandWhole) {
  // A Mac's ps gives the executable's whole path; a simulator's web content
  // process runs from one of 267 bytes.
  const QString simulatorPath = QStringLiteral(
      "/Library/Developer/CoreSimulator/Volumes/iOS_21E213/Library/Developer/CoreSimulator/"
      "Profiles/Runtimes/iOS 17.4.simruntime/Contents/Resources/RuntimeRoot/System/Library/"
      "Frameworks/WebKit.framework/XPCServices/com.apple.WebKit.WebContent.xpc/"
      "com.apple.WebKit.WebContent");
  ASSERT_EQ(simulatorPath.size(), 267);
  // A proc line is pid|cpu|memory|command. Fields after the fourth stay in the command, bars and
  // all. A line with fewer than four fields, a non-numeric pid, a non-finite number or a leading
  // space is skipped. An empty command is kept.
  const RemoteSample sample = parseRemoteSample(
      QStringLiteral("topcpu=12.0% Safari\ntopmem=900MB ") + simulatorPath +
      QStringLiteral("\nproc=42|38.5|1200|/Applications/My App.app/Contents/MacOS/My App\n"
                     "proc=43|1|2|cmd|with|bars\n"
                     "proc=44|1|2\n"
                     "proc=x|1|2|notanumber\n"
                     "proc=45|inf|2|infinite\n"
                     " proc=46|1|2|leading space\n"
                     "proc=47|0.0|0|\n"
                     "proc=48|9|300|") +
      simulatorPath + u'\n');
  // topcpu and topmem are kept as raw text, units included.
  EXPECT_EQ(sample.topCPUProcess, QStringLiteral("12.0% Safari"));
  EXPECT_EQ(sample.topMemoryProcess, QStringLiteral("900MB ") + simulatorPath);
  const QList<RemoteProcess> expected{
      RemoteProcess(42, 38.5, 1200, "/Applications/My App.app/Contents/MacOS/My App"),
      RemoteProcess(43, 1, 2, "cmd|with|bars"),
      RemoteProcess(47, 0, 0, ""),
      RemoteProcess(48, 9, 300, simulatorPath),
  };
  EXPECT_EQ(sample.processes, expected);
  // The display name is the last path component of the command.
  EXPECT_EQ(sample.processes[0].displayName(), QStringLiteral("My App"));
}

// Every text of a record, as the report and the AI payload would carry it.
qsizetype recordTextBytes(const RemoteHealth &health) {
  // Sums the UTF-8 bytes of every text field in a record, including each top process command and
  // each app impact name.
  QStringList texts{health.id,
                    health.hostName,
                    health.address,
                    health.osVersion.value_or(QString()),
                    health.topCPUProcess.value_or(QString()),
                    health.topMemoryProcess.value_or(QString()),
                    health.recommendation,
                    health.summary,
                    health.setupHint};
  for (const RemoteProcess &process : health.topProcesses)
    texts.append(process.command);
  for (const RemoteAppImpact &impact : health.appImpacts)
    texts.append(impact.name);
  return texts.join(QString()).toUtf8().size();
}

bool hasLineBreakOrControl(const QString &text) {
  return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
    // Counts Unicode control characters plus the line and paragraph separators U+2028 and U+2029.
    return c.category() == QChar::Other_Control || c == u'\u2028' || c == u'\u2029';
  });
}

// A peer's answer is outside text: however much it sends, and whatever it
// puts in a field, the record keeps the five busiest processes and one line
// per field, short for a version, a few KiB for a program's path.
TEST(RemoteSampling, HostileAnswersAreKeptBoundedAndOnOneLine) {
  const QString longPath =
      QStringLiteral("/Users/x/") + QString(100'000, u'd') + QStringLiteral("/bin/Render");
  QString flood = QStringLiteral("cpu=40\ncores=4\nmem=30\n");
  // 200,002 process lines with pids starting at 100, of which only five may survive.
  for (int i = 0; i < 200'002; ++i)
    flood += QStringLiteral("proc=%1|1.0|1|/usr/bin/spawn\n").arg(100 + i);
  const struct {
    const char *what;
    QString answer;
    qsizetype processes;
  } cases[] = {
      {"200,002 process lines", flood, 5},
      {"100 kB fields",
       QStringLiteral("cpu=40\nos=") + QString(100'000, u'9') + QStringLiteral("\ntopcpu=9.0% ") +
           longPath + QStringLiteral("\ntopmem=1MB ") + longPath + QStringLiteral("\nproc=7|1|1|") +
           longPath + u'\n',
       1},
      {"control characters",
       QStringLiteral("cpu=40\nos=14.5\r\ntopcpu=9.0% evil\x1b[2J\x07\ntopmem=1MB a\tb\r\n"
                      "proc=7|1|1|/usr/bin/a\tb\x7f\r\n"),
       1},
  };
  for (const auto &c : cases) {
    const RemoteSample sample = parseRemoteSample(c.answer);
    SCOPED_TRACE(c.what);
    ASSERT_EQ(sample.processes.size(), c.processes);
    // The os version gets the tighter 256-byte limit. The other fields are allowed up to 4096.
    EXPECT_LE(sample.osVersion.value_or(QString()).toUtf8().size(), 256);
    QStringList texts{sample.osVersion.value_or(QString()),
                      sample.topCPUProcess.value_or(QString()),
                      sample.topMemoryProcess.value_or(QString())};
    for (const RemoteProcess &process : sample.processes)
      texts.append(process.command);
    for (const QString &text : texts) {
      EXPECT_LE(text.toUtf8().size(), 4096);
      // Each control character is expected to become a space instead of being removed, as the
      // check on the command below shows.
      EXPECT_FALSE(hasLineBreakOrControl(text)) << text.toStdString();
    }
  }
  // The first five lines are kept, in output order.
  EXPECT_EQ(parseRemoteSample(cases[0].answer).processes.last().pid, 104);
  // A cut path still ends in the program's name.
  EXPECT_EQ(parseRemoteSample(cases[1].answer).processes[0].displayName(), "Render");
  // The tab, the DEL byte and the trailing CR each become one space, which leaves "a b" followed
  // by two spaces.
  EXPECT_EQ(parseRemoteSample(cases[2].answer).processes[0].command, "/usr/bin/a b  ");

  const TailDevice device("peer", "peer", "peer.tail", true, {"100.64.0.1"}, "macOS", true, true,
                          "", "");
  for (const auto &c : cases) {
    // The stub runner returns each answer as a successful exit with code 0, so the record goes
    // through the reachable path.
    const RemoteHealth health = sampleRemoteDevice(
        device, {},
        [&c](const QStringList &, double) {
          CommandOutcome answer;
          answer.launched = true;
          answer.exitCode = 0;
          answer.text = c.answer;
          return answer;
        },
        0);
    EXPECT_EQ(health.status, Status::reachable) << c.what;
    // Seven program paths of at most 4 KiB each, and short lines.
    EXPECT_LE(recordTextBytes(health), 32 * 1024) << c.what;
  }
}

TEST(RemoteSampling, FailedAnswersAreClassifiedByTheFirstMatchingGroup) {
  const struct {
    QString answer;
    Status status;
  } cases[] = {
      {"Host key verification failed.\r\nPermission denied (publickey).", Status::hostKeyIssue},
      {"Offending ED25519 key in /home/me/.ssh/known_hosts:3", Status::hostKeyIssue},
      {"me@host: PERMISSION DENIED (PublicKey).", Status::authNeeded},
      {"Warning: Permanently added '[127.0.0.1]:2222' (ED25519) to the list of known hosts.\r\n"
       "root@127.0.0.1: Permission denied (publickey).",
       Status::authNeeded},
      {"ssh: connect to host 100.64.0.9 port 22: Operation timed out", Status::connectionBlocked},
      {"Connection timed out during banner exchange", Status::connectionBlocked},
      {"ssh: connect to host x port 22: No route to host", Status::connectionBlocked},
      {"", Status::unknown},
      {"os=14.5\n", Status::unknown},
  };
  for (const auto &c : cases)
    EXPECT_EQ(remoteFailureStatus(c.answer), c.status) << c.answer.toStdString();
}

TEST(RemoteSampling, HintsNameTheHostAndHealthIssuesChangeTheBlockedHint) {
  EXPECT_EQ(remoteSetupHint(Status::connectionBlocked, "100.64.0.9", false),
            "On the remote Mac, enable System Settings > General > Sharing > Remote Login, then "
            "retry 100.64.0.9.");
  // The Tailscale health-issues flag changes only the connectionBlocked hint, which then tells the
  // user to restart Tailscale locally.
  EXPECT_EQ(remoteSetupHint(Status::connectionBlocked, "100.64.0.9", true),
            "This Mac has Tailscale health issues. Restart Tailscale here, confirm the remote is "
            "awake, then retry 100.64.0.9.");
  EXPECT_EQ(remoteSetupHint(Status::authNeeded, "h", false),
            "Remote Login is reachable, but this Mac's SSH key is not authorized for h. Add your "
            "public key or enable key access.");
  // Not reachable: the recommendation is the hint for "this host".
  EXPECT_EQ(remoteRecommendation(Status::hostKeyIssue, 10, 10, {}, false),
            "This Mac can reach SSH, but does not trust the host key. Remove the old key and add "
            "the current key for this host.");
}

TEST(RemoteSampling, RecommendationTestsMemoryBeforeCPUThenTheTopProcess) {
  const RemoteProcess big(1, 10, 1000, "/Applications/Xcode.app/Contents/MacOS/Xcode");
  const RemoteProcess busy(2, 50, 999, "node");
  const RemoteProcess calm(3, 49.9, 999, "node");
  const struct {
    std::optional<double> cpu, memory;
    QList<RemoteProcess> processes;
    QString expected;
  } cases[] = {
      {85, 85, {busy}, "Memory pressure is high. Review node and consider Remote Purge."},
      {85, 84, {}, "CPU is saturated. Review the top process before quitting anything remotely."},
      {10, nullopt, {}, "Remote Mac looks healthy. No remote optimization action is needed."},
      {10, 10, {big}, "Xcode is using 1.0 GB. Consider copying its process report."},
      {10,
       10,
       {busy},
       "node is the main CPU user. Watch it or quit it explicitly if it is unwanted."},
      {10, 10, {calm}, "Remote Mac looks healthy. No remote optimization action is needed."},
  };
  for (const auto &c : cases)
    EXPECT_EQ(remoteRecommendation(Status::reachable, c.cpu, c.memory, c.processes, false),
              c.expected);
}

TEST(RemoteSampling, AppGroupsPickTheBusiestUnprotectedMember) {
  // Finder and both WindowServer entries are expected to be protected. The worker paths are not.
  const QList<RemoteProcess> processes{
      RemoteProcess(10, 5, 100, "/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder"),
      RemoteProcess(11, 30, 50, "/usr/bin/worker"),
      RemoteProcess(12, 29.5, 400, "/opt/worker"),
      RemoteProcess(20, 1, 10, "WindowServer"),
      RemoteProcess(21, 5, 10, "/System/Library/WindowServer"),
  };
  EXPECT_TRUE(processes[0].isProtected());
  EXPECT_FALSE(processes[1].isProtected());

  // The two workers are within one percent of CPU, so memory decides.
  const RemoteAppImpact worker = makeRemoteAppImpact("worker", processes.mid(1, 2), {});
  EXPECT_EQ(worker, RemoteAppImpact("worker", 2, 59.5, 450, 12, 0));
  // A Never Quit group counts every member protected and still names one.
  EXPECT_EQ(makeRemoteAppImpact("worker", processes.mid(1, 2), {"worker"}),
            RemoteAppImpact("worker", 2, 59.5, 450, 12, 2));
  // Every member protected: the pool falls back to the whole group.
  EXPECT_EQ(makeRemoteAppImpact("WindowServer", processes.mid(3, 2), {}),
            RemoteAppImpact("WindowServer", 2, 6, 20, 21, 2));

  const QList<RemoteAppImpact> impacts = makeRemoteAppImpacts(processes, {});
  ASSERT_FALSE(impacts.isEmpty());
  // The worker group leads the impacts, ahead of Finder and WindowServer.
  EXPECT_EQ(impacts.first().name, processes[1].appGroupName());
}

} // namespace
