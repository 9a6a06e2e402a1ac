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
#include "ui/main/card_frame.h"
#include "ui/main/detail_pane.h"
#include "ui/main/main_window.h"
#include "ui/main/overview_page.h"

namespace {

// One fixed clock reading shared by the clock double and every sampled date below, so the data
// sits at the window's current time.
constexpr double kNow = 800000000.0;

// Loads the monitor with data that strains the layout: long names, 120 processes, 14 app groups,
// 180 history points, 80 log events, 7 storage areas and three remote health entries all needing
// authentication.
void fill(SystemMonitor &monitor) {
  SystemSnapshot s;
  s.cpuPercent = 87.4;
  s.memory = MemorySnapshot(16, 11.2, 3.1, 2.4, 1.3, 71.2);
  s.disk = DiskSnapshot(494.38, 120.06);
  s.pressureText = QStringLiteral("The system has 3.1 GB of memory available.");
  s.sampledAt = kNow;
  for (int i = 0; i < 120; ++i)
    s.topProcesses.append(ProcessSample(1000 + i, 120.0 / (i + 1), 0.4, 50.0 + i,
                                        QStringLiteral("/usr/lib/app-%1/worker").arg(i), ""));
  for (int i = 0; i < 14; ++i)
    s.appImpacts.append(AppImpact(i == 0 ? QStringLiteral("A Very Long Application Group Name")
                                         : QStringLiteral("App %1").arg(i),
                                  3, 60.0 / (i + 1), 9000.0 - i * 400, 1000 + i, 0));
  QList<HistoryPoint> history;
  // History runs from 716 seconds before kNow up to kNow, four seconds apart, alternating between
  // near-extreme values on every point.
  for (int k = 179; k >= 0; --k)
    history.append(
        HistoryPoint(QUuid::createUuid(), kNow - 4.0 * k, k % 2 ? 100 : 0.5, k % 2 ? 5 : 99.9));
  QList<ActivityEvent> log;
  for (int i = 0; i < 80; ++i)
    log.append(ActivityEvent(QUuid::createUuid(), kNow - i * 30.0, i % 3 ? "Action" : "Warning",
                             "Selected Google Chrome Helper (Renderer), currently the heaviest "
                             "process on this Mac."));
  QList<DiskStorageOffender> areas;
  for (int i = 0; i < 7; ++i)
    areas.append(DiskStorageOffender(
        QStringLiteral("Storage area with a long name %1").arg(i),
        monitor.services().homePath + QStringLiteral("/Library/Application Support/Area%1").arg(i),
        (9LL << 30) * (7 - i)));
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

// True when a is b itself or any widget up b's parent chain.
bool isAncestor(const QWidget *a, const QWidget *b) {
  for (const QWidget *w = b; w; w = w->parentWidget())
    if (w == a) return true;
  return false;
}

// Where a label's text is drawn, in window coordinates.
QRect textRect(const QLabel *label, const QWidget *window) {
  // A word-wrapped label fills its contents width and takes the height heightForWidth gives; any
  // other label gets one line as wide as its text, capped at the contents width and placed by its
  // alignment.
  const QRect contents = label->contentsRect();
  QRect text = label->wordWrap()
                   ? QRect(contents.topLeft(),
                           QSize(contents.width(), label->heightForWidth(contents.width())))
                   : QStyle::alignedRect(
                         label->layoutDirection(), label->alignment(),
                         QSize(std::min(contents.width(),
                                        label->fontMetrics().horizontalAdvance(label->text())),
                               label->fontMetrics().height()),
                         contents);
  // Shifting by the label's origin in the window lets rects of labels on different cards be
  // compared.
  return text.translated(label->mapTo(window, QPoint(0, 0)));
}

TEST(OverviewLayout, NothingIsCutAndNoTextsOverlapAtBothSizes) {
  MonitorDoubles doubles;
  doubles.arguments << QStringLiteral("--ui-testing");
  doubles.clock->set(kNow);
  SystemMonitor monitor(doubles.services());
  MainWindow window(monitor);
  fill(monitor);
  window.show();

  for (const QSize size : {window.minimumSize(), QSize(1440, 900)}) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    window.resize(size);
    // Several passes let events posted by earlier passes, such as layout requests after the
    // resize, run before the window is grabbed and measured.
    for (int i = 0; i < 3; ++i)
      QApplication::processEvents();
    const QImage shot = window.grab().toImage();
    // The file name carries the size and platform name, so each run leaves a separate image per
    // size and platform.
    shot.save(QDir::current().filePath(QStringLiteral("overview-%1x%2-%3.png")
                                           .arg(size.width())
                                           .arg(size.height())
                                           .arg(QGuiApplication::platformName())));

    OverviewPage *page = window.detailPane()->overviewPage();
    ASSERT_NE(page, nullptr);
    // What the scroll area shows: the page must fit its width.
    QWidget *viewport = window.detailPane()->routePage(AppRoute::overview)->viewport();
    // Both rects are in window coordinates; only right edges are compared, so the page may be
    // taller than what the viewport shows.
    const QRect shown(viewport->mapTo(&window, QPoint(0, 0)), viewport->size());
    const QRect pageRect(page->mapTo(&window, QPoint(0, 0)), QSize(page->width(), page->height()));
    EXPECT_LE(pageRect.right(), shown.right()) << "the page is wider than its scroll area";

    QList<const QLabel *> labels;
    for (const QLabel *label : page->findChildren<QLabel *>()) {
      // Hidden and empty labels draw no text, so they are left out of both the cut and the overlap
      // checks.
      if (!label->isVisibleTo(&window) || label->text().isEmpty()) continue;
      labels << label;
      const QString name = label->objectName() + " \"" + label->text() + "\"";
      const QRect contents = label->contentsRect();
      // The one-pixel allowance absorbs rounding between font metrics and the laid-out contents
      // size.
      if (label->wordWrap())
        EXPECT_LE(label->heightForWidth(contents.width()), contents.height() + 1)
            << name.toStdString();
      else
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), contents.width() + 1)
            << name.toStdString();
      EXPECT_TRUE(pageRect.contains(textRect(label, &window))) << name.toStdString();
    }
    for (const QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
      if (!button->isVisibleTo(&window)) continue;
      // A button narrower than its minimum size hint counts as cut.
      EXPECT_GE(button->width(), button->minimumSizeHint().width()) << button->text().toStdString();
      const QRect rect(button->mapTo(&window, QPoint(0, 0)), button->size());
      EXPECT_TRUE(pageRect.contains(rect)) << button->text().toStdString();
    }
    for (const CardFrame *card : page->findChildren<CardFrame *>()) {
      const QRect cardRect(card->mapTo(&window, QPoint(0, 0)), card->size());
      EXPECT_TRUE(pageRect.contains(cardRect)) << card->objectName().toStdString();
    }
    // j starts after i, so each pair of kept labels is compared exactly once.
    for (qsizetype i = 0; i < labels.size(); ++i)
      for (qsizetype j = i + 1; j < labels.size(); ++j) {
        // A label nested inside another label is skipped, since its text lies within its
        // ancestor's area.
        if (isAncestor(labels[i], labels[j]) || isAncestor(labels[j], labels[i])) continue;
        EXPECT_FALSE(textRect(labels[i], &window).intersects(textRect(labels[j], &window)))
            << labels[i]->objectName().toStdString() << " overlaps "
            << labels[j]->objectName().toStdString();
      }
  }
}

} // namespace
