// The card of one scanned remote Mac, built alone against a store of test
// doubles: the profile editor, the rows and their limits, the enabling of the
// buttons and what each button asks of the store.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "support/layout_checks.h"
#include "ui/kit/kit_widgets.h"
#include "ui/workspaces/remote_host_card.h"

namespace {

// Fixed time given to the clock double and to every sample's sampledAt, so nothing shown depends
// on the real clock.
constexpr double kNow = 800000000.0;

// What a tooltip shows: Qt renders it as rich text when it looks like markup.
QString shownToolTip(const QWidget *widget) {
  // The tip is read as set on the widget; only text that looks like markup is parsed, so
  // comparisons see the words a user reads and not the tags.
  const QString tip = widget->toolTip();
  if (!Qt::mightBeRichText(tip)) return tip;
  QTextDocument document;
  document.setHtml(tip);
  return document.toPlainText();
}

const QString kEditorApp = QStringLiteral("/Applications/Nova.app/Contents/MacOS/Nova");

// A reachable host with six processes and five app groups, one more than the card lists in each,
// so the caps of 5 and 4 are exercised.
RemoteHealth reachableHost() {
  RemoteHealth h;
  h.id = QStringLiteral("peer-studio");
  h.hostName = QStringLiteral("studio");
  h.address = QStringLiteral("100.64.0.7");
  h.online = true;
  h.status = RemoteHealth::Status::reachable;
  h.cpuPercent = 12.5;
  // Just under a half, so the card's whole-number rounding shows 41%, as checked after a rescan.
  h.memoryPercent = 41.49;
  h.osVersion = QStringLiteral("14.5");
  h.topCPUProcess = QStringLiteral("Nova 31.0%");
  h.topMemoryProcess = QStringLiteral("Xcode 2.1 GB");
  // Full paths, a bare name and two Dock entries: the expected rows show the last path part as the
  // name, and system processes get a disabled Quit.
  h.topProcesses = {
      RemoteProcess(501, 31.0, 812.4, kEditorApp),
      RemoteProcess(88, 4.25, 120.6,
                    QStringLiteral("/System/Library/CoreServices/Dock.app/Contents/MacOS/Dock")),
      RemoteProcess(90, 3.0, 64, QStringLiteral("/usr/libexec/trustd")),
      RemoteProcess(91, 2.0, 40, QStringLiteral("Dock")),
      RemoteProcess(777, 1.0, 30, QStringLiteral("/opt/tools/builder")),
      RemoteProcess(778, 0.5, 20, QStringLiteral("/opt/tools/sixth"))};
  // Taken from the process rather than written out, so the group name always matches whatever
  // appGroupName derives from the command.
  const QString editorGroup = h.topProcesses.first().appGroupName();
  h.appImpacts = {RemoteAppImpact(editorGroup, 3, 33.0, 2048, 501, 0),
                  RemoteAppImpact(QStringLiteral("Xcode"), 4, 12.0, 3072, 600, 0),
                  RemoteAppImpact(QStringLiteral("Mail"), 2, 1.0, 512, 610, 0),
                  RemoteAppImpact(QStringLiteral("Music"), 1, 0.5, 256, 620, 0),
                  RemoteAppImpact(QStringLiteral("Fifth Group"), 1, 0.1, 128, 630, 0)};
  // These three texts are compared word for word in the rows and layout tests.
  h.recommendation = QStringLiteral("Nova is the heaviest app group on this Mac.");
  h.summary = QStringLiteral("Reachable with a healthy load.");
  h.setupHint = QStringLiteral("SSH over Tailscale works for this Mac.");
  h.sampledAt = kNow;
  return h;
}

// A host with no figures and no lists; only its status and address vary per case, and its id and
// name differ from the reachable host's.
RemoteHealth unreachableHost(RemoteHealth::Status status, const QString &address) {
  RemoteHealth h;
  h.id = QStringLiteral("peer-laptop");
  h.hostName = QStringLiteral("laptop");
  h.address = address;
  h.status = status;
  h.summary = QStringLiteral("The Mac did not answer over SSH.");
  h.setupHint = QStringLiteral("Turn on Remote Login in System Settings.");
  h.recommendation = QStringLiteral("Finish the remote setup first.");
  return h;
}

// One card in a window of its own on a store of test doubles.
struct CardHarness {
  // The doubles supply the clock, the clipboard and the services the monitor is built from.
  MonitorDoubles doubles;
  std::unique_ptr<SystemMonitor> monitor;
  std::unique_ptr<QWidget> window;
  RemoteHostCard *card = nullptr;

  CardHarness() {
    // Added before services() is called, so the monitor sees it from construction.
    doubles.arguments << QStringLiteral("--ui-testing");
    // Set before the monitor exists so its first reading of the clock is kNow.
    doubles.clock->set(kNow);
    monitor = std::make_unique<SystemMonitor>(doubles.services());
    window = std::make_unique<QWidget>();
    auto *stack = new QVBoxLayout(window.get());
    // Parented to the window, which owns and deletes it.
    card = new RemoteHostCard(*monitor, window.get());
    stack->addWidget(card);
    // The stretch keeps the card at its own height at the top instead of spreading it over 900
    // pixels.
    stack->addStretch(1);
    window->resize(760, 900);
    window->show();
    // Lets the show and the first layout run, so isVisibleTo and sizes are meaningful right after
    // construction.
    QCoreApplication::processEvents();
  }
  // The window, and with it the card, goes first; background work is then awaited while the
  // monitor still exists, before member destruction frees it.
  ~CardHarness() {
    window.reset();
    monitor->waitForBackgroundWork();
  }

  // Looks only inside the card; a missing name records a non-fatal failure naming it and returns
  // null.
  template <typename T = QWidget> T *find(const QString &name) const {
    T *found = card->findChild<T *>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }
  QString text(const QString &name) const {
    auto *label = find<QLabel>(name);
    // An eliding label is read by its full text, so expectations hold whatever width the card has.
    if (auto *eliding = qobject_cast<ElidingLabel *>(label)) return eliding->fullText();
    // A missing label reads as an empty string rather than crashing the comparison.
    return label ? label->text() : QString();
  }
  QPushButton *button(const QString &name) const { return find<QPushButton>(name); }
  void click(const QString &name) const { QTest::mouseClick(button(name), Qt::LeftButton); }
  // Clicks the disclosure toggle and processes events so the profile's fields are laid out and
  // visible before a test touches them.
  void openProfile() const {
    find<QToolButton>(QStringLiteral("remote-host.profile-toggle"))->click();
    QCoreApplication::processEvents();
  }
  // The shown rows of a list, in order.
  QList<QWidget *> rows(const QString &prefix, int capacity) const {
    QList<QWidget *> shown;
    // Runs one index past the capacity, so a visible row beyond the cap is collected too and makes
    // the size check fail: with capacity 5 it looks at indices 0 through 5.
    for (int i = 0; i < capacity + 1; ++i)
      if (auto *row = card->findChild<QWidget *>(prefix + QString::number(i)))
        if (row->isVisibleTo(card)) shown << row;
    return shown;
  }
  // Same reading rule as text(), but within one row, since every row reuses the same child names.
  static QString rowText(QWidget *row, const char *name) {
    auto *label = row->findChild<QLabel *>(QString::fromLatin1(name));
    if (auto *eliding = qobject_cast<ElidingLabel *>(label)) return eliding->fullText();
    return label ? label->text() : QString();
  }
};

TEST(RemoteHostCardTexts, RoundsFiguresAndCutsTheThreshold) {
  using remote_host_card::metricsLine;
  // Neither figure is finite, so each must print as unknown.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double cpu, memory;
    const char *line;
  } figures[] = {
      {12.5, 12.49, "CPU 13% · Memory 12%"},
      {0, 100, "CPU 0% · Memory 100%"},
      // A figure that is not finite must not stop the card.
      {nan, -inf, "CPU unknown · Memory unknown"},
      {1e300, 5, "CPU 9223372036854775807% · Memory 5%"},
  };
  for (const auto &c : figures) {
    // Labels any failure with the expected line, so the failing row is named.
    SCOPED_TRACE(c.line);
    EXPECT_EQ(metricsLine(c.cpu, c.memory), QString::fromUtf8(c.line));
  }

  // The threshold is cut, not rounded: 82.9 shows 82; an empty role shows as Mac.
  const struct {
    const char *role;
    double threshold;
    const char *line;
  } profiles[] = {
      {"Studio", 82.9, "Studio · Warn at 82%"},
      {"", 65, "Mac · Warn at 65%"},
      {"Build box", 95.0, "Build box · Warn at 95%"},
  };
  for (const auto &c : profiles) {
    SCOPED_TRACE(c.line);
    // Only role and threshold vary; the other fields are fixed and play no part in the line.
    const RemoteProfile profile("h", "h", QString::fromUtf8(c.role), c.threshold, false);
    EXPECT_EQ(remote_host_card::profileLine(profile), QString::fromUtf8(c.line));
  }
}

TEST(RemoteHostCardProfile, HostWithoutProfileShowsTheDefaultAndStoresNothingOnSync) {
  CardHarness h;
  // Outside the slider's range on purpose: showing it must not write back the
  // clamped value.
  h.monitor->assignWarningThreshold(50);
  // Syncing with a global threshold of 50 puts a value outside the slider's range on screen
  // without storing anything.
  h.card->sync(reachableHost());
  h.openProfile();
  // A fractional global threshold then reaches the card; it must appear as 82 on both the line and
  // the slider.
  h.monitor->assignWarningThreshold(82.9);
  h.card->sync(reachableHost());
  QCoreApplication::processEvents();

  // Syncs and opening the editor leave the store empty: only a user's change writes a profile.
  EXPECT_TRUE(h.monitor->remoteProfiles().isEmpty());
  EXPECT_EQ(h.text("remote-host.title"), "studio");
  EXPECT_EQ(h.text("remote-host.profile-line"), "Mac · Warn at 82%");
  EXPECT_EQ(h.find<QLineEdit>("remote-host.nickname")->text(), "studio");
  EXPECT_EQ(h.find<QLineEdit>("remote-host.role")->text(), "Mac");
  EXPECT_EQ(h.find<QSlider>("remote-host.threshold")->value(), 82) << "as the line shows it";
  EXPECT_FALSE(h.find<QCheckBox>("remote-host.allow-purge")->isChecked());
  // Remote purge stays off while the unstored default leaves purge not allowed.
  EXPECT_FALSE(h.button("remote-host.remote-purge")->isEnabled());

  // The user's own slider move stores a full default profile with the new
  // threshold.
  h.find<QSlider>("remote-host.threshold")->triggerAction(QSlider::SliderSingleStepSub);
  // One single step down moves 82 to 81 and stores a whole profile under the host name, with
  // defaults for every other field.
  ASSERT_TRUE(h.monitor->remoteProfiles().contains("studio"));
  EXPECT_EQ(h.monitor->remoteProfiles().value("studio"),
            RemoteProfile("studio", "studio", "Mac", 81, false));
  EXPECT_EQ(h.text("remote-host.profile-line"), "Mac · Warn at 81%");
}

// The slider and the profile line show a stored threshold by one rule: its
// whole part, as the header's slider and label do.
TEST(RemoteHostCardProfile, SliderAndLineShowTheSameWholeNumber) {
  // 82.9 and 94.99 check that fractions are cut, 70.5 that a half is not rounded up, 82.0 and 65.0
  // that whole values pass unchanged.
  for (double stored : {82.9, 82.0, 70.5, 94.99, 65.0}) {
    SCOPED_TRACE(stored);
    CardHarness h;
    // Only the threshold is given; nullopt leaves the other profile fields at their defaults.
    h.monitor->updateRemoteProfile(QStringLiteral("studio"), std::nullopt, std::nullopt, stored,
                                   std::nullopt);
    h.card->sync(reachableHost());
    const int shown = h.find<QSlider>("remote-host.threshold")->value();
    EXPECT_EQ(h.text("remote-host.profile-line").toStdString(),
              QStringLiteral("Mac · Warn at %1%").arg(shown).toStdString());
    // The stored value stays exactly as written: the cut is only in what is shown.
    EXPECT_EQ(h.monitor->remoteProfiles().value("studio").warningThreshold, stored)
        << "showing it writes nothing back";
  }
}

TEST(RemoteHostCardProfile, PurgeToggleStoresTheDefaultProfileAndEnablesRemotePurge) {
  CardHarness h;
  // The global threshold at the moment of the toggle becomes the stored profile's threshold, 77
  // here.
  h.monitor->assignWarningThreshold(77);
  h.card->sync(reachableHost());
  h.openProfile();
  auto *allow = h.find<QCheckBox>("remote-host.allow-purge");
  // Clicked near the left edge, over the check box indicator, so the toggle does not depend on
  // where the label's text ends.
  QTest::mouseClick(allow, Qt::LeftButton, {}, QPoint(6, allow->height() / 2));
  EXPECT_EQ(h.monitor->remoteProfiles().value("studio"),
            RemoteProfile("studio", "studio", "Mac", 77, true));
  EXPECT_TRUE(h.button("remote-host.remote-purge")->isEnabled());
}

TEST(RemoteHostCardProfile, TypedTextIsStoredTrimmedButNotRewrittenWhileTyping) {
  const struct {
    const char *field;
    const char *typed;
    const char *stored;
    const char *title;
    const char *profileLine;
  } cases[] = {
      {"remote-host.nickname", "Studio Mac", "Studio Mac", "Studio Mac", "Mac · Warn at 82%"},
      {"remote-host.nickname", "  Lab box  ", "Lab box", "Lab box", "Mac · Warn at 82%"},
      {"remote-host.nickname", "   ", "", "studio", "Mac · Warn at 82%"},
      {"remote-host.role", "Render node", "Render node", "studio", "Render node · Warn at 82%"},
      {"remote-host.role", " ", "", "studio", "Mac · Warn at 82%"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.field) + " \"" + c.typed + "\"");
    CardHarness h;
    h.card->sync(reachableHost());
    h.openProfile();
    auto *field = h.find<QLineEdit>(QString::fromLatin1(c.field));
    // Focus only lands in an active window; without this, hasFocus fails and the typed keys go
    // nowhere.
    h.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.window.get()));
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    // Selecting all first makes the typing replace the prefilled name or role.
    field->selectAll();
    QTest::keyClicks(field, QString::fromLatin1(c.typed));

    // Each key stores at once; stored text is trimmed, and whitespace alone stores empty, which
    // sends the title back to the host name and the role back to Mac.
    const RemoteProfile stored = h.monitor->remoteProfiles().value("studio");
    const bool nickname = QString::fromLatin1(c.field).endsWith("nickname");
    EXPECT_EQ(nickname ? stored.nickname : stored.role, QString::fromLatin1(c.stored));
    // While typing, the field keeps the spaces as typed; only the stored copy is trimmed.
    EXPECT_EQ(field->text(), QString::fromLatin1(c.typed)) << "rewritten while typing";
    EXPECT_EQ(h.text("remote-host.title"), QString::fromLatin1(c.title));
    EXPECT_EQ(h.text("remote-host.profile-line"), QString::fromUtf8(c.profileLine));

    // Return, and leaving the field, show what was stored.
    QTest::keyClick(field, Qt::Key_Return);
    // Return replaces the field's text with the trimmed stored value, e.g. "  Lab box  " becomes
    // "Lab box".
    EXPECT_EQ(field->text(), QString::fromLatin1(c.stored));
    // Trailing spaces typed after Return are dropped again when focus leaves the field.
    QTest::keyClicks(field, QStringLiteral("  "));
    field->clearFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(field->text(), QString::fromLatin1(c.stored));
  }
}

TEST(RemoteHostCardProfile, DisclosureStaysOpenAcrossSyncsAndProfileChanges) {
  CardHarness h;
  h.card->sync(reachableHost());
  h.openProfile();
  auto *group = h.find<DisclosureGroup>("remote-host.profile");
  ASSERT_TRUE(group->isExpanded());

  // A rescan with new figures and no processes reshapes the card, which must not collapse the open
  // editor.
  RemoteHealth rescanned = reachableHost();
  rescanned.cpuPercent = 70;
  rescanned.topProcesses.clear();
  h.card->sync(rescanned);
  // A nickname change made through the store, not the field, must reach the title on the next
  // sync.
  h.monitor->updateRemoteProfile("studio", QStringLiteral("Studio"), std::nullopt, std::nullopt,
                                 std::nullopt);
  h.card->sync(rescanned);
  QCoreApplication::processEvents();
  EXPECT_TRUE(group->isExpanded());
  EXPECT_TRUE(h.find<QLineEdit>("remote-host.nickname")->isVisibleTo(h.card));
  // 70 and the fixture's 41.49 round to 70% and 41%.
  EXPECT_EQ(h.text("remote-host.figures"), "CPU 70% · Memory 41%");
  EXPECT_EQ(h.text("remote-host.title"), "Studio");
}

TEST(RemoteHostCardActions, EnablingFollowsStatusAddressAndPurgePermission) {
  // Order matches each case's enabled list, one entry per button.
  const QStringList buttons{"copy-ping",         "copy-port-test",   "copy-test",
                            "copy-host-key-fix", "copy-key-install", "copy-report",
                            "inspect",           "remote-purge",     "remote-safe"};
  const struct {
    const char *what;
    RemoteHealth health;
    bool allowPurge;
    QList<bool> enabled;
  } cases[] = {
      {"reachable, purge allowed", reachableHost(), true, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"reachable, purge not allowed", reachableHost(), false, {1, 1, 1, 1, 1, 1, 1, 0, 1}},
      {"auth needed",
       unreachableHost(RemoteHealth::Status::authNeeded, "100.64.0.9"),
       true,
       {1, 1, 1, 1, 1, 1, 1, 0, 0}},
      {"no address",
       unreachableHost(RemoteHealth::Status::noAddress, "no address"),
       true,
       {1, 1, 1, 0, 0, 1, 1, 0, 0}},
      // Only the exact text counts as no address.
      {"address text differs",
       unreachableHost(RemoteHealth::Status::unknown, "No Address"),
       true,
       {1, 1, 1, 1, 1, 1, 1, 0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    CardHarness h;
    // Purge permission is stored per host name before the sync, so the card reads it from the
    // profile.
    h.monitor->updateRemoteProfile(c.health.hostName, std::nullopt, std::nullopt, std::nullopt,
                                   c.allowPurge);
    h.card->sync(c.health);
    QList<bool> enabled;
    for (const QString &name : buttons)
      enabled << h.button("remote-host." + name)->isEnabled();
    EXPECT_EQ(enabled, c.enabled);
  }
}

// A disabled Remote Purge or Quit shows no red, and says why it is off where
// the reason is out of sight: the status badge and the profile's switch are
// far from the action row, the Never Quit list is on another page.
TEST(RemoteHostCardActions, DisabledDestructiveButtonsLookDisabledAndSayWhy) {
  const struct {
    const char *what;
    RemoteHealth health;
    bool allowPurge;
    bool enabled;
    const char *tip;
  } cases[] = {
      {"purge allowed", reachableHost(), true, true, ""},
      {"purge not allowed", reachableHost(), false, false,
       "Turn on \"Allow remote purge on this Mac\" under Profile to purge this Mac."},
      {"unreachable", unreachableHost(RemoteHealth::Status::authNeeded, "100.64.0.9"), true, false,
       "Remote Purge needs a reachable Mac."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    CardHarness h;
    h.monitor->updateRemoteProfile(c.health.hostName, std::nullopt, std::nullopt, std::nullopt,
                                   c.allowPurge);
    h.card->sync(c.health);
    QPushButton *purge = h.button("remote-host.remote-purge");
    EXPECT_EQ(purge->isEnabled(), c.enabled);
    // Red follows enabling exactly: an enabled purge paints red, a disabled one does not.
    EXPECT_EQ(layout_checks::paintsRed(purge), c.enabled);
    // Empty when enabled; otherwise the reason, which depends on whether the host is unreachable
    // or purge is not allowed.
    EXPECT_EQ(shownToolTip(purge).toStdString(), c.tip);
  }

  CardHarness h;
  const RemoteHealth host = reachableHost();
  h.card->sync(host);
  // The first five of the six processes: the editor, two Dock entries, the trust daemon and the
  // builder.
  const auto rows = h.rows("remote-host.process-", 5);
  ASSERT_EQ(rows.size(), 5);
  auto quit = [&](int row) {
    return rows[row]->findChild<QPushButton *>("remote-host.process-quit");
  };
  EXPECT_TRUE(quit(0)->isEnabled());
  EXPECT_TRUE(layout_checks::paintsRed(quit(0)));
  EXPECT_TRUE(quit(0)->toolTip().isEmpty());
  // The Dock path is a system process, so its Quit is off with no red.
  EXPECT_FALSE(quit(1)->isEnabled()) << "Dock";
  EXPECT_FALSE(layout_checks::paintsRed(quit(1)));
  EXPECT_EQ(shownToolTip(quit(1)), "Tarnwick never quits this system process.");

  const QString group = host.topProcesses.first().appGroupName();
  // Putting the editor's group on the Never Quit list turns its Quit off; processEvents lets the
  // card receive the store's change.
  h.monitor->toggleNeverQuit(group);
  QCoreApplication::processEvents();
  EXPECT_FALSE(quit(0)->isEnabled());
  EXPECT_FALSE(layout_checks::paintsRed(quit(0)));
  EXPECT_EQ(shownToolTip(quit(0)), group + " is on the Never Quit list.");
}

TEST(RemoteHostCardRows, ListsAreCappedAndQuitFollowsTheProtectionRules) {
  CardHarness h;
  h.card->sync(reachableHost());
  const QList<QWidget *> processes = h.rows("remote-host.process-", 5);
  ASSERT_EQ(processes.size(), 5);
  const struct {
    const char *name, *cpu, *memory;
    bool quit;
  } expected[] = {
      {"Nova", "31.0%", "812 MB", true},  {"Dock", "4.2%", "121 MB", false},
      {"trustd", "3.0%", "64 MB", false}, {"Dock", "2.0%", "40 MB", false},
      {"builder", "1.0%", "30 MB", true},
  };
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(CardHarness::rowText(processes[i], "remote-host.row-name"), expected[i].name);
    EXPECT_EQ(CardHarness::rowText(processes[i], "remote-host.row-cpu"), expected[i].cpu);
    EXPECT_EQ(CardHarness::rowText(processes[i], "remote-host.row-memory"), expected[i].memory);
    EXPECT_EQ(processes[i]->findChild<QPushButton *>("remote-host.process-quit")->isEnabled(),
              expected[i].quit);
  }

  const QList<QWidget *> apps = h.rows("remote-host.app-", 4);
  ASSERT_EQ(apps.size(), 4);
  EXPECT_EQ(CardHarness::rowText(apps[1], "remote-host.row-name"), "Xcode");
  EXPECT_EQ(CardHarness::rowText(apps[1], "remote-host.row-cpu"), "12.0%");
  // 3072 MB is shown in gigabytes with one decimal: 3072 / 1024 = 3.0 GB.
  EXPECT_EQ(CardHarness::rowText(apps[1], "remote-host.row-memory"), "3.0 GB");

  // Protect puts the group on the Never Quit list: its button reads Allow
  // and the Quit of its process is off; Allow undoes both.
  auto *neverQuit = apps[0]->findChild<QPushButton *>("remote-host.app-never-quit");
  auto *novaQuit = processes[0]->findChild<QPushButton *>("remote-host.process-quit");
  // The first app row's group, which is also the first process's group.
  const QString group = reachableHost().appImpacts.first().name;
  // A second card that lists the same group follows the same list.
  RemoteHostCard other(*h.monitor);
  RemoteHealth otherHost = reachableHost();
  otherHost.id = QStringLiteral("peer-other");
  otherHost.hostName = QStringLiteral("other");
  other.sync(otherHost);
  // findChild returns the first match, the first app row and the first process row of this card.
  auto *otherNeverQuit = other.findChild<QPushButton *>("remote-host.app-never-quit");
  auto *otherQuit = other.findChild<QPushButton *>("remote-host.process-quit");
  EXPECT_EQ(neverQuit->text(), "Protect");
  QTest::mouseClick(neverQuit, Qt::LeftButton);
  EXPECT_TRUE(h.monitor->protectedAppNames().contains(group));
  EXPECT_EQ(neverQuit->text(), "Allow");
  EXPECT_EQ(otherNeverQuit->text(), "Allow");
  EXPECT_FALSE(otherQuit->isEnabled());
  // Once protected, the button's symbol becomes the open lock, offering to allow.
  EXPECT_EQ(neverQuit->property("symbolName").toString(), "lock.open");
  EXPECT_FALSE(novaQuit->isEnabled());
  QTest::mouseClick(neverQuit, Qt::LeftButton);
  EXPECT_FALSE(h.monitor->protectedAppNames().contains(group));
  EXPECT_EQ(neverQuit->text(), "Protect");
  EXPECT_TRUE(novaQuit->isEnabled());
}

TEST(RemoteHostCardRows, MissingFigureShowsTheSummaryAndEmptyListsShowNoHeading) {
  CardHarness h;
  RemoteHealth noMemory = reachableHost();
  // With one figure missing the metrics line is hidden and the summary stands in its place.
  noMemory.memoryPercent.reset();
  h.card->sync(noMemory);
  EXPECT_FALSE(h.find("remote-host.metrics")->isVisibleTo(h.card));
  EXPECT_TRUE(h.find("remote-host.summary")->isVisibleTo(h.card));
  EXPECT_EQ(h.text("remote-host.summary"), noMemory.summary);

  // Both figures are present again, so metrics return and the summary hides; empty lists hide
  // their headings, and a missing top CPU process hides only its own line.
  RemoteHealth bare = reachableHost();
  bare.topProcesses.clear();
  bare.appImpacts.clear();
  bare.osVersion.reset();
  bare.topCPUProcess.reset();
  h.card->sync(bare);
  EXPECT_TRUE(h.find("remote-host.metrics")->isVisibleTo(h.card));
  EXPECT_FALSE(h.find("remote-host.summary")->isVisibleTo(h.card));
  EXPECT_FALSE(h.find("remote-host.processes")->isVisibleTo(h.card));
  EXPECT_FALSE(h.find("remote-host.apps")->isVisibleTo(h.card));
  EXPECT_FALSE(h.find("remote-host.top-cpu")->isVisibleTo(h.card));
  EXPECT_TRUE(h.find("remote-host.top-memory")->isVisibleTo(h.card));
  // A missing OS version reads as unknown instead of hiding the line.
  EXPECT_EQ(h.text("remote-host.os"), "macOS unknown");
  // Address and setup hint share one line, joined by a middle dot.
  EXPECT_EQ(h.text("remote-host.address"), "100.64.0.7 · SSH over Tailscale works for this Mac.");
  EXPECT_EQ(h.text("remote-host.recommendation"),
            "Recommendation: Nova is the heaviest app group on this Mac.");
}

TEST(RemoteHostCardActions, EachButtonCallsItsStoreOperationWithTheCardsRecord) {
  const RemoteHealth host = reachableHost();
  const QString group = host.appImpacts.first().name;
  const struct {
    const char *button;
    // What the store reports; empty when the outcome is a confirmation.
    QString lastAction;
    const char *confirmationKind;
  } cases[] = {
      {"remote-host.copy-ping", "Copied Tailscale ping command for studio.", ""},
      {"remote-host.copy-port-test", "Copied port 22 test command for studio.", ""},
      {"remote-host.copy-test", "Copied SSH diagnostic command for studio.", ""},
      {"remote-host.copy-host-key-fix", "Copied host key repair command for studio.", ""},
      {"remote-host.copy-key-install", "Copied SSH key generation command.", ""},
      {"remote-host.copy-report", "Copied remote report for studio.", ""},
      {"remote-host.remote-safe",
       "Remote Optimize Safely selected " + group + " on studio and copied a report.", ""},
      {"remote-host.process-copy", "Copied remote process report for Nova.", ""},
      {"remote-host.app-copy", "Copied remote app report for " + group + ".", ""},
      {"remote-host.remote-purge", "", "remote_purge"},
      {"remote-host.process-quit", "", "remote_quit_process"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.button);
    CardHarness h;
    // Purge allowed, so remote-purge is enabled and its click can ask for confirmation.
    h.monitor->updateRemoteProfile("studio", std::nullopt, std::nullopt, std::nullopt, true);
    h.card->sync(host);
    // Counted before the click so each case checks exactly one write, or none.
    const int writes = h.doubles.clipboard->writes();
    // The first row's button when the name is a row's.
    h.click(c.button);
    // Destructive buttons only queue a confirmation naming the host; nothing reaches the clipboard
    // yet.
    if (c.lastAction.isEmpty()) {
      ASSERT_TRUE(h.monitor->pendingConfirmation().has_value());
      EXPECT_EQ(h.monitor->pendingConfirmation()->kind, c.confirmationKind);
      EXPECT_EQ(h.monitor->pendingConfirmation()->hostName, std::optional<QString>("studio"));
      EXPECT_EQ(h.doubles.clipboard->writes(), writes);
    } else {
      // Every other button reports its action at once and writes the clipboard exactly once.
      EXPECT_EQ(h.monitor->lastAction(), c.lastAction);
      EXPECT_EQ(h.doubles.clipboard->writes(), writes + 1);
      EXPECT_FALSE(h.monitor->pendingConfirmation().has_value());
    }
  }

  CardHarness h;
  RemoteHealth second = unreachableHost(RemoteHealth::Status::authNeeded, "100.64.0.9");
  h.card->sync(second);
  // Inspect works on an unreachable host and selects it by host name, "laptop", not by its id.
  h.click("remote-host.inspect");
  EXPECT_EQ(h.monitor->selectedRemoteID(), std::optional<QString>("laptop"));
  h.card->sync(host);
  // After syncing the reachable host, the first app row's Protect adds its group to the store's
  // list.
  h.click("remote-host.app-never-quit");
  EXPECT_TRUE(h.monitor->protectedAppNames().contains(group));
}

TEST(RemoteHostCardLayout, FullCardAtNarrowWidthWrapsTheActionRowAndCutsNothing) {
  CardHarness h;
  RemoteHealth host = reachableHost();
  // Long host name, command, hint and recommendation, so the narrow card must wrap or elide rather
  // than cut them.
  host.hostName = QStringLiteral("studio-mac-pro-in-the-back-office.tailnet-example.ts.net");
  host.topProcesses.first().command =
      QStringLiteral("/Applications/A Very Long Application Name Indeed.app/Contents/MacOS/"
                     "A Very Long Application Name Indeed Helper (Renderer)");
  host.setupHint = QStringLiteral(
      "SSH over Tailscale works for this Mac. Keep Remote Login on and the key installed so "
      "the next scan can sample it again without asking for a password.");
  host.recommendation = QStringLiteral(
      "Memory pressure is close to the warning threshold; review the heaviest app group before "
      "it grows and consider a confirmed remote purge if it stays high.");
  h.monitor->updateRemoteProfile(host.hostName, QStringLiteral("Studio"), QStringLiteral("Render"),
                                 std::nullopt, true);
  h.card->sync(host);
  h.openProfile();

  constexpr int kWidth = 700;
  // A fixed width keeps the card from widening the window past 700 pixels.
  h.window->setFixedWidth(kWidth);
  h.window->resize(kWidth, 1400);
  layout_checks::settleLayout();
  layout_checks::saveShot(h.window.get(), QStringLiteral("remote-host-card-%1").arg(kWidth));

  const QRect cardRect(h.card->mapTo(h.window.get(), QPoint(0, 0)), h.card->size());
  EXPECT_LE(h.card->width(), kWidth);
  // Checks, within the card's rectangle in window coordinates, that no child is clipped or
  // overlaps another.
  layout_checks::expectNothingCutOrOverlapping(h.card, h.window.get(), cardRect);

  // The nine buttons take more than one line and none leaves the card.
  QWidget *actions = h.find("remote-host.actions");
  // Each distinct top edge is one line of buttons; more than one means the row wrapped.
  QSet<int> lines;
  for (QPushButton *button : actions->findChildren<QPushButton *>()) {
    lines.insert(button->y());
    // The button's right edge, in card coordinates, must stay inside the card.
    EXPECT_LE(button->mapTo(h.card, QPoint(button->width(), 0)).x(), h.card->width())
        << button->text().toStdString();
  }
  EXPECT_GT(lines.size(), 1);
  // The action area must be at least as tall as its layout needs at this width, or the wrapped
  // lines would be clipped.
  EXPECT_GE(actions->height(), actions->layout()->heightForWidth(actions->width()));
}

} // namespace
