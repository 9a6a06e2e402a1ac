#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

namespace {

const QString kBlocked = "Blocked executable outside Tarnwick's command allowlist.";

TEST(RunCommand, RunsAnAllowlistedPathWithTheCallersDeadline) {
  MonitorDoubles doubles;
  doubles.launcher->scriptOutput("/usr/bin/du", {"-sk", "/tmp"}, "42\t/tmp\n", 1);
  doubles.launcher->scriptTimedOut("/usr/local/bin/tailscale", {"status"}, "partial");
  SystemMonitor monitor(doubles.services());

  // A failing exit status still gives the output; a deadline gives what came.
  EXPECT_EQ(monitor.runCommand("/usr/bin/du", {"-sk", "/tmp"}, 60), "42\t/tmp\n");
  EXPECT_EQ(monitor.runCommand("/usr/local/bin/tailscale", {"status"}, 3), "partial");
  const auto calls = doubles.launcher->calls();
  ASSERT_EQ(calls.size(), 2);
  EXPECT_EQ(calls.at(0).deadlineSeconds, 60);
  EXPECT_EQ(calls.at(1).deadlineSeconds, 3);

  QCoreApplication::processEvents();
  EXPECT_EQ(monitor.lastAction(), "Monitoring started.");
  EXPECT_TRUE(monitor.activityLog().isEmpty());
}

TEST(RunCommand, OutputPastTheCapGivesNothingAndIsReported) {
  MonitorDoubles doubles;
  LaunchResult flood;
  flood.launched = true;
  flood.timedOut = false;
  flood.outputOverflowed = true;
  flood.standardOutput = QByteArray(1024, 'x');
  doubles.launcher->script("/usr/local/bin/tailscale", {"status"}, flood);
  SystemMonitor monitor(doubles.services());

  EXPECT_EQ(monitor.runCommand("/usr/local/bin/tailscale", {"status"}, 3), "");
  QCoreApplication::processEvents();
  const QString sentence = "Stopped /usr/local/bin/tailscale: its output went past the size "
                           "limit, so it was not used.";
  EXPECT_EQ(monitor.lastAction(), sentence);
  ASSERT_EQ(monitor.activityLog().size(), 1);
  EXPECT_EQ(monitor.activityLog().first().detail, sentence);
}

// The Tailscale client is asked twice every pass; a client that floods its
// output is said once when it starts, not twice every four seconds.
TEST(RunCommand, OutputPastTheCapIsReportedOncePerStreak) {
  const QString client = "/usr/local/bin/tailscale";
  const QStringList json{"status", "--json"};
  const QStringList text{"status"};
  LaunchResult flood{true, false, 0, QByteArray(64, 'x'), 1};
  flood.outputOverflowed = true;
  const LaunchResult fine{true, false, 0, "{}", 1};
  MonitorDoubles doubles;
  // Installed where Linux packages put it; the sentence names that file.
  doubles.isExecutableFile = [](const QString &path) { return path == "/usr/bin/tailscale"; };
  // Five passes: the JSON status floods in all but the fourth, the text
  // status only in the first.
  for (const LaunchResult &result : {flood, flood, flood, fine, flood})
    doubles.launcher->script(client, json, result);
  for (const LaunchResult &result : {flood, fine})
    doubles.launcher->script(client, text, result);
  SystemMonitor monitor(doubles.services());

  for (int pass = 0; pass < 5; ++pass) {
    monitor.runCommand(client, json, 2);
    monitor.runCommand(client, text, 3);
    QCoreApplication::processEvents();
  }
  // Once when the flood starts, once more when it starts again after the
  // fourth pass read a whole answer.
  const QString sentence = "Stopped /usr/bin/tailscale: its output went past the size "
                           "limit, so it was not used.";
  ASSERT_EQ(monitor.activityLog().size(), 2);
  EXPECT_EQ(monitor.activityLog().at(0).detail, sentence);
  EXPECT_EQ(monitor.activityLog().at(1).detail, sentence);
}

TEST(RunCommand, RefusalOnTheMainThreadIsReportedOnTheNextTurn) {
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());

  EXPECT_EQ(monitor.runCommand("/bin/sh", {"-c", "true"}, 2), "");
  EXPECT_EQ(monitor.lastAction(), "Monitoring started.");
  EXPECT_TRUE(monitor.activityLog().isEmpty());

  QCoreApplication::processEvents();
  EXPECT_EQ(monitor.lastAction(), kBlocked);
  ASSERT_EQ(monitor.activityLog().size(), 1);
  EXPECT_EQ(monitor.activityLog().first().title, "Action");
  EXPECT_EQ(monitor.activityLog().first().detail, kBlocked);
  EXPECT_TRUE(doubles.launcher->calls().isEmpty());
}

TEST(RunCommand, RefusalOnAWorkerIsReportedOnTheMainThread) {
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());

  QString output = "unset";
  QThread *worker = QThread::create([&] { output = monitor.runCommand("/usr/bin/env", {}, 2); });
  worker->start();
  worker->wait();
  delete worker;
  EXPECT_EQ(output, "");
  EXPECT_TRUE(monitor.activityLog().isEmpty());

  QCoreApplication::processEvents();
  EXPECT_EQ(monitor.lastAction(), kBlocked);
  EXPECT_EQ(monitor.activityLog().size(), 1);
}

} // namespace
