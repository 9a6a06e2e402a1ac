// The desktop switching between light and dark while the window is open: the
// window then looks as one opened in the new palette, text colours taken from
// the palette included; colours of the window's own stay.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <algorithm>
#include <cstdlib>

#include "app/menu_bar_panel.h"
#include "monitor/system_monitor.h"
#include "support/system_palettes.h"
#include "support/window_harness.h"
#include "ui/kit/palette_follower.h"
#include "ui/kit/theme.h"
#include "ui/shell/main_window.h"

namespace {

constexpr double kNow = 800000000.0;

SystemSnapshot quietMachine() {
  SystemSnapshot s;
  s.cpuPercent = 30;
  s.memory = MemorySnapshot(16, 9.8, 4, 2, 1, 40);
  s.disk = DiskSnapshot(500, 120);
  s.sampledAt = kNow;
  return s;
}

QImage shown(WindowHarness &h, AppRoute route) {
  h.showRoute(route, quietMachine());
  for (int i = 0; i < 3; ++i)
    QApplication::processEvents();
  return h.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels apart by more than the slight shifts of the system red, orange and
// green between light and dark, which marks and dots keep from when they
// were drawn; the busy indicator, which turns on its own clock, is left out.
int differingPixels(const QImage &a, const QImage &b, const QRect &turning) {
  if (a.size() != b.size()) return a.width() * a.height();
  int count = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (turning.contains(x, y)) continue;
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      const int apart = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                  std::abs(qBlue(p) - qBlue(q))});
      count += apart > 24;
    }
  }
  return count;
}

QRect turningIndicator(const WindowHarness &h) {
  const QWidget *busy = h.find<QWidget>(QStringLiteral("overview.topAppMemory.busy"));
  if (!busy || !busy->isVisible()) return {};
  return QRect(busy->mapTo(h.window.get(), QPoint(0, 0)), busy->size());
}

TEST(PaletteSwitch, TheColoursTakenFromThePaletteFollowItAndTheWindowsOwnStay) {
  const QPalette light = QApplication::style()->standardPalette();
  const QPalette dark = system_palettes::dark();
  QColor secondaryDark;
  {
    system_palettes::Scoped scoped(dark);
    secondaryDark = SystemStyle::secondary();
  }
  QColor secondaryLight;
  QColor redLight;
  {
    system_palettes::Scoped scoped(light);
    secondaryLight = SystemStyle::secondary();
    redLight = SystemStyle::red();
  }
  EXPECT_EQ(sameColourIn(light, dark, secondaryLight), secondaryDark);
  EXPECT_EQ(sameColourIn(light, dark, redLight), QColor(255, 69, 58));
  EXPECT_EQ(sameColourIn(light, dark, light.color(QPalette::Window)), dark.color(QPalette::Window));
  EXPECT_EQ(sameColourIn(light, dark, TarnTheme::tint()), std::nullopt);
}

// The tray panel is a window of its own: its secondary text follows too.
TEST(PaletteSwitch, TheTrayPanelsSecondaryTextFollowsTheSwitch) {
  system_palettes::Scoped before(QApplication::style()->standardPalette());
  WindowHarness h(kNow);
  MenuBarPanel panel(*h.monitor, {[] {}, [] {}, [] {}});
  auto *severity = panel.findChild<QLabel *>(QStringLiteral("menuBar.recommendation.severity"));
  ASSERT_NE(severity, nullptr);
  system_palettes::Scoped after(system_palettes::dark());
  QApplication::processEvents();
  EXPECT_EQ(severity->palette().color(QPalette::WindowText), SystemStyle::secondary());
}

TEST(PaletteSwitch, AWindowSwitchedWhileOpenLooksAsOneOpenedInTheNewPalette) {
  for (const auto &[from, to] : {std::pair{"light", "dark"}, std::pair{"dark", "light"}}) {
    SCOPED_TRACE(std::string(from) + " to " + to);
    const auto palette = [](const char *name) {
      for (const auto &named : system_palettes::lightAndDark())
        if (std::string(named.name) == name) return named.palette;
      return QPalette();
    };
    for (AppRoute route : {AppRoute::overview, AppRoute::load, AppRoute::settings}) {
      SCOPED_TRACE(rawValue(route).toStdString());
      QImage opened;
      {
        system_palettes::Scoped scoped(palette(to));
        WindowHarness h(kNow);
        opened = shown(h, route);
      }
      system_palettes::Scoped before(palette(from));
      WindowHarness h(kNow);
      shown(h, route);
      system_palettes::Scoped after(palette(to));
      const QImage switched = shown(h, route);
      const int differing = differingPixels(opened, switched, turningIndicator(h));
      if (differing)
        switched.save(QStringLiteral("palette-switch-%1-%2.png").arg(from, rawValue(route)));
      EXPECT_EQ(differing, 0);
    }
  }
}

} // namespace
