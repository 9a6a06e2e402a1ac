/*
 * Tests the desktop-entry helpers. desktopExecArguments quotes arguments, desktopValueEscaped
 * escapes them for a key's value, and parseDesktopExec undoes both. desktopApplicationEntry writes
 * a minimal entry, and parseDesktopEntryFile reads the main group of another program's file.
 * desktopLaunchArguments turns an entry's Exec into an argument list, expanding or dropping field
 * codes.
 */
#include "platform/desktop_entry.h"

#include <gtest/gtest.h>

namespace {

// The Exec line as a file holds it, read back the way a desktop reads it.
TEST(DesktopEntry, ExecRoundTripsPathsWithReservedCharacters) {
  // Covers spaces, both quote kinds, shell characters, backslash, percent signs that look like
  // field codes, and a tab and newline.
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
    // A newline in the path must be escaped so the value stays on a single line.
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
  // Worked cases: a plain path is left bare, and a space forces quotes. For "$", exec quoting adds
  // one backslash, and value escaping doubles it, giving two. A backslash becomes two and then
  // four. Percent is doubled with no quotes.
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
  // Refused: an unclosed quote, a bare field code, an unknown value escape, "$" outside quotes,
  // and a backslash before an ordinary letter inside quotes.
  for (const QString &raw :
       {QStringLiteral("\"/open"), QStringLiteral("/a %f"), QStringLiteral("/a\\q"),
        QStringLiteral("/a$b"), QStringLiteral("\"/a\\\\q\"")})
    EXPECT_FALSE(parseDesktopExec(raw).has_value()) << raw.toStdString();
}

TEST(DesktopEntry, ApplicationEntryHasTypeNameAndExec) {
  const QByteArray entry =
      desktopApplicationEntry(QStringLiteral("Tarnwick Vannic"), {QStringLiteral("/x y/t")});
  // Exact bytes: group header, Type, Name and the quoted Exec, each ending in a newline.
  EXPECT_EQ(entry, QByteArray("[Desktop Entry]\nType=Application\nName=Tarnwick Vannic\n"
                              "Exec=\"/x y/t\"\n"));
}

// Another program's entry, as a desktop reads it: only the main group, the
// unlocalised name, list values, and the flags that rule an entry out.
TEST(DesktopEntry, ReadsTheKeysThatSayHowToStartAnEntry) {
  // Comments and the localised Name are ignored. Spaces around "=" are trimmed, "\s" in Path
  // becomes a space, a trailing ";" adds no empty list item, and keys in the action group do not
  // count.
  const QByteArray text = "# written by hand\n"
                          "[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=System Monitor\n"
                          "Name[de]=Systemüberwachung\n"
                          "Icon = utilities-system-monitor\n"
                          "Exec=monitor --tab=processes %U\n"
                          "TryExec=monitor\n"
                          "Path=/srv/a\\sb\n"
                          "Categories=GNOME;GTK;System;Monitor;\n"
                          "OnlyShowIn=GNOME;Unity;\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "\n"
                          "[Desktop Action new]\n"
                          "Exec=other\n"
                          "Hidden=true\n";
  const std::optional<DesktopEntryFile> entry = parseDesktopEntryFile(text);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->type, u"Application");
  EXPECT_EQ(entry->name, u"System Monitor");
  EXPECT_EQ(entry->icon, u"utilities-system-monitor");
  EXPECT_EQ(entry->exec, u"monitor --tab=processes %U");
  EXPECT_EQ(entry->tryExec, u"monitor");
  EXPECT_EQ(entry->path, u"/srv/a b");
  EXPECT_EQ(entry->categories, (QStringList{"GNOME", "GTK", "System", "Monitor"}));
  EXPECT_EQ(entry->onlyShowIn, (QStringList{"GNOME", "Unity"}));
  EXPECT_FALSE(entry->terminal);
  EXPECT_TRUE(entry->noDisplay);
  EXPECT_FALSE(entry->hidden); // that key belongs to an action
  // Without a [Desktop Entry] group the file is refused.
  EXPECT_FALSE(parseDesktopEntryFile("[Other]\nExec=x\n").has_value());
}

TEST(DesktopEntry, LaunchArgumentsFillOrDropTheFieldCodes) {
  DesktopEntryFile entry;
  entry.name = QStringLiteral("Task Manager");
  entry.icon = QStringLiteral("taskmgr");
  const QString file = QStringLiteral("/usr/share/applications/t.desktop");
  struct Case {
    QString exec;
    std::optional<QStringList> expected;
  };
  // File and URL codes and deprecated codes are dropped. %i becomes "--icon" plus the icon, %c
  // becomes the name, %k becomes the entry file, and "%%" becomes "%".
  const QList<Case> cases{
      {"taskmgr", QStringList{"taskmgr"}},
      {"taskmgr %U", QStringList{"taskmgr"}},
      {"taskmgr %f %F %u %d %D %n %N %v %m", QStringList{"taskmgr"}},
      {"/opt/tm/bin/tm %i --title=%c %k",
       QStringList{"/opt/tm/bin/tm", "--icon", "taskmgr", "--title=Task Manager", file}},
      {"\"/opt/task manager/tm\" 100%%", QStringList{"/opt/task manager/tm", "100%"}},
      {"taskmgr \"%f\"", std::nullopt}, // no field code inside quotes
      {"taskmgr %x", std::nullopt},     // unknown field code
      {"taskmgr --icon=%i", std::nullopt},
      {"taskmgr %", std::nullopt},
      {"taskmgr; rm -rf ~", std::nullopt}, // reserved characters outside quotes
  };
  for (const Case &c : cases) {
    entry.exec = c.exec;
    EXPECT_EQ(desktopLaunchArguments(entry, file), c.expected) << c.exec.toStdString();
  }
  // With no icon, %i expands to nothing instead of a bare "--icon".
  entry.icon.clear();
  entry.exec = QStringLiteral("taskmgr %i");
  EXPECT_EQ(desktopLaunchArguments(entry, file), QStringList{"taskmgr"});
}

} // namespace
