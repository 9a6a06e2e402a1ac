/*
 * Checks runAllowlistedCommand: a path off the allowlist is refused before any launch, an allowed
 * path reaches the launcher with its arguments and deadline unchanged, and output becomes text
 * only when it is valid UTF-8. ScriptedProcessLauncher returns prepared results and records each
 * call. LinuxProcessLauncher runs real children, and its resolver maps the checked path to
 * /bin/sh.
 */
#include "platform/linux_process_launcher.h"
#include "platform/scripted_process_launcher.h"
#include "sampling/command_runner.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

TEST(CommandRunner, RefusedPathStartsNothing) {
  // These are near-misses of an allowed path, plus an empty path. The launcher is scripted to
  // succeed, so any launch would show up in calls().
  for (const QString &path :
       {QStringLiteral("/usr/bin/ps"), QStringLiteral("/bin/ps/"), QStringLiteral("/BIN/PS"),
        QStringLiteral("/bin/sh"), QStringLiteral("/bin/../bin/ps"), QString()}) {
    ScriptedProcessLauncher launcher;
    launcher.scriptForAnyArguments(path, LaunchResult{true, false, 0, "should not run", 1});
    bool refused = false;
    // Empty text alone cannot tell refusal from failure. The flag and the empty call list together
    // show that nothing was started.
    EXPECT_EQ(runAllowlistedCommand(launcher, path, {"-a"}, 2.0, &refused), QString());
    EXPECT_TRUE(refused) << path.toStdString();
    EXPECT_TRUE(launcher.calls().isEmpty()) << path.toStdString();
  }
}

TEST(CommandRunner, PassesPathArgumentsAndDeadlineThrough) {
  ScriptedProcessLauncher launcher;
  launcher.scriptOutput("/bin/ps", {"-axo", "pid=,comm="}, "1 init\n");
  // refused starts true so the test can see the runner clear it.
  bool refused = true;
  EXPECT_EQ(runAllowlistedCommand(launcher, "/bin/ps", {"-axo", "pid=,comm="},
                                  kMetricsCommandDeadlineSeconds, &refused),
            "1 init\n");
  EXPECT_FALSE(refused);
  ASSERT_EQ(launcher.calls().size(), 1);
  EXPECT_EQ(launcher.calls()[0].executable, "/bin/ps");
  EXPECT_EQ(launcher.calls()[0].arguments, QStringList({"-axo", "pid=,comm="}));
  // kMetricsCommandDeadlineSeconds must arrive as 2.0 seconds.
  EXPECT_EQ(launcher.calls()[0].deadlineSeconds, 2.0);
}

TEST(CommandRunner, DecodesOutputStrictlyAndIgnoresStatus) {
  auto ran = [](bool launched, bool timedOut, int exitCode, const QByteArray &out) {
    return LaunchResult{launched, timedOut, exitCode, out, launched ? 42 : 0};
  };
  struct Case {
    const char *name;
    LaunchResult result;
    QString text;
  };
  // Exit status and a deadline stop do not discard output, and a byte-order mark is kept. Any
  // invalid UTF-8 gives empty text, not a partial decode.
  const Case cases[] = {
      {"multibyte, untrimmed",
       ran(true, false, 0,
           "Gr\xc3\xb6\xc3\x9f"
           "e \xf0\x9f\x98\x80\n"),
       QString::fromUtf8("Gr\u00f6\u00dfe \U0001F600\n")},
      {"failure status", ran(true, false, 1, "usage\n"), "usage\n"},
      {"stopped at deadline", ran(true, true, -1, "partial"), "partial"},
      {"byte-order mark kept", ran(true, false, 0, "\xef\xbb\xbfx"), QChar(0xfeff) + QString("x")},
      {"not launched", ran(false, false, -1, "ignored"), QString()},
      {"invalid byte", ran(true, false, 0, "ok\xff"), QString()},
      {"truncated sequence", ran(true, false, 0, "ok\xc3"), QString()},
      {"overlong form", ran(true, false, 0, "\xc0\xaf"), QString()},
      {"encoded surrogate", ran(true, false, 0, "\xed\xa0\x80"), QString()},
  };
  for (const Case &c : cases) {
    ScriptedProcessLauncher launcher;
    launcher.script("/usr/sbin/sysctl", {"hw.memsize"}, c.result);
    EXPECT_EQ(runAllowlistedCommand(launcher, "/usr/sbin/sysctl", {"hw.memsize"}, 2.0), c.text)
        << c.name;
  }
}

TEST(CommandRunner, RealChildThroughTheResolver) {
  // The allowlist sees "/usr/bin/du"; the file started is the shell.
  LinuxProcessLauncher launcher([](const QString &path) {
    return path == QStringLiteral("/usr/bin/du") ? QStringLiteral("/bin/sh") : path;
  });
  struct Case {
    const char *script;
    double deadline;
    QString text;
  };
  // The first child outlives its 0.5 s deadline. Getting "partial" back within ten seconds shows
  // it was stopped and its output kept. Output on stderr never joins the text.
  const Case cases[] = {
      {"printf partial; sleep 600", 0.5, "partial"},
      {"printf 'only errors' >&2; exit 1", 30.0, QString()},
      {"printf 'ok\\377'", 30.0, QString()},
      {"printf '12\\t/tmp\\n'; exit 1", 30.0, "12\t/tmp\n"},
  };
  for (const Case &c : cases) {
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(runAllowlistedCommand(launcher, "/usr/bin/du", {"-c", c.script}, c.deadline), c.text)
        << c.script;
    EXPECT_LT(timer.elapsed(), 10000) << c.script;
  }
}

TEST(CommandRunner, EndlessOutputIsStoppedAtTheCapAndGivesNothing) {
  LinuxProcessLauncher launcher([](const QString &) { return QStringLiteral("/bin/sh"); });
  // 1 << 20 is 1048576 bytes, which the endless loop passes long before its 600 s deadline.
  // Overflow gives empty text, not the first megabyte.
  launcher.setOutputCap(1 << 20);
  bool refused = true, overflowed = false;
  EXPECT_EQ(runAllowlistedCommand(launcher, "/usr/local/bin/tailscale",
                                  {"-c", "while :; do echo peer; done"}, 600.0, &refused,
                                  &overflowed),
            QString());
  EXPECT_FALSE(refused);
  EXPECT_TRUE(overflowed);
}
