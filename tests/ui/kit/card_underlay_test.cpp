#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <functional>

#include "support/system_palettes.h"
#include "ui/kit/card_frame.h"
#include "ui/kit/card_underlay.h"
#include "ui/kit/exact_gradient.h"
#include "ui/kit/live_text_label.h"
#include "ui/kit/performance_graph.h"
#include "ui/kit/theme.h"
#include "ui/overview/gauge_card.h"

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
  explicit PaintCounter(QWidget *watched) { watched->installEventFilter(this); }
  int count = 0;

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

// A card holding one widget inside a container. A container that may paint
// (a styled background) hides the card from the widget, which then paints
// over whatever the toolkit paints under it: the reference look.
struct CardWindow {
  QWidget window;
  CardFrame *card = new CardFrame(14, CardFrame::Shadow::None);
  QWidget *between = new QWidget;
  QWidget *widget;

  CardWindow(QWidget *shown, bool cardHidden) : widget(shown) {
    between->setAttribute(Qt::WA_StyledBackground, cardHidden);
    (new QVBoxLayout(&window))->addWidget(card);
    (new QVBoxLayout(card))->addWidget(between);
    (new QVBoxLayout(between))->addWidget(widget);
    window.resize(320, 240);
    window.show();
  }
  QImage onScreen() const {
    const QImage image =
        window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = image.devicePixelRatio();
    const QRect at(widget->mapTo(&window, QPoint(0, 0)), widget->size());
    return image.copy(
        QRect((QPointF(at.topLeft()) * ratio).toPoint(), (QSizeF(at.size()) * ratio).toSize()));
  }
};

int largestChannelDifference(const QImage &a, const QImage &b) {
  if (a.size() != b.size()) return 256;
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
    const auto *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x)
      largest = std::max({largest, std::abs(qRed(ra[x]) - qRed(rb[x])),
                          std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                          std::abs(qBlue(ra[x]) - qBlue(rb[x]))});
  }
  return largest;
}

struct Case {
  const char *name;
  std::function<QWidget *()> make;
  std::function<void(QWidget *)> change;
};

QList<StableGraphSeries> lines(double last) {
  return {{"cpu", TarnTheme::accent(), {20, 65, 40, last}, true},
          {"memory", TarnTheme::warning(), {55, 50, 60, 58}, false}};
}

const Case kCases[] = {
    {"label",
     [] {
       auto *label = new LiveTextLabel;
       label->setText("Avg 5% / 8%");
       return label;
     },
     [](QWidget *w) { static_cast<LiveTextLabel *>(w)->setText("Avg 7% / 9%"); }},
    {"graph",
     [] {
       auto *graph = new StableLineGraph;
       graph->setFixedHeight(120);
       graph->setGraph(lines(30), 82, {0.5});
       return graph;
     },
     [](QWidget *w) { static_cast<StableLineGraph *>(w)->setGraph(lines(90), 82, {0.5}); }},
};

// A widget that repaints with every sample paints the card under itself:
// on screen it looks as it does drawn over the card by the toolkit, and a
// change repaints it alone, nothing behind it.
TEST(CardUnderlay, AWidgetOnACardLooksTheSameAndRepaintsAlone) {
  for (const Case &c : kCases) {
    CardWindow fast(c.make(), false);
    CardWindow reference(c.make(), true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fast.window));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&reference.window));
    EXPECT_TRUE(fast.widget->testAttribute(Qt::WA_OpaquePaintEvent)) << c.name;
    EXPECT_FALSE(reference.widget->testAttribute(Qt::WA_OpaquePaintEvent)) << c.name;

    PaintCounter cardPaints(fast.card);
    PaintCounter betweenPaints(fast.between);
    c.change(fast.widget);
    c.change(reference.widget);
    fast.widget->repaint();
    reference.widget->repaint();
    EXPECT_EQ(cardPaints.count, 0) << c.name;
    EXPECT_EQ(betweenPaints.count, 0) << c.name;
    // The same pixels up to the rounding of blending in another order.
    EXPECT_LE(largestChannelDifference(fast.onScreen(), reference.onScreen()), 2) << c.name;

    // A resized card spreads its gradient anew: what a widget of the same
    // size and place keeps drawn over the old body must not show.
    for (CardWindow *shown : {&fast, &reference}) {
      shown->widget->setFixedSize(shown->widget->size());
      shown->between->layout()->setAlignment(shown->widget, Qt::AlignLeft | Qt::AlignTop);
    }
    QCoreApplication::processEvents();
    const QPoint place = fast.widget->mapTo(fast.card, QPoint(0, 0));
    fast.window.resize(900, 700);
    reference.window.resize(900, 700);
    QCoreApplication::processEvents();
    fast.window.repaint();
    reference.window.repaint();
    ASSERT_EQ(fast.widget->mapTo(fast.card, QPoint(0, 0)), place) << c.name;
    EXPECT_LE(largestChannelDifference(fast.onScreen(), reference.onScreen()), 2)
        << c.name << " after a resize";
  }
}

// A card paints its plain inside with rectangle fills and only its rim with
// the rounded shape: painted whole or a part at a time, it shows the pixels
// of the body drawn whole.
TEST(CardFrame, LooksAsDrawnWholeWhereverItRepaints) {
  QWidget window;
  auto *card = new CardFrame(14, CardFrame::Shadow::None, &window);
  card->setGeometry(10, 10, 300, 200);
  window.resize(320, 220);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QImage whole(card->size(), QImage::Format_RGB32);
  whole.fill(window.palette().color(QPalette::Window));
  {
    QPainter painter(&whole);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCardBackground(painter, whole.rect());
    paintCardOutline(painter, QRectF(whole.rect()));
  }
  const auto shown = [&] {
    return window.screen()
        ->grabWindow(window.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32)
        .copy(card->geometry());
  };
  EXPECT_EQ(largestChannelDifference(shown(), whole), 0);

  card->repaint(QRect(40, 40, 120, 30)); // under a label inside
  card->repaint(QRect(0, 150, 80, 50));  // across the rim and a corner
  EXPECT_EQ(largestChannelDifference(shown(), whole), 0);
}

// However the body is split between straight copies and the rounded shape,
// it shows the pixels of the shape filled with the body's picture a band at
// a time, as it was always drawn: in a light and a dark palette, over the
// whole card and over a band across its rim.
TEST(CardFrame, BodyIsTheRoundedShapeFilledWithItsPicture) {
  const QRect card(4, 4, 173, 91);
  const QRect rimBand(0, 30, 60, 20);
  for (const QPalette &colours : {QApplication::palette(), system_palettes::dark()}) {
    const system_palettes::Scoped palette(colours);
    for (const QRect &area : {card, rimBand}) {
      SCOPED_TRACE(testing::Message() << "base " << qPrintable(TarnTheme::textBackground().name())
                                      << ", area " << area.x() << "," << area.y());
      const auto painted = [&](const std::function<void(QPainter &)> &paint) {
        QImage image(card.size() + QSize(8, 8), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(area);
        paint(painter);
        return image;
      };
      const QImage drawn =
          painted([&](QPainter &painter) { paintCardBackground(painter, card, area); });
      const QImage shape = painted([&](QPainter &painter) {
        const QRect shown = area & card;
        for (int top = shown.top(); top <= shown.bottom(); top += 16) {
          const QRect part(shown.left(), top, shown.width(),
                           std::min(16, shown.bottom() + 1 - top));
          QBrush body(ExactGradient::image(card, TarnTheme::textBackground(),
                                           TarnTheme::backgroundGradient(), part));
          body.setTransform(QTransform::fromTranslate(part.x(), part.y()));
          painter.save();
          painter.setClipRect(part, Qt::IntersectClip);
          painter.fillPath(cardShape(card), body);
          painter.restore();
        }
      });
      EXPECT_EQ(largestChannelDifference(drawn, shape), 0);
    }
  }
}

// A widget keeps its drawing over the card only while the key under it
// holds: the key changes with the card's size and look, and no two cards
// share one, so a drawing never outlives the body it was made over.
TEST(CardUnderlay, TheKeyUnderAWidgetChangesWhenTheBodyUnderItDoes) {
  CardWindow first(new QWidget, false);
  CardWindow second(new QWidget, false);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&first.window));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&second.window));
  CardUnderlay underFirst;
  CardUnderlay underSecond;
  underFirst.attach(*first.widget);
  underSecond.attach(*second.widget);
  ASSERT_EQ(underFirst.card(), first.card);
  const CardUnderlay::Key shown = underFirst.key(*first.widget);
  EXPECT_EQ(underFirst.key(*first.widget), shown) << "nothing changed";
  EXPECT_NE(underSecond.key(*second.widget), shown) << "another card of the same size";

  first.card->resize(first.card->size() + QSize(40, 30));
  const CardUnderlay::Key resized = underFirst.key(*first.widget);
  EXPECT_NE(resized.body, shown.body);

  QPalette tinted = first.card->palette();
  tinted.setColor(QPalette::Base, Qt::yellow);
  first.card->setPalette(tinted);
  EXPECT_NE(underFirst.key(*first.widget).body, resized.body);
}

// A gauge's new value (the same status word and tint) repaints its ring
// alone, not the card around it.
TEST(CardUnderlay, ANewGaugeValueRepaintsTheRingAlone) {
  QWidget window;
  auto *gauge = new GaugeCard;
  (new QVBoxLayout(&window))->addWidget(gauge);
  window.resize(320, 180);
  gauge->setGauge("CPU Load", 12, "detail", TarnTheme::good());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QWidget *ring = gauge->findChild<QWidget *>("gauge.ring");
  ASSERT_NE(ring, nullptr);
  EXPECT_TRUE(ring->testAttribute(Qt::WA_OpaquePaintEvent));

  PaintCounter cardPaints(gauge);
  PaintCounter ringPaints(ring);
  gauge->setGauge("CPU Load", 30, "detail", TarnTheme::good());
  QTRY_COMPARE(ringPaints.count, 1);
  EXPECT_EQ(cardPaints.count, 0);
}

// A page out of view keeps no pictures (the drawings made over its cards);
// shown again, it looks exactly as before.
TEST(CardUnderlay, AHiddenPageDropsItsPicturesAndLooksTheSameWhenShownAgain) {
  QStackedWidget window;
  auto *page = new QWidget;
  auto *gauge = new GaugeCard;
  gauge->setGauge("CPU Load", 42, "detail", TarnTheme::good());
  auto *card = new CardFrame(14, CardFrame::Shadow::None);
  auto *graph = new StableLineGraph;
  graph->setFixedHeight(100);
  graph->setGraph(lines(60), 82, {0.5});
  (new QVBoxLayout(card))->addWidget(graph);
  auto *column = new QVBoxLayout(page);
  column->addWidget(gauge);
  column->addWidget(card);
  window.addWidget(page);
  window.addWidget(new QWidget);
  window.resize(360, 360);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const auto shot = [&window] {
    return window.screen()
        ->grabWindow(window.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  };
  const QImage before = shot();

  window.setCurrentIndex(1);
  QCoreApplication::processEvents();
  window.setCurrentIndex(0);
  QCoreApplication::processEvents();
  EXPECT_EQ(largestChannelDifference(shot(), before), 0);
}

} // namespace
