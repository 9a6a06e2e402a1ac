// The whole window laid out with every card filled, at the minimum size and
// at 1440 by 900: no text is cut and no two texts overlap. Run under a real
// X server too (see tests/CMakeLists.txt); each run leaves a PNG of the
// window in the working folder.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>
#include <algorithm>

#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "support/layout_checks.h"
#include "support/window_harness.h"
#include "ui/kit/card_frame.h"
#include "ui/overview/overview_page.h"
#include "ui/shell/detail_pane.h"
#include "ui/shell/main_window.h"

namespace {

// Same fixed time for the harness clock and the samples.
constexpr double kNow = 800000000.0;

// Fills every store the window reads with long or plentiful content, so full lists and long texts
// stress the layout.
void fill(SystemMonitor &monitor) {
  SystemSnapshot s;
  s.cpuPercent = 87.4;
  s.memory = MemorySnapshot(16, 11.2, 3.1, 2.4, 1.3, 71.2);
  s.disk = DiskSnapshot(494.38, 120.06);
  s.pressureText = QStringLiteral("The system has 3.1 GB of memory available.");
  s.sampledAt = kNow;
  // CPU share falls as 120 / (i + 1), giving 120, 60, 40 and so on, while the fourth figure rises
  // from 50.
  for (int i = 0; i < 120; ++i)
    s.topProcesses.append(ProcessSample(1000 + i, 120.0 / (i + 1), 0.4, 50.0 + i,
                                        QStringLiteral("/usr/lib/app-%1/worker").arg(i), ""));
  // Group 0 carries a long name; the fourth figure falls from 9000 in steps of 400.
  for (int i = 0; i < 14; ++i)
    s.appImpacts.append(AppImpact(i == 0 ? QStringLiteral("A Very Long Application Group Name")
                                         : QStringLiteral("App %1").arg(i),
                                  3, 60.0 / (i + 1), 9000.0 - i * 400, 1000 + i, 0));
  QList<HistoryPoint> history;
  // k runs from 179 down to 0, so the points are in time order, 4 s apart and ending at kNow. Odd
  // k give CPU 100 and memory 5, even k give 0.5 and 99.9, so the graph swings between extremes.
  for (int k = 179; k >= 0; --k)
    history.append(
        HistoryPoint(QUuid::createUuid(), kNow - 4.0 * k, k % 2 ? 100 : 0.5, k % 2 ? 5 : 99.9));
  QList<ActivityEvent> log;
  // i divisible by 3 gives a Warning and the rest are Actions, spaced 30 s apart with the newest
  // first.
  for (int i = 0; i < 80; ++i)
    log.append(ActivityEvent(QUuid::createUuid(), kNow - i * 30.0, i % 3 ? "Action" : "Warning",
                             "Selected Google Chrome Helper (Renderer), currently the heaviest "
                             "process on this Mac."));
  // This system's areas, the longest names first in line.
  const QString home = monitor.services().homePath;
  const std::pair<QString, QString> named[] = {
      {QStringLiteral("Other (not measured or unreadable)"), QStringLiteral("/")},
      {QStringLiteral("System Software (/usr)"), QStringLiteral("/usr")},
      {QStringLiteral("Add-on Software (/opt)"), QStringLiteral("/opt")},
      {QStringLiteral("Flatpak Apps"), QStringLiteral("/var/lib/flatpak")},
      {QStringLiteral("Videos"), home + QString::fromUtf8("/Vidéos personnelles et archives")},
      {QStringLiteral("App Data"), home + QStringLiteral("/.local/share")},
      {QStringLiteral("Trash"), home + QStringLiteral("/.local/share/Trash")},
  };
  QList<DiskStorageOffender> areas;
  // Sizes are (9 << 30) × (7 − i): from 63 × 2³⁰ bytes down to 9 × 2³⁰, so the areas arrive
  // largest first.
  for (qsizetype i = 0; i < 7; ++i)
    areas.append(DiskStorageOffender(named[i].first, named[i].second, (9LL << 30) * (7 - i)));
  // Three hosts needing authentication fill the remote alert texts.
  RemoteHealth down;
  down.status = RemoteHealth::Status::authNeeded;
  monitor.assignSnapshot(s);
  monitor.assignHistory(history);
  monitor.assignActivityLog(log);
  monitor.assignDiskStorageOffenders(areas);
  monitor.assignRemoteHealth({down, down, down});
  monitor.assignProtectedAppNames({"Zoom", "Safari", "Mail", "slack"});
  monitor.assignSessionInsights({SessionInsight("Recurring Top App", "Google Chrome", "")});
}

TEST(OverviewLayout, NothingIsCutAndNoTextsOverlapAtBothSizes) {
  WindowHarness harness(kNow);
  SystemMonitor &monitor = *harness.monitor;
  MainWindow &window = *harness.window;
  fill(monitor);

  // window.minimumSize() is read once, when the list is built, before any resize.
  for (const QSize size : {window.minimumSize(), QSize(1440, 900)}) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    window.resize(size);
    // Several passes let layout changes that post further events settle before the grab.
    for (int i = 0; i < 3; ++i)
      QApplication::processEvents();
    // Saved with the size and platform name in the file name, so runs at each size and on each
    // platform keep their own picture.
    const QImage shot = window.grab().toImage();
    shot.save(QDir::current().filePath(QStringLiteral("overview-%1x%2-%3.png")
                                           .arg(size.width())
                                           .arg(size.height())
                                           .arg(QGuiApplication::platformName())));

    OverviewPage *page = window.detailPane()->overviewPage();
    ASSERT_NE(page, nullptr);
    // The disk card is also saved alone, but only when it exists.
    if (QWidget *disk = page->findChild<QWidget *>(QStringLiteral("overview.diskAutopilot")))
      disk->grab().save(QDir::current().filePath(QStringLiteral("disk-autopilot-%1x%2-%3.png")
                                                     .arg(size.width())
                                                     .arg(size.height())
                                                     .arg(QGuiApplication::platformName())));
    // What the scroll area shows: the page must fit its width.
    QWidget *viewport = window.detailPane()->routePage(AppRoute::overview)->viewport();
    // The viewport and the page are both mapped into window coordinates, so their rectangles
    // compare in one frame.
    const QRect shown(viewport->mapTo(&window, QPoint(0, 0)), viewport->size());
    const QRect pageRect(page->mapTo(&window, QPoint(0, 0)), QSize(page->width(), page->height()));
    EXPECT_LE(pageRect.right(), shown.right()) << "the page is wider than its scroll area";

    // Texts under the page are checked for clipping and overlap against the page's rectangle.
    layout_checks::expectNothingCutOrOverlapping(page, &window, pageRect);
    // Each CardFrame must lie wholly inside the page rectangle, so none is pushed past the page's
    // edge.
    for (const CardFrame *card : page->findChildren<CardFrame *>()) {
      const QRect cardRect(card->mapTo(&window, QPoint(0, 0)), card->size());
      EXPECT_TRUE(pageRect.contains(cardRect)) << card->objectName().toStdString();
    }
  }
}

} // namespace

// Every route's scrolled column ends with its page at the minimum window
// size: wrapped texts measured at their narrowest must not leave a blank run
// under the last card.
TEST(PageColumnLayout, EveryRouteEndsWithItsPage) {
  WindowHarness harness(kNow);
  SystemMonitor &monitor = *harness.monitor;
  MainWindow &window = *harness.window;
  fill(monitor);
  // Only the minimum size is checked, where wrapped texts are narrowest and tallest.
  window.resize(window.minimumSize());

  for (const AppRoute route : allAppRoutes) {
    SCOPED_TRACE(rawValue(route).toStdString());
    monitor.assignSelectedRoute(route);
    // Lets the route's page lay out before its column is measured.
    layout_checks::settleLayout();
    QScrollArea *area = window.detailPane()->routePage(route);
    ASSERT_NE(area, nullptr);
    QWidget *column = area->widget();
    // bottom ends as one past the lowest visible direct child, because QRect::bottom() is
    // inclusive, or 0 if no child is visible.
    int bottom = 0;
    for (const QWidget *child : column->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
      if (child->isVisibleTo(column)) bottom = std::max(bottom, child->geometry().bottom() + 1);
    // The column may be as tall as the viewport, or its content plus a 20 px margin plus one; for
    // example, content ending at 900 in a 700-high viewport allows up to 921.
    EXPECT_LE(column->height(), std::max(area->viewport()->height(), bottom + 20 + 1));
    // The column must reach at least the bottom of its lowest visible child.
    EXPECT_GE(column->height(), bottom) << "the column cuts its page";
  }
}
