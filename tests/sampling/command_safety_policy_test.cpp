/*
 * Pins down CommandSafetyPolicy's checks on what goes into a command: the executable allowlist,
 * the SSH user, host and user@host target, single-quote shell quoting, process numbers for a
 * remote kill, and whether a path lies inside the user's caches folder. Tests are tables in which
 * std::nullopt means rejected. Each user and host check has two names, and both must agree on
 * every case.
 */
#include "sampling/command_safety_policy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

using Validated = std::optional<QString>;

} // namespace

TEST(CommandSafetyPolicy, AllowlistIsExactPaths) {
  // Matching is on the exact string, with no trimming, case folding or normalisation, so /bin//ps
  // and /bin/./ps both fail.
  EXPECT_EQ(CommandSafetyPolicy::allowedExecutables().size(), 12);
  EXPECT_TRUE(CommandSafetyPolicy::isAllowedExecutable("/bin/ps"));
  EXPECT_TRUE(CommandSafetyPolicy::isAllowedExecutable("/usr/local/bin/tailscale"));
  for (const char *path : {"/usr/bin/ps", "/bin/ps/", "/BIN/PS", " /bin/ps", "/bin//ps",
                           "/bin/./ps", "ps", "/bin/sh", ""})
    EXPECT_FALSE(CommandSafetyPolicy::isAllowedExecutable(path)) << path;
}

TEST(CommandSafetyPolicy, SshUser) {
  // Outer whitespace is trimmed, and a blank user becomes empty, which is accepted. Beyond that, a
  // user may have at most 32 characters, no leading digit or dash, and no space, semicolon, @ or
  // non-ASCII letter.
  const struct {
    QString input;
    Validated expected;
  } cases[] = {
      {"  admin \n", "admin"},
      {"", ""},
      {" \t\n ", ""},
      {"_svc.build-2", "_svc.build-2"},
      {QString(32, 'a'), QString(32, 'a')},
      {QString(33, 'a'), std::nullopt},
      {"1admin", std::nullopt},
      {"-oProxyCommand=x", std::nullopt},
      {"ad min", std::nullopt},
      {"admin;id", std::nullopt},
      {"admin@host", std::nullopt},
      {QString::fromUtf8("j\u00f6rg"), std::nullopt},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(CommandSafetyPolicy::validatedSSHUser(c.input), c.expected) << c.input.toStdString();
    EXPECT_EQ(CommandSafetyPolicy::validatedSSHUsername(c.input), c.expected);
  }
}

TEST(CommandSafetyPolicy, SshHost) {
  // Unlike a user, a host may not be empty. It is trimmed, capped at 253 characters, and may not
  // start with a dash (so ssh cannot read it as an option) or a dot. Colons and % are accepted so
  // scoped IPv6 addresses pass.
  const struct {
    QString input;
    Validated expected;
  } cases[] = {
      {" mac-mini.local\n", "mac-mini.local"},
      {"192.168.1.20", "192.168.1.20"},
      {"fe80::1%en0", "fe80::1%en0"},
      {QString(253, 'h'), QString(253, 'h')},
      {QString(254, 'h'), std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"-oProxyCommand=x", std::nullopt},
      {"-host", std::nullopt},
      {".host", std::nullopt},
      {"my host", std::nullopt},
      {"host;id", std::nullopt},
      {"host/x", std::nullopt},
      {"user@host", std::nullopt},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(CommandSafetyPolicy::validatedSSHHost(c.input), c.expected) << c.input.toStdString();
    EXPECT_EQ(CommandSafetyPolicy::validatedHost(c.input), c.expected);
  }
}

TEST(CommandSafetyPolicy, SshTarget) {
  const struct {
    QString user, host;
    // Both parts are trimmed and checked separately. An empty user leaves the bare host, and one
    // bad part rejects the whole target.
    Validated expected;
  } cases[] = {
      {"", "studio.local", "studio.local"},
      {" ana ", " studio.local ", "ana@studio.local"},
      {"ana b", "studio.local", std::nullopt},
      {"ana", "-studio", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const auto &c : cases)
    EXPECT_EQ(CommandSafetyPolicy::sshTarget(c.user, c.host), c.expected)
        << c.user.toStdString() << " " << c.host.toStdString();
}

TEST(CommandSafetyPolicy, ShellQuoting) {
  const struct {
    // Each ' becomes '\'' (close, escaped quote, reopen) inside outer single quotes, so $,
    // backticks and double quotes stay literal. For example, a'b gives 1 + 1 + 4 + 1 + 1 = 8
    // characters.
    QString input, quoted;
  } cases[] = {
      {"a'b", "'a'\\''b'"},
      {"plain text", "'plain text'"},
      {"", "''"},
      {"$(rm -rf ~); `id` \"x\"", "'$(rm -rf ~); `id` \"x\"'"},
      {"''", "''\\'''\\'''"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(CommandSafetyPolicy::shellQuoted(c.input), c.quoted) << c.input.toStdString();
  EXPECT_EQ(CommandSafetyPolicy::shellQuoted("a'b").size(), 8);
}

TEST(CommandSafetyPolicy, ProcessNumbersAndRemoteQuit) {
  // Only 2 through 2147483647 pass. 0, 1, negatives and values past the 32-bit range are refused,
  // and a quit command exists exactly when the number passes.
  const struct {
    std::int64_t pid;
    std::optional<int> valid;
  } cases[] = {
      {0, std::nullopt},        {1, std::nullopt},          {2, 2},
      {2147483647, 2147483647}, {2147483648, std::nullopt}, {-1, std::nullopt},
      {-4242, std::nullopt},    {INT64_MIN, std::nullopt},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(CommandSafetyPolicy::validatedPID(c.pid), c.valid) << c.pid;
    EXPECT_EQ(CommandSafetyPolicy::remoteQuitCommand(c.pid).has_value(), c.valid.has_value());
  }
  // The command uses absolute tool paths, and && makes quit_ok appear only when kill succeeded.
  EXPECT_EQ(CommandSafetyPolicy::remoteQuitCommand(4242),
            QStringLiteral("/bin/kill -TERM 4242 && /bin/echo quit_ok"));
}

TEST(CommandSafetyPolicy, InsideUserCachesJudgesResolvedPaths) {
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const QString home = scratch.filePath("home");
  const QString caches = home + "/" + CommandSafetyPolicy::userCachesRelativePath();
  const QString outside = scratch.filePath("outside");
  // The caches + "Old" sibling shares the caches prefix, so a plain string-prefix test would
  // wrongly accept it.
  for (const QString &folder : {caches + "/app/data", caches + "Old", outside})
    ASSERT_TRUE(QDir().mkpath(folder));
  for (const QString &path :
       {caches + "/app/data/blob", caches + "Old/blob", outside + "/secret"}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const auto link = [](const QString &target, const QString &at) {
    ASSERT_TRUE(QFile::link(target, at)) << at.toStdString();
  };
  link(outside + "/secret", caches + "/to-outside-file");
  link(outside, caches + "/to-outside-folder");
  link(outside + "/missing", caches + "/dangling-outside");
  link("app/data/blob", caches + "/to-inside-relative");
  link(caches + "/app/data/blob", outside + "/into-caches");
  link(caches + "/loop-b", caches + "/loop-a");
  link(caches + "/loop-a", caches + "/loop-b");
  link(home, scratch.filePath("home-link"));

  // Inside means strictly below caches once links and .. are resolved. Caches itself is not
  // inside, while a not-yet-existing path under it is. Dangling, looping, escaping and relative
  // paths are not inside.
  const struct {
    QString path;
    bool inside;
  } cases[] = {
      {caches + "/app/data/blob", true},
      {caches + "/app/not-yet-there", true},
      {caches + "/app/../app/data", true},
      {caches + "/to-inside-relative", true},
      {scratch.filePath("home-link") + "/" + CommandSafetyPolicy::userCachesRelativePath() +
           "/app/data/blob",
       true},
      {caches, false},
      {caches + "/", false},
      {caches + "/.", false},
      {caches + "/app/../../outside", false},
      {caches + "/../" + QDir(caches).dirName() + "Old/blob", false},
      {caches + "Old/blob", false},
      {caches + "/to-outside-file", false},
      {caches + "/to-outside-folder/secret", false},
      {caches + "/dangling-outside", false},
      {outside + "/into-caches", false}, // acting on it would act on the link outside
      {caches + "/loop-a", false},
      {"app/data/blob", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(CommandSafetyPolicy::isInsideUserCaches(c.path, home), c.inside)
        << c.path.toStdString();

  // The home folder may itself be reached through a link.
  EXPECT_TRUE(CommandSafetyPolicy::isInsideUserCaches(caches + "/app/data/blob",
                                                      scratch.filePath("home-link")));
}
