#include "app/menu_bar_panel.h"
#include "app/status_tray_icon.h"
#include "app_harness.h"
#include "ui/shell/main_window.h"
#include "ui/shell/sheet_host.h"
#include <QPushButton>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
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
  // The dashboard comes to the front, and the panel closes as a menu would.
  ASSERT_TRUE(QTest::qWaitForWindowActive(harness.app->mainWindows().first()));
  EXPECT_FALSE(panel->isVisible());
}

// Fills the store the way a busy machine does: every part of the panel
// shown, so the panel is as tall as it gets.
void fillPanel(SystemMonitor &monitor) {
  SystemSnapshot snapshot = sampleSnapshot(64, 71);
  snapshot.appImpacts = {AppImpact(QStringLiteral("Compiler"), 4, 60, 2048, 100, 0)};
  monitor.assignSnapshot(snapshot);
  QList<Recommendation> advice;
  for (int i = 0; i < 3; ++i)
    advice << Recommendation(
        QStringLiteral("Compiler is using a lot of memory and CPU, number %1").arg(i), QString(),
        Recommendation::Severity::caution, std::nullopt);
  monitor.assignRecommendations(advice);
  monitor.assignSessionInsights(
      {SessionInsight(QStringLiteral("Recurring Top App"), QStringLiteral("Compiler"),
                      QStringLiteral("busiest in 12 of 14 passes"))});
  monitor.recordActivity(QStringLiteral("Action"),
                         QStringLiteral("Asked the Compiler app group to quit its 4 processes."));
}

// Clicked in the tray, the panel opens whole inside the screen the pointer
// is on, however tall its content: its last command can be reached.
TEST(TarnwickApp, TheTrayPanelOpensInsideTheScreenItWasAskedOn) {
  AppHarness harness(true);
  fillPanel(harness.monitor());
  QScreen *screen = QGuiApplication::primaryScreen();
  const QRect area = screen->availableGeometry();
  for (const QPoint corner :
       {area.bottomRight() - QPoint(5, 5), area.topRight() + QPoint(-5, 5), area.center()}) {
    SCOPED_TRACE(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y()).toStdString());
    QCursor::setPos(corner);
    harness.app->showMenuBarPanel();
    QCoreApplication::processEvents();
    MenuBarPanel *panel = harness.app->menuBarPanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(area.contains(panel->frameGeometry()))
        << panel->frameGeometry().y() << "+" << panel->frameGeometry().height();
    auto *quit = panel->findChild<QPushButton *>(QStringLiteral("menuBar.quit"));
    if (auto *scroll = panel->findChild<QScrollArea *>()) scroll->ensureWidgetVisible(quit);
    const QRect shownQuit(quit->mapTo(panel, QPoint(0, 0)), quit->size());
    EXPECT_TRUE(panel->rect().contains(shownQuit)) << "Quit Tarnwick can be reached";
    EXPECT_FALSE(quit->visibleRegion().isEmpty());
    panel->hide();
  }
}

// The icon over a panel of `colour`, as the tray shows it.
QImage overPanel(const QIcon &icon, int side, const QColor &colour) {
  QImage image(side, side, QImage::Format_ARGB32);
  image.fill(colour);
  QPainter painter(&image);
  painter.drawPixmap(0, 0, icon.pixmap(QSize(side, side)).scaled(side, side));
  return image;
}

// Share of the picture that stands out clearly from the panel behind it.
double standingOut(const QImage &image, const QColor &panel) {
  int clear = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (std::abs(image.pixelColor(x, y).lightness() - panel.lightness()) >= 90) ++clear;
  return double(clear) / (image.width() * image.height());
}

// How much of the strip of columns [from, to) differs between two pictures.
int changed(const QImage &a, const QImage &b, int from, int to) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = from; x < to; ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) ++count;
  return count;
}

// A tray icon is a picture of 16 to 24 pixels on a light or a dark panel:
// it reads there, tells the CPU and memory levels apart, and keeps the
// whole figures in its tooltip.
TEST(TarnwickApp, TrayIconPictureReadsAtTraySizesOnLightAndDarkPanels) {
  AppHarness harness(true);
  QSystemTrayIcon *tray = harness.app->trayIcon()->icon();
  const QColor light(240, 240, 240);
  const QColor dark(32, 32, 36);
  const auto picture = [&](double cpu, double memory, int side, const QColor &panel) {
    harness.monitor().assignSnapshot(sampleSnapshot(cpu, memory));
    return overPanel(tray->icon(), side, panel);
  };
  for (int side : {16, 22, 24}) {
    SCOPED_TRACE(side);
    harness.monitor().assignSnapshot(std::nullopt);
    for (const QColor &panel : {light, dark})
      EXPECT_GT(standingOut(overPanel(tray->icon(), side, panel), panel), 0.08)
          << "the symbol before the first sample, on " << panel.name().toStdString();
    for (const QColor &panel : {light, dark}) {
      SCOPED_TRACE(panel.name().toStdString());
      for (double level : {5.0, 50.0, 100.0})
        EXPECT_GT(standingOut(picture(level, level, side, panel), panel), 0.15) << level;
      // A change of one figure changes its own half of the picture.
      const QImage low = picture(10, 10, side, panel);
      const QImage busyCpu = picture(90, 10, side, panel);
      const QImage busyMemory = picture(10, 90, side, panel);
      EXPECT_GT(changed(low, busyCpu, 0, side / 2), side);
      EXPECT_EQ(changed(low, busyCpu, side / 2 + 1, side), 0);
      EXPECT_GT(changed(low, busyMemory, side / 2, side), side);
      EXPECT_EQ(changed(low, busyMemory, 0, side / 2 - 1), 0);
    }
  }
  harness.monitor().assignSnapshot(sampleSnapshot(81.6, 64.0));
  EXPECT_EQ(tray->toolTip(), "CPU 82% MEM 64%");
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
