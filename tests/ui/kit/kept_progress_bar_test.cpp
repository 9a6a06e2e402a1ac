#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QProgressBar>
#include <QTest>
#include <functional>

#include "support/system_palettes.h"
#include "ui/kit/card_frame.h"
#include "ui/kit/kept_progress_bar.h"

namespace {

// A bar on a card of its own, in a window of its own.
struct BarOnCard {
  QWidget window;
  CardFrame *card = new CardFrame(14, CardFrame::Shadow::None, &window);
  QProgressBar *bar;

  explicit BarOnCard(QProgressBar *shown) : bar(shown) {
    bar->setParent(card);
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    bar->setGeometry(20, 20, 240, 8);
    card->setGeometry(0, 0, 280, 60);
    window.resize(280, 60);
    window.show();
  }
  QImage shot() { return window.grab().toImage(); }
};

void forBoth(BarOnCard &a, BarOnCard &b, const std::function<void(QProgressBar &)> &change) {
  change(*a.bar);
  change(*b.bar);
  QApplication::processEvents();
}

// On a card the kept drawing shows the very pixels the plain bar paints
// there, is made again whenever anything it shows changes (value, range,
// tint, state, size, place, the desktop's palette) and is only copied when
// nothing did.
TEST(KeptProgressBar, OnACardLooksLikeThePlainBarAndRedrawsOnlyOnChange) {
  auto *kept = new KeptProgressBar;
  BarOnCard keptCard(kept);
  BarOnCard plainCard(new QProgressBar);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&keptCard.window));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&plainCard.window));
  for (int value : {0, 37, 100}) {
    SCOPED_TRACE(value);
    forBoth(keptCard, plainCard, [value](QProgressBar &bar) { bar.setValue(value); });
    EXPECT_EQ(keptCard.shot(), plainCard.shot());
  }
  const int draws = kept->drawCount();
  keptCard.shot();
  kept->repaint();
  EXPECT_EQ(kept->drawCount(), draws) << "nothing changed";

  const std::function<void(QProgressBar &)> changes[] = {
      [](QProgressBar &bar) { bar.setRange(0, 400); },
      [](QProgressBar &bar) {
        QPalette tinted = bar.palette();
        tinted.setColor(QPalette::Highlight, Qt::red);
        bar.setPalette(tinted);
      },
      [](QProgressBar &bar) { bar.setEnabled(false); },
      [](QProgressBar &bar) { bar.resize(120, 6); },
      [](QProgressBar &bar) { bar.move(31, 17); },
  };
  int expected = draws;
  for (const auto &change : changes) {
    forBoth(keptCard, plainCard, change);
    EXPECT_EQ(keptCard.shot(), plainCard.shot());
    EXPECT_EQ(kept->drawCount(), ++expected);
  }

  const system_palettes::Scoped dark(system_palettes::dark());
  QApplication::processEvents();
  EXPECT_EQ(keptCard.shot(), plainCard.shot());
  EXPECT_GT(kept->drawCount(), expected);
}

// Off a card it paints as the plain bar does, over whatever lies under it.
TEST(KeptProgressBar, OffACardPaintsAsThePlainBar) {
  KeptProgressBar kept;
  QProgressBar plain;
  for (QProgressBar *bar : {static_cast<QProgressBar *>(&kept), &plain}) {
    bar->setRange(0, 100);
    bar->setValue(58);
    bar->setTextVisible(false);
    bar->resize(240, 8);
  }
  EXPECT_EQ(kept.grab().toImage(), plain.grab().toImage());
}

} // namespace
