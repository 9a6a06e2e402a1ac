/*
 * Tests the Never Quit list kept by SystemMonitor. Toggling a name adds it or removes it, writes
 * one action line, and stores the list in the preferences double under protectedAppsKey(). Names
 * match when their spellings are canonically equal, so a composed and a decomposed é count as the
 * same name. isProtectedFromQuit() joins the list with the built-in rules.
 */
#include "action_store.h"

#include <gtest/gtest.h>

TEST(NeverQuit, ToggleReportsAndStoresTheListSorted) {
  ActionStore s;
  SystemMonitor &m = s.make();
  const QString key = SystemMonitor::protectedAppsKey();

  m.toggleNeverQuit(QStringLiteral("Safari"));
  m.toggleNeverQuit(QStringLiteral("Docker"));
  m.toggleNeverQuit(QStringLiteral("arc"));
  // The three names are toggled once each, so all three end up on the list.
  EXPECT_EQ(m.protectedAppNames(),
            (TextSet{QStringLiteral("Safari"), QStringLiteral("Docker"), QStringLiteral("arc")}));
  // Plain text order: capitals before small letters.
  EXPECT_EQ(
      s.doubles.preferences->value(key).toStringList(),
      (QStringList{QStringLiteral("Docker"), QStringLiteral("Safari"), QStringLiteral("arc")}));

  // A second toggle of a name already on the list removes it and rewrites the stored list without
  // it.
  m.toggleNeverQuit(QStringLiteral("Safari"));
  EXPECT_EQ(s.doubles.preferences->value(key).toStringList(),
            (QStringList{QStringLiteral("Docker"), QStringLiteral("arc")}));
  EXPECT_EQ(s.actions(), (QStringList{
                             QStringLiteral("Safari added to Never Quit."),
                             QStringLiteral("Docker added to Never Quit."),
                             QStringLiteral("arc added to Never Quit."),
                             QStringLiteral("Safari removed from Never Quit."),
                         }));
  // lastAction() holds the text of the last line that actions() recorded.
  EXPECT_EQ(m.lastAction(), u"Safari removed from Never Quit.");
}

TEST(NeverQuit, ToggleRemovesACanonicallyEqualSpelling) {
  ActionStore s;
  SystemMonitor &m = s.make();
  // The two spellings differ in their code units but are canonically equal: "e" followed by a
  // combining acute accent, against the single precomposed é.
  const QString decomposed = QStringLiteral("Cafe\u0301");
  const QString composed = QStringLiteral("Caf\u00e9");
  m.assignProtectedAppNames({decomposed});
  ASSERT_TRUE(m.isProtectedAppName(composed));
  m.toggleNeverQuit(composed);
  EXPECT_TRUE(m.protectedAppNames().isEmpty());
  EXPECT_FALSE(m.isProtectedAppName(decomposed));
  // The report uses the spelling that was passed to the toggle, not the one that was stored.
  EXPECT_EQ(m.lastAction(), composed + QStringLiteral(" removed from Never Quit."));
}

TEST(NeverQuit, ProtectionCoversBuiltInRulesAndTheList) {
  ActionStore s;
  SystemMonitor &m = s.make();
  m.assignProtectedAppNames({QStringLiteral("Google Chrome")});
  struct Case {
    ProcessSample process;
    bool isProtected;
  };
  // "Google Chrome Helper" counts as protected through the listed "Google Chrome" app. thermald
  // and Xorg are protected by the built-in rules. This test program's own PID is protected
  // whatever its command. firefox matches none of these.
  const QList<Case> cases{
      {processRow(700, QStringLiteral("/opt/Google Chrome Helper")), true},
      {processRow(701, QStringLiteral("/usr/libexec/thermald")), true},
      {processRow(702, QStringLiteral("/opt/Xorg")), true},
      {processRow(QCoreApplication::applicationPid(), QStringLiteral("/opt/anything")), true},
      {processRow(703, QStringLiteral("/usr/bin/firefox")), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.process.command.toStdString());
    EXPECT_EQ(m.isProtectedFromQuit(c.process), c.isProtected);
  }
  EXPECT_TRUE(m.isProtectedAppName(QStringLiteral("Google Chrome")));
  // Name matching is case-sensitive: a lower-case spelling of a listed name is not protected.
  EXPECT_FALSE(m.isProtectedAppName(QStringLiteral("google chrome")));
}
