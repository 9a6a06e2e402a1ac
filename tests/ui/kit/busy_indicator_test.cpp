#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/kit/busy_indicator.h"
#include "ui/kit/card_frame.h"

namespace {

struct CardWindow {
  QWidget window;
  CardFrame *card = new CardFrame(14, CardFrame::Shadow::None);
  QWidget *between = new QWidget;
  BusyIndicator *busy = new BusyIndicator(24, between);

  CardWindow() {
    (new QVBoxLayout(&window))->addWidget(card);
    (new QVBoxLayout(card))->addWidget(between);
    (new QVBoxLayout(between))->addWidget(busy, 0, Qt::AlignCenter);
    window.resize(200, 160);
  }
};

QImage area(const QImage &image, const QWidget &widget, const QWidget &window) {
  const qreal ratio = image.devicePixelRatio();
  const QRect inWindow(widget.mapTo(&window, QPoint(0, 0)), widget.size());
  return image.copy(QRect((QPointF(inWindow.topLeft()) * ratio).toPoint(),
                          (QSizeF(inWindow.size()) * ratio).toSize()));
}

// It turns only while it can be seen: a hidden page or window costs nothing.
TEST(BusyIndicator, TurnsOnlyWhileShown) {
  CardWindow w;
  EXPECT_FALSE(w.busy->isTurning());
  w.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
  EXPECT_TRUE(w.busy->isTurning());
  QTRY_VERIFY(w.busy->step() != 0);

  w.between->hide();
  EXPECT_FALSE(w.busy->isTurning());
  const int step = w.busy->step();
  QTest::qWait(3 * BusyIndicator::stepMilliseconds);
  EXPECT_EQ(w.busy->step(), step);

  w.between->show();
  EXPECT_TRUE(w.busy->isTurning());
  w.window.hide();
  EXPECT_FALSE(w.busy->isTurning());
}

// On a card it repaints alone, copying the card under itself: each step on
// screen shows the card and the current frame only, never the last frame
// showing through.
TEST(BusyIndicator, StepsOnACardRepaintNothingBehindAndLeaveNoTrace) {
  CardWindow w;
  w.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
  EXPECT_TRUE(w.busy->testAttribute(Qt::WA_OpaquePaintEvent));
  for (int i = 0; i < 3; ++i) {
    QTest::qWait(BusyIndicator::stepMilliseconds + 20);
    w.busy->repaint();
    const QImage onScreen = w.window.screen()
                                ->grabWindow(w.window.winId())
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage drawn =
        w.window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(area(onScreen, *w.busy, w.window), area(drawn, *w.busy, w.window)) << i;
  }

  // Under a widget that paints its own background it cannot know what is
  // behind it, and lets the toolkit paint that first.
  CardWindow filled;
  filled.between->setAutoFillBackground(true);
  filled.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&filled.window));
  EXPECT_FALSE(filled.busy->testAttribute(Qt::WA_OpaquePaintEvent));
}

} // namespace
