#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>
#include <functional>
#include <vector>

#include "app/menu_bar_panel.h"
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "support/contrast_checks.h"
#include "support/system_palettes.h"
#include "ui/kit/focus_ring.h"
#include "ui/kit/theme.h"

namespace {

SystemSnapshot sample(double cpu, double pressure, QList<AppImpact> groups = {}) {
  SystemSnapshot s;
  s.cpuPercent = cpu;
  s.memory = MemorySnapshot(16, 8, 8, 1, 1, pressure);
  s.appImpacts = std::move(groups);
  return s;
}

// The panel alone against the store, with its window hooks recorded.
struct Panel {
  MonitorDoubles doubles;
  std::unique_ptr<SystemMonitor> monitor;
  std::unique_ptr<MenuBarPanel> panel;
  QStringList calls;

  Panel() {
    doubles.arguments << QStringLiteral("--ui-testing");
    monitor = std::make_unique<SystemMonitor>(doubles.services());
    MenuBarPanel::Hooks hooks;
    hooks.openWindow = [this] {
      calls << QStringLiteral("open ") + rawValue(monitor->selectedRoute());
    };
    hooks.activateApplication = [this] { calls << QStringLiteral("activate"); };
    hooks.terminate = [this] { calls << QStringLiteral("terminate"); };
    panel = std::make_unique<MenuBarPanel>(*monitor, std::move(hooks));
    panel->show();
  }
  ~Panel() {
    panel.reset();
    monitor->waitForBackgroundWork();
  }
  // Lets the sampling pass the shown panel started land, so it does not
  // replace what a test puts in the store.
  void settle() const {
    monitor->waitForBackgroundWork();
    QCoreApplication::sendPostedEvents();
  }
  QWidget *find(const char *name) const { return panel->findChild<QWidget *>(name); }
  QString text(const char *name) const {
    auto *label = panel->findChild<QLabel *>(name);
    return label ? label->text() : QString("<missing>");
  }
  QStringList titles() const {
    QStringList out;
    for (QPushButton *button : panel->buttons())
      out << button->text();
    return out;
  }
};

TEST(MenuBarPanel, BeforeTheFirstSnapshotOnlySamplingAndTheCommands) {
  Panel p;
  p.monitor->recordActivity("Action", "From an earlier run.");
  EXPECT_TRUE(p.find("menuBar.sampling")->isVisible());
  EXPECT_FALSE(p.find("menuBar.status")->isVisible());
  EXPECT_EQ(
      p.titles(),
      (QStringList{"Show Dashboard", "Open Optimize", "Local Analyze", "Disable Auto Select",
                   "Settings", "Refresh", "Copy Report", "Export Diagnostics", "Purge File Caches",
                   "Quit Top App", "Scan Remote Macs", "Export Remote SSH Setup Script",
                   "Enable Launch at Login", "Setup Wizard", "Expand Dashboard Sections",
                   "Collapse Dashboard Sections", "Quit Tarnwick"}));
  EXPECT_EQ(p.panel->width(), 340);
}

TEST(MenuBarPanel, StatusFollowsTheStore) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  Panel p;
  p.monitor->assignWarningThreshold(82);
  p.monitor->assignSnapshot(sample(81.9, 82.0, {AppImpact("Safari", 1, 1, 1536, std::nullopt, 0)}));
  QList<Recommendation> five;
  for (int i = 0; i < 5; ++i)
    five << Recommendation(QString("Advice %1").arg(i), "", Recommendation::Severity::caution,
                           std::nullopt);
  p.monitor->assignRecommendations(five);
  p.monitor->assignSessionInsights({SessionInsight("Recurring Top App", "Safari", "3 passes")});
  p.monitor->recordActivity("Action", "Newest event.");
  p.monitor->assignAiBusy(true);
  p.monitor->assignOpenAIKeySaved(true);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

  EXPECT_FALSE(p.find("menuBar.sampling")->isVisible());
  EXPECT_EQ(p.text("menuBar.load"), QString::fromUtf8("CPU 82% · Memory 82%"));
  auto *cpu = p.panel->findChild<QProgressBar *>("menuBar.cpuBar");
  auto *memory = p.panel->findChild<QProgressBar *>("menuBar.memoryBar");
  EXPECT_FALSE(cpu->property("warns").toBool());
  EXPECT_EQ(cpu->palette().color(QPalette::Highlight), SystemStyle::green());
  EXPECT_TRUE(memory->property("warns").toBool());
  EXPECT_EQ(memory->palette().color(QPalette::Highlight), SystemStyle::orange());
  EXPECT_EQ(p.text("menuBar.topApp"), QString::fromUtf8("Top: Safari · 1.5 GB"));
  EXPECT_TRUE(p.find("menuBar.recommendation2")->isVisible());
  EXPECT_EQ(p.find("menuBar.recommendation2")
                ->findChild<QLabel *>("menuBar.recommendation.severity")
                ->text(),
            "Caution");
  EXPECT_EQ(
      p.panel->findChildren<QWidget *>(QRegularExpression("^menuBar\\.recommendation\\d$")).size(),
      3);
  EXPECT_EQ(p.text("menuBar.insight.title"), "Recurring Top App");
  EXPECT_EQ(p.text("menuBar.insight.text"), QString::fromUtf8("Safari · 3 passes"));
  EXPECT_EQ(p.text("menuBar.latest.text"), "Newest event.");
  EXPECT_EQ(p.panel->buttons()[2]->text(), "AI Analyze");
  EXPECT_FALSE(p.panel->buttons()[2]->isEnabled());

  p.monitor->assignRecommendations({});
  EXPECT_FALSE(p.find("menuBar.recommendation0")->isVisible());

  // A sampling pass shows all at once, when it has all landed.
  {
    const SystemMonitor::ChangeBatch pass(*p.monitor);
    p.monitor->assignSnapshot(sample(10, 20, {}));
    EXPECT_EQ(p.text("menuBar.load"), QString::fromUtf8("CPU 82% · Memory 82%"));
  }
  EXPECT_EQ(p.text("menuBar.load"), QString::fromUtf8("CPU 10% · Memory 20%"));
}

TEST(MenuBarPanel, CommandsActOnTheStoreAndOnlyFourOpenTheDashboard) {
  Panel p;
  p.monitor->assignSnapshot(sample(10, 10));
  const auto press = [&](int number) {
    p.calls.clear();
    p.panel->buttons()[number - 1]->click();
    QCoreApplication::processEvents();
    return p.calls;
  };
  EXPECT_EQ(press(1), (QStringList{"open overview", "activate"}));
  EXPECT_EQ(press(2), (QStringList{"open optimizationSuggestions", "activate"}));
  EXPECT_EQ(press(11), (QStringList{"open remoteMacs", "activate"}));

  EXPECT_TRUE(p.monitor->autoSelectTopOffender());
  EXPECT_EQ(press(4), QStringList{});
  EXPECT_FALSE(p.monitor->autoSelectTopOffender());
  EXPECT_EQ(p.panel->buttons()[3]->text(), "Enable Auto Select");

  p.monitor->assignSettingsTab("General");
  press(5);
  EXPECT_EQ(p.monitor->settingsTab(), "AI");
  EXPECT_TRUE(p.monitor->showSettings());
  press(9);
  ASSERT_TRUE(p.monitor->pendingConfirmation());
  EXPECT_EQ(p.monitor->pendingConfirmation()->kind, "local_purge");
  press(14);
  EXPECT_TRUE(p.monitor->showSetupWizard());
  press(16);
  EXPECT_EQ(p.monitor->collapsedSections().size(), 11);
  press(15);
  EXPECT_TRUE(p.monitor->collapsedSections().isEmpty());
  EXPECT_EQ(p.monitor->lastAction(), "Expanded all dashboard sections.");
  EXPECT_EQ(press(17), QStringList{"terminate"});
}

// Every part of the status shown, each line as long as a busy machine makes
// it: the panel as tall and its lines as long as they get.
void fillToTheBrim(SystemMonitor &monitor, const QString &latest) {
  monitor.assignSnapshot(sample(64, 71,
                                {AppImpact("Compiler Toolchain Helper With An Unusually Long Name",
                                           4, 60, 2048, std::nullopt, 0)}));
  QList<Recommendation> advice;
  for (int i = 0; i < 3; ++i)
    advice << Recommendation(QString("Compiler is using a lot of memory and CPU, number %1").arg(i),
                             "", Recommendation::Severity::caution, std::nullopt);
  monitor.assignRecommendations(advice);
  monitor.recordActivity("Action", latest);
  monitor.assignSessionInsights({SessionInsight(
      "Recurring Top App", "Compiler Toolchain Helper",
      "the busiest app group in 12 of the last 14 passes, most of them while building")});
}

// Pops the panel up anew beside `icon` on `area` over a store filled to the
// brim, so its column is as tall as it gets.
void popUpFull(Panel &p, const QRect &icon, const QRect &area) {
  p.panel->hide();
  p.settle();
  fillToTheBrim(*p.monitor, "Newest event.");
  p.panel->popUp(icon, area);
}

// Beside a tray icon at the top or the bottom of a 1440x900 or 1366x768
// screen (or a second screen), the panel lies inside the screen's free area
// next to the icon; taller than that area, it scrolls, and its last command
// can be reached and pressed. On a screen tall enough it shows whole, as
// near the icon as the free area allows.
TEST(MenuBarPanel, PlacedInsideTheScreenBesideTheIconAndScrollsWhenTaller) {
  const struct {
    const char *what;
    QRect area;
    QRect icon;
    bool scrolls;
  } screens[] = {
      {"1440x900, tray at the top", QRect(0, 28, 1440, 872), QRect(1380, 3, 22, 22), true},
      {"1440x900, tray at the bottom", QRect(0, 0, 1440, 860), QRect(1380, 869, 22, 22), true},
      {"1366x768, tray at the top", QRect(0, 28, 1366, 740), QRect(1330, 3, 22, 22), true},
      {"1366x768, tray at the bottom", QRect(0, 0, 1366, 728), QRect(1330, 737, 22, 22), true},
      {"1366x768 right of the first screen", QRect(1440, 0, 1366, 740), QRect(1500, 745, 22, 22),
       true},
      {"1920x1200, tray at the top", QRect(0, 28, 1920, 1172), QRect(1860, 3, 22, 22), false},
      {"1920x1200, tray at the bottom", QRect(0, 0, 1920, 1160), QRect(1860, 1169, 22, 22), false},
  };
  for (const auto &screen : screens) {
    SCOPED_TRACE(screen.what);
    Panel p;
    popUpFull(p, screen.icon, screen.area);
    QCoreApplication::processEvents();
    const QRect placed = p.panel->frameGeometry();
    EXPECT_TRUE(screen.area.contains(placed)) << placed.y() << "+" << placed.height();
    EXPECT_LE(placed.left(), screen.icon.left());
    EXPECT_GE(placed.right(), screen.icon.right());
    EXPECT_EQ(p.panel->width(), 340);

    auto *scroll = p.panel->findChild<QScrollArea *>("menuBar.scroll");
    ASSERT_NE(scroll, nullptr);
    QScrollBar *bar = scroll->verticalScrollBar();
    EXPECT_EQ(bar->maximum() > 0, screen.scrolls);
    if (!screen.scrolls) {
      EXPECT_TRUE(placed.top() == std::max(screen.icon.bottom() + 1, screen.area.top()) ||
                  placed.bottom() == std::min(screen.icon.top() - 1, screen.area.bottom()))
          << "as near the icon as the free area allows " << placed.top() << "+" << placed.height();
    }
    bar->setValue(bar->maximum());
    QPushButton *quit = p.panel->buttons().last();
    ASSERT_EQ(quit->text(), "Quit Tarnwick");
    const QRect shown(quit->mapTo(p.panel.get(), QPoint(0, 0)), quit->size());
    EXPECT_TRUE(p.panel->rect().contains(shown));
    EXPECT_FALSE(quit->visibleRegion().isEmpty());
    QTest::mouseClick(quit, Qt::LeftButton);
    EXPECT_EQ(p.calls, QStringList{"terminate"});
  }
}

// The top app, the insight and the newest event end in an ellipsis where
// they are cut, within their one or two lines, never mid-word without one;
// the whole text stays with the label.
TEST(MenuBarPanel, LongLinesElideAndKeepTheWholeText) {
  Panel p;
  const QString latest = "Asked the Compiler Toolchain Helper app group to quit its 4 processes "
                         "after memory pressure stayed above the warning threshold for ten "
                         "minutes while the build kept running in the background.";
  p.settle();
  fillToTheBrim(*p.monitor, latest);
  QCoreApplication::processEvents();
  const struct {
    const char *name;
    int lines;
    QString whole;
  } lines[] = {
      {"menuBar.topApp", 1,
       QString::fromUtf8("Top: Compiler Toolchain Helper With An Unusually Long Name · 2.0 GB")},
      {"menuBar.insight.text", 2,
       QString::fromUtf8("Compiler Toolchain Helper · the busiest app group in 12 of the last 14 "
                         "passes, most of them while building")},
      {"menuBar.latest.text", 2, latest},
  };
  for (const auto &line : lines) {
    SCOPED_TRACE(line.name);
    auto *label = p.panel->findChild<QLabel *>(line.name);
    ASSERT_NE(label, nullptr);
    const QString shown = label->text();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(shown.count('\n') + 1, line.lines) << shown.toStdString();
    for (const QString &row : shown.split('\n'))
      EXPECT_LE(label->fontMetrics().horizontalAdvance(row), label->contentsRect().width());
    EXPECT_EQ(label->property("fullText").toString(), line.whole);
  }
}

// Opened from the tray, the panel has the keyboard, in the light and the dark
// palette alike: Tab goes to the first command and Shift+Tab round to the
// last, each with a ring that stands 3:1 from the button's face; Return and
// Space press the command; Escape closes the panel.
TEST(MenuBarPanel, OpensWithTheKeyboardAndWorksWithoutAMouse) {
  for (const system_palettes::Named &palette : system_palettes::lightAndDark()) {
    SCOPED_TRACE(palette.name);
    const system_palettes::Scoped scoped(palette.palette);
    Panel p;
    popUpFull(p, QRect(1330, 3, 22, 22), QRect(0, 28, 1366, 740));
    ASSERT_TRUE(QTest::qWaitForWindowActive(p.panel.get()));
    EXPECT_EQ(QApplication::focusWidget(), p.panel.get());

    const QList<QPushButton *> &buttons = p.panel->buttons();
    const auto focused = [] { return QApplication::focusWidget(); };
    const auto key = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
      QTest::keyClick(focused(), key, modifiers);
      QCoreApplication::processEvents();
    };
    const QImage idle = buttons[0]->grab().toImage();
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), buttons[0]);
    const QImage ringed = buttons[0]->grab().toImage();
    EXPECT_GE(contrast_checks::standingOut(idle, ringed, ringed.rect()),
              contrast_checks::perimeter(ringed.rect()))
        << "no focus ring to be seen";
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), buttons[1]);
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), buttons[0]);
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), buttons.last()) << "Shift+Tab goes round to Quit Tarnwick";
    EXPECT_FALSE(buttons.last()->visibleRegion().isEmpty()) << "scrolled into view";
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), buttons[0]);

    p.calls.clear();
    key(Qt::Key_Return);
    EXPECT_EQ(p.calls, (QStringList{"open overview", "activate"}));
    for (int i = 0; i < 4; ++i)
      key(Qt::Key_Tab);
    ASSERT_EQ(focused(), buttons[4]);
    EXPECT_EQ(buttons[4]->text(), "Settings");
    key(Qt::Key_Space);
    EXPECT_TRUE(p.monitor->showSettings());

    key(Qt::Key_Escape);
    EXPECT_FALSE(p.panel->isVisible());
  }
}

// Closed after it was scrolled, the panel opens again at its top with its
// title in view and the keyboard on the panel; it closes, as a popup does,
// when the user turns to another window.
TEST(MenuBarPanel, ReopensAtItsTopAndClosesWhenAnotherWindowIsActivated) {
  Panel p;
  const QRect icon(1330, 3, 22, 22);
  const QRect area(0, 28, 1366, 740);
  popUpFull(p, icon, area);
  ASSERT_TRUE(QTest::qWaitForWindowActive(p.panel.get()));
  QScrollBar *bar = p.panel->findChild<QScrollArea *>("menuBar.scroll")->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the panel is taller than the area";
  p.panel->buttons().last()->setFocus(Qt::TabFocusReason);
  bar->setValue(bar->maximum());
  QCoreApplication::processEvents();
  auto *title = p.panel->findChild<QLabel *>("menuBar.title");
  ASSERT_NE(title, nullptr);
  ASSERT_TRUE(title->visibleRegion().isEmpty()) << "scrolled past the title";

  QWidget other;
  other.setWindowTitle("Another window");
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_FALSE(p.panel->isVisible());

  // A tray click that comes with that turn elsewhere closed the panel;
  // the next one opens it.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  p.panel->popUp(icon, area);
  ASSERT_TRUE(QTest::qWaitForWindowActive(p.panel.get()));
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(title->visibleRegion().boundingRect(), title->rect()) << "the whole title in view";
  EXPECT_EQ(QApplication::focusWidget(), p.panel.get());
}

// The tray icon opens the panel and, clicked again, closes it. Escape closes
// it too, and the next click opens it at once. A click on the icon that first
// took the panel away (its press landed outside the panel) is the closing
// click, not a new opening.
TEST(MenuBarPanel, TheTrayIconTogglesThePanel) {
  Panel p;
  p.panel->hide();
  p.settle();
  const QRect icon(1330, 737, 22, 22);
  const QRect area(0, 0, 1366, 728);
  p.panel->popUp(icon, area);
  ASSERT_TRUE(QTest::qWaitForWindowActive(p.panel.get()));
  p.panel->popUp(icon, area);
  EXPECT_FALSE(p.panel->isVisible()) << "a click on the icon of a shown panel closes it";
  p.panel->popUp(icon, area);
  EXPECT_TRUE(p.panel->isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowActive(p.panel.get()));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(p.panel->isVisible());
  p.panel->popUp(icon, area);
  EXPECT_TRUE(p.panel->isVisible()) << "after Escape the next click opens it";
  ASSERT_TRUE(QTest::qWaitForWindowActive(p.panel.get()));

  // The icon is a window of the application where the tray embeds it: its
  // press comes first, then the click it makes.
  QWidget trayIcon(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  trayIcon.setAttribute(Qt::WA_ShowWithoutActivating);
  trayIcon.setGeometry(icon);
  trayIcon.show();
  QTest::mousePress(&trayIcon, Qt::LeftButton);
  p.panel->popUp(icon, area);
  QTest::mouseRelease(&trayIcon, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_FALSE(p.panel->isVisible()) << "the press and its click close it once";
}

// A window manager may refuse the panel the activation, and then no change
// of activation tells it that the user turned elsewhere: a press on another
// window closes it all the same (the press here changes no activation), and
// a press inside it does not.
TEST(MenuBarPanel, APressOnAnotherWindowClosesThePanel) {
  Panel p;
  p.panel->hide();
  p.settle();
  QWidget other;
  other.setWindowTitle("Another window");
  other.setGeometry(100, 100, 400, 300);
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  p.panel->popUp(QRect(1330, 737, 22, 22), QRect(0, 0, 1366, 728));
  QCoreApplication::processEvents();
  ASSERT_TRUE(p.panel->isVisible());

  QTest::mouseClick(p.panel->findChild<QWidget *>("menuBar.title"), Qt::LeftButton);
  EXPECT_TRUE(p.panel->isVisible()) << "a press inside keeps it open";
  const QWindow *active = QGuiApplication::focusWindow();
  QTest::mouseClick(&other, Qt::LeftButton, {}, QPoint(200, 150));
  ASSERT_EQ(QGuiApplication::focusWindow(), active) << "the press changed the activation";
  EXPECT_FALSE(p.panel->isVisible()) << "a press on another window closes it";
}

// A press in another program's window reaches no window of ours, and where
// the activation stays where it was (no window manager here) nothing else
// tells of it: the display's own record of presses closes the panel. Needs an
// X server and xdotool to press as a person does; skipped elsewhere.
TEST(MenuBarPanel, APressInAnotherProgramsWindowClosesThePanel) {
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  if (QGuiApplication::platformName() != QLatin1String("xcb") || xdotool.isEmpty())
    GTEST_SKIP() << "needs an X server and xdotool";
  Panel p;
  p.panel->hide();
  p.settle();
  const QRect area = p.panel->screen()->availableGeometry();
  p.panel->popUp(QRect(area.right() - 30, area.bottom() - 30, 22, 22), area);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(p.panel.get()));
  const auto pressAt = [&](QPoint at) {
    QProcess::execute(xdotool,
                      {QStringLiteral("mousemove"), QString::number(at.x()),
                       QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
  };
  const auto closedWithin = [&](int ms) {
    QElapsedTimer waited;
    waited.start();
    while (p.panel->isVisible() && waited.elapsed() < ms)
      QTest::qWait(20);
    return !p.panel->isVisible();
  };

  const QWidget *title = p.find("menuBar.title");
  ASSERT_NE(title, nullptr);
  pressAt(title->mapToGlobal(title->rect().center()));
  EXPECT_FALSE(closedWithin(500)) << "a press inside keeps it open";
  // The far corner of the screen from the icon: no window of ours is there.
  pressAt(area.topLeft() + QPoint(5, 5));
  EXPECT_TRUE(closedWithin(5000)) << "a press in another program's window closes it";
}

// The focused command is always in view with its ring, however the keyboard
// got there: the panel is 744 px tall at 1366x768 and its column taller.
TEST(MenuBarPanel, EveryFocusMoveBringsTheCommandIntoView) {
  const struct {
    const char *what;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    int focused; // index into the buttons, -1 for the last
  } moves[] = {
      {"Shift+Tab on a fresh panel", {{Qt::Key_Tab, Qt::ShiftModifier}}, -1},
      {"Tab on a fresh panel", {{Qt::Key_Tab, Qt::NoModifier}}, 0},
      {"Shift+Tab round from the first",
       {{Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_Tab, Qt::ShiftModifier}},
       -1},
      {"Tab round from the last",
       {{Qt::Key_Tab, Qt::ShiftModifier}, {Qt::Key_Tab, Qt::NoModifier}},
       0},
  };
  for (const auto &move : moves) {
    SCOPED_TRACE(move.what);
    Panel p;
    popUpFull(p, QRect(1330, 737, 22, 22), QRect(0, 0, 1366, 728));
    ASSERT_TRUE(QTest::qWaitForWindowActive(p.panel.get()));
    auto *scroll = p.panel->findChild<QScrollArea *>("menuBar.scroll");
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the column is taller than the panel";
    for (const auto &[key, modifiers] : move.keys) {
      QTest::keyClick(QApplication::focusWidget(), key, modifiers);
      QCoreApplication::processEvents();
    }
    const QList<QPushButton *> &buttons = p.panel->buttons();
    QPushButton *expected = move.focused < 0 ? buttons.last() : buttons[move.focused];
    ASSERT_EQ(QApplication::focusWidget(), expected);
    const QRect shown(expected->mapTo(scroll->viewport(), QPoint(0, 0)), expected->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
        << expected->text().toStdString() << " at y " << shown.y() << " in a viewport of "
        << scroll->viewport()->height();
    EXPECT_TRUE(showsFocusRing(expected)) << "with its ring";
  }
}

// While the pointer rests on the panel nothing in it moves: a row a sample
// adds or takes away waits for the pointer to leave, the figures renew in
// place, and every button stays where the pointer found it.
TEST(MenuBarPanel, NothingMovesUnderARestingPointer) {
  const Recommendation advice("Compiler is using a lot of memory", "",
                              Recommendation::Severity::caution, std::nullopt);
  const QString wrapping = "Compiler is using a lot of memory and CPU and has been for the last "
                           "ten minutes while the build kept running";
  const struct {
    const char *what;
    std::function<void(SystemMonitor &)> before;
    std::function<void(SystemMonitor &)> sample;
  } cases[] = {
      {"a recommendation added", [](SystemMonitor &) {},
       [&](SystemMonitor &m) { m.assignRecommendations({advice}); }},
      {"a recommendation taken away", [&](SystemMonitor &m) { m.assignRecommendations({advice}); },
       [](SystemMonitor &m) { m.assignRecommendations({}); }},
      {"a recommendation that wraps in its place",
       [&](SystemMonitor &m) { m.assignRecommendations({advice}); },
       [&](SystemMonitor &m) {
         m.assignRecommendations(
             {Recommendation(wrapping, "", Recommendation::Severity::urgent, std::nullopt)});
       }},
      {"the first snapshot", [](SystemMonitor &m) { m.assignSnapshot(std::nullopt); },
       [](SystemMonitor &m) { m.assignSnapshot(sample(20, 30)); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Panel p;
    p.panel->hide();
    p.settle();
    p.monitor->assignSnapshot(sample(10, 20));
    p.monitor->assignRecommendations({});
    c.before(*p.monitor);
    // At the top of a 1920x1200 screen the panel shows whole and does not
    // scroll.
    p.panel->popUp(QRect(1860, 3, 22, 22), QRect(0, 28, 1920, 1172));
    ASSERT_TRUE(QTest::qWaitForWindowActive(p.panel.get()));
    const QList<QPushButton *> &buttons = p.panel->buttons();
    QTest::mouseMove(buttons[0]);
    QCoreApplication::processEvents();
    ASSERT_TRUE(p.panel->underMouse());
    const auto places = [&] {
      QList<QRect> out;
      for (QPushButton *button : buttons)
        out << QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
      return out;
    };
    const QList<QRect> before = places();
    const QRect panelBefore = p.panel->frameGeometry();

    c.sample(*p.monitor);
    if (p.monitor->snapshot())
      p.monitor->assignSnapshot(sample(55, 66)); // the figures of the same sample
    QCoreApplication::processEvents();
    EXPECT_EQ(places(), before) << "a button moved under the pointer";
    EXPECT_EQ(p.panel->frameGeometry(), panelBefore);
    if (p.find("menuBar.status")->isVisible()) {
      EXPECT_EQ(p.text("menuBar.load"), QString::fromUtf8("CPU 55% · Memory 66%"))
          << "the figures renew in place";
    }

    // The pointer leaves: the rows take their places.
    QTest::mouseMove(p.panel.get(), QPoint(-40, 40));
    QCoreApplication::processEvents();
    ASSERT_TRUE(p.panel->isVisible());
    ASSERT_FALSE(p.panel->underMouse());
    EXPECT_NE(places(), before);
    EXPECT_EQ(p.find("menuBar.recommendation0")->isVisible(),
              !p.monitor->recommendations().isEmpty());
    EXPECT_TRUE(p.find("menuBar.status")->isVisible());
    EXPECT_FALSE(p.find("menuBar.sampling")->isVisible());
  }
}

TEST(MenuBarPanel, OpenDashboardActivatesOnTheNextTurn) {
  Panel p;
  p.panel->openDashboard(AppRoute::aiAdvisor);
  EXPECT_EQ(p.calls, QStringList{"open aiAdvisor"});
  QCoreApplication::processEvents();
  EXPECT_EQ(p.calls, (QStringList{"open aiAdvisor", "activate"}));
}

} // namespace
