// Top App Memory's busy indicator turns for as long as no app group is large
// enough to show, which on a quiet machine is all day: each step repaints
// its own pixels and nothing else of the window, and it stops while the
// window cannot be seen. Run under a real X server too (see
// tests/CMakeLists.txt).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QPaintEvent>
#include <QTest>

#include "support/screen_checks.h"
#include "support/system_palettes.h"
#include "support/window_harness.h"
#include "ui/kit/busy_indicator.h"
#include "ui/shell/main_window.h"

namespace {

constexpr double kNow = 800000000.0;

// A bare machine: figures, but no app group of 50 MB or more.
SystemSnapshot bareMachine() {
  SystemSnapshot s;
  s.cpuPercent = 3;
  s.memory = MemorySnapshot(16, 2.1, 12, 1, 0.2, 12);
  s.disk = DiskSnapshot(500, 320);
  s.sampledAt = kNow;
  s.appImpacts.append(AppImpact(QStringLiteral("sleep"), 1, 0, 49.9, 4242, 0));
  return s;
}

// Counts, per widget of one window, the paint events and the area they
// asked to paint.
class PaintLog : public QObject {
public:
  explicit PaintLog(QWidget *window) : window_(window) { qApp->installEventFilter(this); }
  ~PaintLog() override { qApp->removeEventFilter(this); }
  struct Entry {
    int paints = 0;
    QRegion area;
  };
  QHash<QWidget *, Entry> entries;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::Paint) return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != window_) return false;
    Entry &entry = entries[widget];
    ++entry.paints;
    entry.area += static_cast<QPaintEvent *>(event)->region();
    return false;
  }

private:
  QWidget *window_;
};

struct BareOverview : WindowHarness {
  BusyIndicator *busy = nullptr;

  BareOverview() : WindowHarness(kNow) {
    // Sampling started and its first pass landed; nothing but the indicator
    // changes from here on.
    monitor->start();
    monitor->stop();
    monitor->waitForBackgroundWork();
    QApplication::processEvents();
    window->resize(1240, 820);
    showRoute(AppRoute::overview, bareMachine());
    busy = find<BusyIndicator>(QStringLiteral("overview.topAppMemory.busy"));
  }
  // Lets `steps` steps of the indicator land.
  void waitSteps(int steps) {
    for (int i = 0; i < steps; ++i) {
      const int from = busy->step();
      QTRY_VERIFY(busy->step() != from);
    }
  }
};

// Holds a widget's timer events back while it lives: the indicator stays on
// one step.
class StepsHeld : public QObject {
public:
  explicit StepsHeld(QWidget *widget) : widget_(widget) { widget_->installEventFilter(this); }
  ~StepsHeld() override { widget_->removeEventFilter(this); }

protected:
  bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::Timer; }

private:
  QWidget *widget_;
};

// The screen around the indicator (from the X server, or the platform's own
// buffer offscreen) just after a step, and once the whole window has been
// painted anew on that same step, the indicator's kept pictures included.
struct StepAndWhole {
  QImage step;
  QImage whole;
};
StepAndWhole grabStepAndWhole(BareOverview &h) {
  const QRect area(h.busy->mapTo(h.window.get(), QPoint(-8, -8)), h.busy->size() + QSize(16, 16));
  h.waitSteps(1);
  StepsHeld held(h.busy);
  const QImage shown = screen_checks::onScreen(h.window.get());
  QEvent restyled(QEvent::StyleChange);
  QApplication::sendEvent(h.busy, &restyled);
  screen_checks::repaintWhole(h.window.get());
  const QImage whole = screen_checks::onScreen(h.window.get());
  const qreal ratio = shown.devicePixelRatio();
  const QRect pixels((QPointF(area.topLeft()) * ratio).toPoint(),
                     (QSizeF(area.size()) * ratio).toSize());
  return {shown.copy(pixels), whole.copy(pixels)};
}

void expectStepsMatchAFullRepaint(BareOverview &h) {
  for (int i = 0; i < 3; ++i) {
    const StepAndWhole pair = grabStepAndWhole(h);
    const screen_checks::Difference d = screen_checks::difference(pair.step, pair.whole);
    EXPECT_EQ(d.pixels, 0) << "step " << i << ": " << d.pixels
                           << " pixels differ from a full repaint, within " << d.where.width()
                           << "x" << d.where.height() << " at " << d.where.x() << ","
                           << d.where.y();
  }
}

// In each palette, switched while the window shows as a desktop switches
// its mode: the steps repaint the indicator's own pixels and nothing else,
// and each step on screen equals the same step painted with the whole window;
// so too once the window, and with it the card and the indicator's place on
// it, has changed size (to and from a 1366x768 screen's). With
// $TARNWICK_SCREENSHOTS set, the window in each palette is left there for a
// person to look at.
TEST(TopAppMemoryBusyLayout, EachStepRepaintsTheIndicatorAloneAndOnlyItsPixels) {
  BareOverview h;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window.get()));
  ASSERT_NE(h.busy, nullptr);
  ASSERT_TRUE(h.busy->isTurning());
  const QSize sizes[] = {kTestWindowSize, QSize(1366, 768)};
  int sized = 0;
  for (const system_palettes::Named &palette : system_palettes::lightAndDark()) {
    SCOPED_TRACE(palette.name);
    system_palettes::Scoped scoped(palette.palette);
    ASSERT_FALSE(h.busy->visibleRegion().isEmpty()) << "the indicator is out of view";
    // Whatever the palette change left to paint lands first.
    h.waitSteps(2);
    for (int i = 0; i < 5; ++i)
      QApplication::processEvents();

    PaintLog log(h.window.get());
    h.waitSteps(6);
    for (auto at = log.entries.cbegin(); at != log.entries.cend(); ++at) {
      if (at.key() == h.busy) continue;
      ADD_FAILURE() << at.key()->metaObject()->className() << " "
                    << at.key()->objectName().toStdString() << " painted " << at->paints
                    << " times, over " << at->area.boundingRect().width() << "x"
                    << at->area.boundingRect().height();
    }
    const PaintLog::Entry busy = log.entries.value(h.busy);
    EXPECT_GE(busy.paints, 6);
    EXPECT_EQ(busy.area, QRegion(h.busy->rect()));
    expectStepsMatchAFullRepaint(h);

    // A whole turn, drawn over the card as it is, then the other size.
    h.waitSteps(BusyIndicator::spokes);
    sized = 1 - sized;
    h.window->resize(sizes[sized]);
    expectStepsMatchAFullRepaint(h);

    const QString folder = qEnvironmentVariable("TARNWICK_SCREENSHOTS");
    if (!folder.isEmpty())
      screen_checks::onScreen(h.window.get())
          .save(QDir(folder).filePath(QStringLiteral("top-app-memory-busy-%1-%2x%3-%4.png")
                                          .arg(QLatin1String(palette.name))
                                          .arg(h.window->width())
                                          .arg(h.window->height())
                                          .arg(QGuiApplication::platformName())));
  }
}

// Hidden with its window, or minimised, it stops; shown again, it turns. On
// the X server too, where minimising is asked of the window system.
TEST(TopAppMemoryBusyLayout, StopsWhileTheWindowIsHiddenOrMinimised) {
  BareOverview h;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window.get()));
  ASSERT_NE(h.busy, nullptr);
  h.waitSteps(1);

  h.window->showMinimized();
  QTRY_VERIFY(h.window->isMinimized());
  QApplication::processEvents();
  EXPECT_FALSE(h.busy->isTurning()) << "turning in a minimised window";
  h.window->showNormal();
  QTRY_VERIFY(!h.window->isMinimized());
  QTRY_VERIFY(h.busy->isTurning());
  h.waitSteps(1);

  h.window->hide();
  EXPECT_FALSE(h.busy->isTurning()) << "turning in a hidden window";
  h.window->show();
  EXPECT_TRUE(h.busy->isTurning());
}

} // namespace
