#include "app/menu_bar_panel.h"
#include "app/status_tray_icon.h"
#include "app_harness.h"
#include "ui/shell/main_window.h"
#include "ui/shell/sheet_host.h"
#include <QPushButton>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

QStringList menuTitles(QMenuBar *bar) {
  QStringList titles;
  for (const QAction *action : bar->actions())
    titles.append(action->text());
  return titles;
}

TEST(TarnwickApp, ShowingAWindowStartsSamplingOnce) {
  AppHarness harness;
  EXPECT_FALSE(harness.monitor().isStarted()) << "nothing samples before a window is shown";

  harness.app->openMainWindow();
  EXPECT_TRUE(harness.monitor().isStarted());
  QTimer *timer = harness.monitor().timer();
  ASSERT_NE(timer, nullptr);

  // A second window asks again; the store keeps its one loop.
  harness.app->openMainWindow();
  EXPECT_EQ(harness.monitor().timer(), timer);
  EXPECT_EQ(harness.app->mainWindows().size(), 2);
  harness.settle();
}

TEST(TarnwickApp, EveryWindowCarriesTheSharedCommands) {
  AppHarness harness;
  MainWindow *first = harness.app->openMainWindow();
  MainWindow *second = harness.app->openMainWindow();
  for (MainWindow *window : {first, second}) {
    EXPECT_EQ(window->objectName(), "tarnwick.main");
    EXPECT_EQ(menuTitles(window->menuBar()), (QStringList{"&Tarnwick", "&File"}));
    const QList<QAction *> inWindow =
        window->menuBar()->findChildren<QMenu *>(QStringLiteral("menu.file")).value(0)->actions();
    EXPECT_TRUE(inWindow.contains(harness.commands().copyReport()));
  }
  harness.settle();
}

TEST(TarnwickApp, CtrlCommaInAWindowOpensSettingsOnly) {
  AppHarness harness;
  MainWindow *window = harness.app->openMainWindow();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  harness.monitor().assignSettingsTab(QStringLiteral("General"));

  QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
  EXPECT_TRUE(harness.monitor().showSettings());
  EXPECT_EQ(harness.monitor().settingsTab(), "General");
  harness.settle();
}

TEST(TarnwickApp, CtrlBackspaceDeletesAWordInAFieldAndQuitsSelectedElsewhere) {
  AppHarness harness;
  MainWindow *window = harness.app->openMainWindow();
  auto *field = new QLineEdit(QStringLiteral("kill this"), window);
  field->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  harness.monitor().assignLastAction(QString());

  field->setFocus();
  field->end(false);
  QTest::keyClick(field, Qt::Key_Backspace, Qt::ControlModifier);
  EXPECT_EQ(field->text(), "kill ");
  EXPECT_EQ(harness.monitor().lastAction(), "");

  field->setReadOnly(true);
  QTest::keyClick(field, Qt::Key_Backspace, Qt::ControlModifier);
  EXPECT_EQ(harness.monitor().lastAction(), "Select a process first.");
  harness.settle();
}

TEST(TarnwickApp, BringToFrontActivatesTheOldestWindow) {
  AppHarness harness;
  MainWindow *first = harness.app->openMainWindow();
  MainWindow *second = harness.app->openMainWindow();
  second->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(second));
  first->showMinimized();

  // The store's hook is what notification answers use.
  harness.monitor().showMainWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(first));
  EXPECT_FALSE(first->isMinimized());
  EXPECT_EQ(harness.app->mainWindows().size(), 2);
  harness.settle();
}

TEST(TarnwickApp, BringToFrontWithNoWindowOpensOne) {
  AppHarness harness(true);
  MainWindow *window = harness.app->openMainWindow();
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(harness.app->mainWindows().isEmpty()) << "a closed window is gone";

  harness.monitor().bringMainWindowToFront();
  ASSERT_EQ(harness.app->mainWindows().size(), 1);
  EXPECT_TRUE(harness.app->mainWindows().first()->isVisible());
  harness.settle();
}

TEST(TarnwickApp, ClosingTheLastWindowQuitsOnlyWithoutATray) {
  {
    AppHarness withTray(true);
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    ASSERT_NE(withTray.app->trayIcon(), nullptr);
  }
  AppHarness withoutTray(false);
  EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
  EXPECT_EQ(withoutTray.app->trayIcon(), nullptr);
}

TEST(TarnwickApp, TrayIconFollowsTheSnapshot) {
  AppHarness harness(true);
  QSystemTrayIcon *tray = harness.app->trayIcon()->icon();
  EXPECT_EQ(harness.app->trayIcon()->label().systemImage, "speedometer");
  EXPECT_EQ(tray->toolTip(), "Tarnwick");
  EXPECT_FALSE(tray->icon().isNull());

  harness.monitor().assignSnapshot(sampleSnapshot(0.4, 99.5));
  EXPECT_EQ(tray->toolTip(), "CPU 0% MEM 100%");
  harness.monitor().assignSnapshot(sampleSnapshot(81.6, 64.0));
  EXPECT_EQ(tray->toolTip(), "CPU 82% MEM 64%");
  EXPECT_FALSE(tray->icon().isNull());

  // The tray menu works with no window: the commands are the app's own.
  const QList<QAction *> trayCommands = tray->contextMenu()->actions();
  EXPECT_TRUE(trayCommands.contains(harness.commands().settings()));
  EXPECT_TRUE(trayCommands.contains(harness.commands().quitApplication()));
}

TEST(TarnwickApp, ClickingTheTrayOpensThePanelWhoseFirstButtonOpensTheDashboard) {
  AppHarness harness(true);
  ASSERT_TRUE(harness.app->mainWindows().isEmpty());
  emit harness.app->trayIcon()->icon()->activated(QSystemTrayIcon::Trigger);
  MenuBarPanel *panel = harness.app->menuBarPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_TRUE(harness.monitor().isStarted()) << "opening the panel starts sampling";
  EXPECT_TRUE(harness.app->mainWindows().isEmpty());

  harness.monitor().assignSelectedRoute(AppRoute::history);
  panel->buttons().first()->click();
  ASSERT_EQ(harness.app->mainWindows().size(), 1);
  EXPECT_EQ(harness.monitor().selectedRoute(), AppRoute::overview);
  harness.settle();
}

// Living in the tray with no dashboard window, Settings and Setup Wizard
// raise their flags; a sheet needs a window to stand on, so one opens with
// the sheet over it (from the panel and from the tray's menu alike).
TEST(TarnwickApp, SettingsAndTheWizardWithNoWindowOpenOneWithTheirSheet) {
  const struct {
    const char *what;
    std::function<void(AppHarness &)> press;
    std::function<SheetHost *(MainWindow *)> sheet;
  } cases[] = {
      {"panel Settings",
       [](AppHarness &h) {
         h.app->menuBarPanel()->findChild<QPushButton *>("menuBar.settings")->click();
       },
       [](MainWindow *w) { return w->settingsSheet(); }},
      {"panel Setup Wizard",
       [](AppHarness &h) {
         h.app->menuBarPanel()->findChild<QPushButton *>("menuBar.setupWizard")->click();
       },
       [](MainWindow *w) { return w->setupWizardSheet(); }},
      {"tray menu Settings", [](AppHarness &h) { h.commands().settings()->trigger(); },
       [](MainWindow *w) { return w->settingsSheet(); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    AppHarness harness(true);
    harness.app->showMenuBarPanel();
    ASSERT_TRUE(harness.app->mainWindows().isEmpty());
    c.press(harness);
    QCoreApplication::processEvents();
    ASSERT_EQ(harness.app->mainWindows().size(), 1);
    MainWindow *window = harness.app->mainWindows().first();
    EXPECT_TRUE(window->isVisible());
    // The sheet opens over the new window right after its first paint.
    for (QDeadlineTimer deadline(5000); !c.sheet(window)->isVisible() && !deadline.hasExpired();)
      QTest::qWait(10);
    EXPECT_TRUE(c.sheet(window)->isVisible());
    harness.settle();
  }
}

TEST(TarnwickApp, WithoutATrayThereIsNoPanel) {
  AppHarness harness(false);
  EXPECT_EQ(harness.app->menuBarPanel(), nullptr);
}

} // namespace
