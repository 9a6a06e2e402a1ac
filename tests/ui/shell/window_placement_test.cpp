#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <functional>

#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "ui/kit/recording_update_check.h"
#include "ui/shell/main_window.h"
#include "ui/shell/sheet_host.h"
#include "ui/shell/window_placement.h"

namespace {

constexpr QSize kPreferred(1240, 820);
constexpr QSize kMinimum(1040, 660);

// A window manager's title bar and borders.
constexpr QMargins kFrame(3, 30, 3, 5);

// Shows the window on each screen of the desktop, opened where that screen
// begins (so on that screen), and hands it to `check` with the screen's free
// area.
void forEachScreen(
    const std::function<void(const QRect &area, SystemMonitor &, MainWindow &)> &check) {
  for (QScreen *screen : QGuiApplication::screens()) {
    const QRect area = screen->availableGeometry();
    SCOPED_TRACE(QStringLiteral("%1 %2x%3")
                     .arg(screen->name())
                     .arg(area.width())
                     .arg(area.height())
                     .toStdString());
    MonitorDoubles doubles;
    doubles.arguments << QStringLiteral("--ui-testing");
    SystemMonitor monitor(doubles.services());
    RecordingUpdateCheck updates;
    {
      MainWindow window(monitor, updates);
      window.move(screen->geometry().topLeft());
      window.show();
      QCoreApplication::processEvents();
      check(area, monitor, window);
    }
    monitor.waitForBackgroundWork();
  }
}

TEST(WindowPlacement, TheFramedWindowFitsEachFreeArea) {
  const struct {
    const char *name;
    QRect available;
    QSize size; // empty: maximised
  } cases[] = {
      {"1920x1080", QRect(0, 0, 1920, 1080), kPreferred},
      {"1440x900", QRect(0, 0, 1440, 900), kPreferred},
      {"1366x768 under a 24 px top panel", QRect(0, 24, 1366, 744), QSize(1240, 709)},
      {"1366x768 beside a 64 px dock", QRect(64, 0, 1302, 768), QSize(1240, 733)},
      {"1280x720", QRect(0, 0, 1280, 720), QSize(1240, 685)},
      {"1440x900 right of a 1920x1080 screen", QRect(1920, 0, 1440, 900), kPreferred},
      {"just room for the smallest window", QRect(0, 0, 1046, 695), kMinimum},
      {"1024x600", QRect(0, 0, 1024, 600), QSize()},
      {"a pixel short of the smallest window", QRect(0, 0, 1400, 694), QSize()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const WindowFit fit = fitToArea(c.available, kPreferred, kMinimum, kFrame);
    const QSize room = c.available.marginsRemoved(kFrame).size();
    EXPECT_EQ(fit.maximized, c.size.isEmpty());
    EXPECT_EQ(fit.size, c.size.isEmpty() ? room : c.size);
    // The minimum holds where the area can hold it; elsewhere it is the
    // whole area, so a manager keeping to it keeps the window on screen.
    EXPECT_EQ(minimumForArea(c.available, kMinimum, kFrame),
              c.size.isEmpty() ? kMinimum.boundedTo(room) : kMinimum);
    if (c.size.isEmpty()) continue;
    // Wherever the manager put the frame, at most a move brings it inside,
    // and a frame already inside stays where it is.
    const QSize framed = fit.size.grownBy(kFrame);
    const QRect area = c.available;
    for (const QPoint at : {area.topLeft(), area.center(), area.bottomRight(),
                            area.topLeft() - QPoint(50, 50), QPoint(area.left(), -9999)}) {
      const QRect kept = keptInside(QRect(at, framed), area);
      EXPECT_TRUE(area.contains(kept)) << at.x() << "," << at.y();
      EXPECT_EQ(kept.size(), framed);
      if (area.contains(QRect(at, framed))) {
        EXPECT_EQ(kept.topLeft(), at);
      }
    }
  }
  // A frame larger than the area keeps its title bar on the screen.
  const QRect area(100, 24, 800, 576);
  EXPECT_EQ(keptInside(QRect(-300, -40, 1000, 700), area).topLeft(), area.topLeft());
  EXPECT_EQ(keptInside(QRect(5000, 5000, 1000, 700), area).topLeft(), area.topLeft());
}

// Shown on each screen of the desktop, the window opens with its frame
// inside the screen's free area, maximised on a screen too small for its
// minimum, with a minimum that screen can hold. The usual test desktop is
// one small screen; a second run has five screens of common sizes.
TEST(WindowPlacement, TheShownWindowOpensInsideItsScreen) {
  if (qEnvironmentVariable("QT_QPA_PLATFORM").contains(QStringLiteral("configfile="))) {
    ASSERT_GT(QGuiApplication::screens().size(), 1)
        << "the desktop of several screens was not built";
  }
  forEachScreen([](const QRect &area, SystemMonitor &, MainWindow &window) {
    const QRect frame = window.frameGeometry();
    EXPECT_TRUE(area.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_TRUE(window.minimumWidth() <= area.width() && window.minimumHeight() <= area.height());
    const QMargins margins = window.windowHandle()->frameMargins();
    const QSize room = area.marginsRemoved(margins).size();
    const bool fits = room.width() >= kMinimum.width() && room.height() >= kMinimum.height();
    EXPECT_EQ(window.isMaximized(), !fits);
    if (fits) {
      EXPECT_EQ(window.size(), kPreferred.boundedTo(room));
    }
  });
}

// The settings sheet opens over its window on that window's screen, 680 high
// where the screen holds that and lower where it does not (its cards scroll),
// so its frame stays inside the free area.
TEST(WindowPlacement, TheSettingsSheetFitsTheScreenOfItsWindow) {
  forEachScreen([](const QRect &area, SystemMonitor &monitor, MainWindow &window) {
    monitor.assignShowSettings(true);
    QCoreApplication::processEvents();
    SheetHost *sheet = window.settingsSheet();
    ASSERT_TRUE(sheet->isVisible());
    const QRect frame = sheet->frameGeometry();
    EXPECT_GE(frame.top(), area.top());
    EXPECT_LE(frame.bottom(), area.bottom())
        << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_EQ(sheet->width(), 760);
    const QMargins margins = sheet->windowHandle()->frameMargins();
    if (area.height() >= 680 + margins.top() + margins.bottom()) {
      EXPECT_EQ(sheet->height(), 680);
    }
    monitor.assignShowSettings(false);
  });
}

// The window comes back to its full minimum on a screen that can hold it: a
// window that opened on a screen too small for it was given a minimum that
// screen could hold, and moved to a larger one it may not be made smaller
// than the pages are laid out for. It needs a desktop with a small screen and
// a large one, which the five-screen run has.
TEST(WindowPlacement, TheMinimumComesBackOnAScreenThatHoldsIt) {
  QScreen *small = nullptr;
  QScreen *large = nullptr;
  for (QScreen *screen : QGuiApplication::screens()) {
    const QSize room = screen->availableGeometry().marginsRemoved(kFrame).size();
    if (room.width() < kMinimum.width() || room.height() < kMinimum.height())
      small = small ? small : screen;
    else if (room.width() >= kPreferred.width() && room.height() >= kPreferred.height())
      large = large ? large : screen;
  }
  if (!small || !large) GTEST_SKIP() << "needs a screen smaller than the window and a larger one";

  MonitorDoubles doubles;
  doubles.arguments << QStringLiteral("--ui-testing");
  SystemMonitor monitor(doubles.services());
  RecordingUpdateCheck updates;
  {
    MainWindow window(monitor, updates);
    window.move(small->geometry().topLeft());
    window.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(window.screen(), small);
    EXPECT_TRUE(window.isMaximized());
    EXPECT_LT(window.minimumHeight(), kMinimum.height());

    // The user takes it to the large screen.
    window.showNormal();
    window.move(large->geometry().topLeft() + QPoint(40, 40));
    window.windowHandle()->setScreen(large);
    QCoreApplication::processEvents();
    ASSERT_EQ(window.screen(), large);
    EXPECT_EQ(window.minimumSize(), kMinimum);
    window.resize(600, 400);
    EXPECT_EQ(window.size(), kMinimum) << "made smaller than its minimum";

    // And back: the small screen can hold only less again.
    window.move(small->geometry().topLeft());
    window.windowHandle()->setScreen(small);
    QCoreApplication::processEvents();
    EXPECT_LT(window.minimumHeight(), kMinimum.height());
  }
  monitor.waitForBackgroundWork();
}

// Where a window opens is the window manager's choice: a second window opens
// where the manager puts it, not over the first one, and both frames lie
// inside the free area. It needs a real window manager, which the ctest entry
// that runs it under a virtual X server starts.
TEST(WindowPlacement, ASecondWindowOpensWhereTheWindowManagerPutsIt) {
  if (qEnvironmentVariableIsEmpty("TARNWICK_TEST_WINDOW_MANAGER"))
    GTEST_SKIP() << "needs a window manager";
  MonitorDoubles doubles;
  doubles.arguments << QStringLiteral("--ui-testing");
  SystemMonitor monitor(doubles.services());
  RecordingUpdateCheck updates;
  {
    MainWindow first(monitor, updates);
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    MainWindow second(monitor, updates);
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    // The manager tells the frame it drew, and moves a window it placed
    // again, a moment after the exposure.
    for (int i = 0; i < 250 && second.windowHandle()->frameMargins().isNull(); ++i)
      QTest::qWait(20);
    QTest::qWait(100);
    for (MainWindow *window : {&first, &second}) {
      const QRect frame = window->frameGeometry();
      const QRect area = window->screen()->availableGeometry();
      EXPECT_TRUE(area.contains(frame))
          << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    }
    EXPECT_NE(second.frameGeometry().topLeft(), first.frameGeometry().topLeft());
  }
  monitor.waitForBackgroundWork();
}

} // namespace
