#include "platform/desktop_entry.h"

#include <gtest/gtest.h>

namespace {

// The Exec line as a file holds it, read back the way a desktop reads it.
TEST(DesktopEntry, ExecRoundTripsPathsWithReservedCharacters) {
  const QStringList paths{
      QStringLiteral("/opt/tarnwick/tarnwick"),
      QStringLiteral("/home/a b/Tarnwick Vannic/tarnwick"),
      QStringLiteral("/home/q\"uote/it's/tarnwick"),
      QStringLiteral("/home/$HOME/`id`/tarnwick"),
      QStringLiteral("/home/back\\slash/tarnwick"),
      QStringLiteral("/home/100%/%f %u %%/tarnwick"),
      QStringLiteral("/home/all of \"$ \\ %\" ' ~ | & ; * ? # ( ) < >/tarnwick"),
      QStringLiteral(" leading/tab\there/new\nline"),
  };
  for (const QString &path : paths) {
    const QString raw = desktopValueEscaped(desktopExecArguments({path}));
    EXPECT_FALSE(raw.contains(u'\n')) << "one line: " << raw.toStdString();
    const std::optional<QStringList> parsed = parseDesktopExec(raw);
    ASSERT_TRUE(parsed.has_value()) << raw.toStdString();
    EXPECT_EQ(*parsed, QStringList{path}) << raw.toStdString();
  }
}

TEST(DesktopEntry, ExecQuotingFollowsTheEntryRules) {
  struct Case {
    QString path;
    QString raw;
  };
  const QList<Case> cases{
      {QStringLiteral("/usr/bin/tarnwick"), QStringLiteral("/usr/bin/tarnwick")},
      {QStringLiteral("/a b/x"), QStringLiteral("\"/a b/x\"")},
      {QStringLiteral("/a$b/x"), QStringLiteral("\"/a\\\\$b/x\"")},
      {QStringLiteral("/a\\b"), QStringLiteral("\"/a\\\\\\\\b\"")},
      {QStringLiteral("/50%"), QStringLiteral("/50%%")},
  };
  for (const Case &c : cases)
    EXPECT_EQ(desktopValueEscaped(desktopExecArguments({c.path})), c.raw) << c.path.toStdString();
}

TEST(DesktopEntry, MalformedExecLinesAreRejected) {
  for (const QString &raw :
       {QStringLiteral("\"/open"), QStringLiteral("/a %f"), QStringLiteral("/a\\q"),
        QStringLiteral("/a$b"), QStringLiteral("\"/a\\\\q\"")})
    EXPECT_FALSE(parseDesktopExec(raw).has_value()) << raw.toStdString();
}

TEST(DesktopEntry, ApplicationEntryHasTypeNameAndExec) {
  const QByteArray entry =
      desktopApplicationEntry(QStringLiteral("Tarnwick Vannic"), {QStringLiteral("/x y/t")});
  EXPECT_EQ(entry, QByteArray("[Desktop Entry]\nType=Application\nName=Tarnwick Vannic\n"
                              "Exec=\"/x y/t\"\n"));
}

} // namespace
