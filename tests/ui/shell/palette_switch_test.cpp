// The desktop switching between light and dark while the window is open: the
// window then looks as one opened in the new palette, text colours taken from
// the palette included; colours of the window's own stay.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTableView>
#include <QUuid>
#include <algorithm>
#include <cstdlib>

#include "app/menu_bar_panel.h"
#include "monitor/system_monitor.h"
#include "support/contrast_checks.h"
#include "support/system_palettes.h"
#include "support/window_harness.h"
#include "ui/kit/palette_follower.h"
#include "ui/kit/theme.h"
#include "ui/shell/main_window.h"
#include "ui/workspaces/process_table_model.h"
#include "ui/workspaces/processes_page.h"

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

// A sample with processes, so the Processes page draws rows with their
// symbols, one of them protected (its Quit greyed), and app groups.
SystemSnapshot busyMachine() {
  SystemSnapshot s = quietMachine();
  s.topProcesses = {ProcessSample(4101, 21.4, 3.0, 900, QStringLiteral("/usr/bin/spin_zephyr"), {}),
                    ProcessSample(4102, 12.0, 1.0, 300, QStringLiteral("/usr/bin/spin_heron"), {}),
                    ProcessSample(1, 0.5, 0.1, 12, QStringLiteral("/sbin/init"), {})};
  s.appImpacts = {AppImpact(QStringLiteral("spin_zephyr"), 1, 21.4, 900, 4101, 0),
                  AppImpact(QStringLiteral("spin_heron"), 1, 12.0, 300, 4102, 0)};
  return s;
}

void settle() {
  for (int i = 0; i < 3; ++i)
    QApplication::processEvents();
}

// Two Macs' memory over three scans, so the remote timeline draws a line and
// a legend dot in a colour of the palette (the second series' orange).
const QList<RemoteHistoryPoint> &remoteScans() {
  static const QList<RemoteHistoryPoint> scans = [] {
    QList<RemoteHistoryPoint> points;
    for (int i = 0; i < 3; ++i)
      for (const char *host : {"atlas", "borealis"})
        points.append(RemoteHistoryPoint(QUuid::createUuid(), host, kNow - 600 + 200 * i,
                                         10.0 + 7 * i, 40.0 + 9 * i, QStringLiteral("Reachable")));
    return points;
  }();
  return scans;
}

QImage shown(WindowHarness &h, AppRoute route) {
  h.monitor->assignRemoteHistory(remoteScans());
  h.monitor->assignLatestProcesses(busyMachine().topProcesses);
  h.showRoute(route, busyMachine());
  settle();
  return h.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A picture of a failed comparison, left where the test's temporary files go.
QString keep(const QImage &picture, const QString &name) {
  const QString path = QDir(QString::fromStdString(testing::TempDir())).filePath(name);
  picture.save(path);
  return path;
}

QPalette named(const char *name) {
  for (const auto &palette : system_palettes::lightAndDark())
    if (std::string(palette.name) == name) return palette.palette;
  return QPalette();
}

constexpr std::pair<const char *, const char *> kSwitches[] = {{"light", "dark"},
                                                               {"dark", "light"}};

// Pixels apart by more than rounding: the system red, orange and green shift
// by no more than 10 levels between light and dark, and a mark, dot, ring or
// line kept in the old one counts. The busy indicator, which turns on its own
// clock, is left out.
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
      count += apart > 3;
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
  for (const auto &[from, to] : kSwitches) {
    SCOPED_TRACE(std::string(from) + " to " + to);
    for (AppRoute route :
         {AppRoute::overview, AppRoute::load, AppRoute::optimize, AppRoute::optimizationSuggestions,
          AppRoute::aiAdvisor, AppRoute::chat, AppRoute::settings}) {
      SCOPED_TRACE(rawValue(route).toStdString());
      QImage opened;
      {
        system_palettes::Scoped scoped(named(to));
        WindowHarness h(kNow);
        opened = shown(h, route);
      }
      system_palettes::Scoped before(named(from));
      WindowHarness h(kNow);
      shown(h, route);
      system_palettes::Scoped after(named(to));
      const QImage switched = shown(h, route);
      const int differing = differingPixels(opened, switched, turningIndicator(h));
      EXPECT_EQ(differing, 0)
          << "switched: "
          << keep(switched, QStringLiteral("palette-switch-%1-%2.png").arg(from, rawValue(route)))
                 .toStdString()
          << ", opened: "
          << keep(opened, QStringLiteral("palette-opened-%1-%2.png").arg(to, rawValue(route)))
                 .toStdString();
    }
  }
}

// A table's row symbols are drawn for the palette the table is painted in.
// Two windows drawn from one picture kept for the program would look alike
// and both be wrong: each symbol is measured against its button's face, as
// the eye sees it, after a switch each way.
TEST(PaletteSwitch, TheRowSymbolsOfTheProcessesPageStandOutInTheNewPalette) {
  const QFontMetrics caption(SystemStyle::font(SystemStyle::TextStyle::Caption));
  for (const auto &[from, to] : kSwitches) {
    SCOPED_TRACE(std::string(from) + " to " + to);
    system_palettes::Scoped before(named(from));
    WindowHarness h(kNow);
    shown(h, AppRoute::load);
    system_palettes::Scoped after(named(to));
    shown(h, AppRoute::load);
    auto *table = h.find<QTableView>(QStringLiteral("processes.table"));
    ASSERT_NE(table, nullptr);
    const QImage rows = table->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < table->model()->rowCount(); ++row) {
      for (const auto &[which, title] :
           {std::pair{ProcessRowDelegate::Button::review, QStringLiteral("Review")},
            std::pair{ProcessRowDelegate::Button::quit, QStringLiteral("Quit")}}) {
        SCOPED_TRACE(QStringLiteral("row %1 %2").arg(row).arg(title).toStdString());
        const QRect button = ProcessRowDelegate::buttonRect(
            table->visualRect(table->model()->index(row, ProcessTableModel::action)), which);
        // The symbol and its title are centred together, 4 pixels apart.
        const int symbolLeft =
            button.center().x() - (12 + 4 + caption.horizontalAdvance(title)) / 2;
        const QRect symbol(symbolLeft - 1, button.top() + 4, 14, button.height() - 8);
        const QColor face = contrast_checks::commonest(rows, button.adjusted(3, 3, -3, -3));
        const bool enabled = which == ProcessRowDelegate::Button::review || row < 2;
        // A symbol that can act is a mark: 3:1 from its face. A greyed one
        // is still to be seen.
        EXPECT_GE(contrast_checks::strongest(rows, symbol, face), enabled ? 3.0 : 2.0)
            << keep(rows, QStringLiteral("palette-switch-%1-rows.png").arg(from)).toStdString();
      }
    }
  }
}

// The tray panel is a window of its own, and follows as the window does,
// whether it is open at the switch or, as it mostly is, hidden until the
// tray icon opens it again.
TEST(PaletteSwitch, TheTrayPanelAfterASwitchLooksAsOneOpenedInTheNewPalette) {
  const auto panelShown = [](WindowHarness &h, std::unique_ptr<MenuBarPanel> &panel) {
    if (!panel) {
      panel = std::make_unique<MenuBarPanel>(*h.monitor, MenuBarPanel::Hooks{[] {}, [] {}, [] {}});
      panel->resize(360, 700);
      panel->show();
      h.monitor->stop();
      h.monitor->waitForBackgroundWork();
      h.monitor->assignSnapshot(busyMachine());
      h.monitor->recordActivity(QStringLiteral("Action"), QStringLiteral("Copied a report."));
    }
    settle();
    return panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
  };
  for (const auto &[from, to] : kSwitches) {
    for (const bool hiddenAtTheSwitch : {false, true}) {
      SCOPED_TRACE(std::string(from) + " to " + to + (hiddenAtTheSwitch ? ", hidden" : ", open"));
      QImage opened;
      {
        system_palettes::Scoped scoped(named(to));
        WindowHarness h(kNow);
        std::unique_ptr<MenuBarPanel> panel;
        opened = panelShown(h, panel);
        // Opened again, as after the switch below: the keyboard focus is
        // where a reopened panel has it.
        if (hiddenAtTheSwitch) {
          panel->hide();
          settle();
          panel->show();
          opened = panelShown(h, panel);
        }
      }
      system_palettes::Scoped before(named(from));
      WindowHarness h(kNow);
      std::unique_ptr<MenuBarPanel> panel;
      panelShown(h, panel);
      if (hiddenAtTheSwitch) panel->hide();
      system_palettes::Scoped after(named(to));
      settle();
      panel->show();
      const QImage switched = panelShown(h, panel);
      const int differing = differingPixels(opened, switched, {});
      EXPECT_EQ(differing, 0)
          << "switched: "
          << keep(switched, QStringLiteral("palette-switch-%1-tray.png").arg(from)).toStdString()
          << ", opened: "
          << keep(opened, QStringLiteral("palette-opened-%1-tray.png").arg(to)).toStdString();
    }
  }
}

} // namespace
