#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "ui/kit/recording_update_check.h"
#include "ui/shell/main_window.h"
#include "ui/shell/window_placement.h"

namespace {

constexpr QSize kPreferred(1240, 820);
constexpr QSize kMinimum(1040, 660);

// A window manager's title bar and borders.
constexpr QMargins kFrame(3, 30, 3, 5);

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
    const WindowPlacement place = firstPlacement(c.available, kPreferred, kMinimum, kFrame);
    const QRect framed = place.geometry.marginsAdded(kFrame);
    EXPECT_TRUE(c.available.contains(framed))
        << framed.x() << "," << framed.y() << " " << framed.width() << "x" << framed.height();
    EXPECT_EQ(place.maximized, c.size.isEmpty());
    if (c.size.isEmpty()) {
      EXPECT_EQ(framed, c.available) << "maximised over the whole area";
      continue;
    }
    EXPECT_EQ(place.geometry.size(), c.size);
    // Centred, to a pixel.
    EXPECT_LE(
        std::abs((framed.left() - c.available.left()) - (c.available.right() - framed.right())), 1);
    EXPECT_LE(
        std::abs((framed.top() - c.available.top()) - (c.available.bottom() - framed.bottom())), 1);
  }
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
      // Opened where the screen begins: on that screen.
      window.move(screen->geometry().topLeft());
      window.show();
      QCoreApplication::processEvents();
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
    }
    monitor.waitForBackgroundWork();
  }
}

} // namespace
