#include "ui/overview/gauge_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/kit/accessible_roles.h"
#include "ui/kit/card_underlay.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/label_slot.h"
#include "ui/kit/live_text_label.h"
#include "ui/kit/picture_cache.h"
#include "ui/kit/theme.h"
#include "ui/overview/gauge_ring.h"
#include "ui/overview/gauge_rules.h"

namespace {

template <class Label = WrappingLabel>
QLabel *plainLabel(QWidget *parent, const QString &name, const QFont &font) {
  auto *label = new Label(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  return label;
}

void setTextColor(QLabel *label, const QColor &color) {
  if (label->palette().color(QPalette::WindowText) != color) setForeground(label, color);
}

} // namespace

// The ring, a widget of its own over the card, so that a new value repaints
// the ring alone. On a card it starts each drawing from the card's body and
// is opaque, so nothing behind it paints.
class GaugeRingView : public QWidget {
public:
  explicit GaugeRingView(QWidget *parent) : QWidget(parent) {}

  void setRing(double arcValue, const QColor &tint) {
    if (arcValue == arcValue_ && tint == tint_ && !ring_.isNull()) return;
    arcValue_ = arcValue;
    tint_ = tint;
    ringStale_ = true;
    update();
  }

protected:
  void showEvent(QShowEvent *event) override {
    QWidget::showEvent(event);
    underlay_.attach(*this);
  }
  void resizeEvent(QResizeEvent *event) override {
    QWidget::resizeEvent(event);
    underlay_.attach(*this);
  }
  // Out of view it keeps no pictures; showing it draws them anew.
  void hideEvent(QHideEvent *event) override {
    QWidget::hideEvent(event);
    track_ = QImage();
    ring_ = QImage();
    ringStale_ = true;
  }
  void changeEvent(QEvent *event) override {
    QWidget::changeEvent(event);
    if (changesLook(event)) {
      ringStale_ = true;
      track_ = QImage();
    }
  }
  void paintEvent(QPaintEvent *) override {
    const bool trackStale = !underlay_.drawingFits(track_, *this, trackUnder_);
    if (ringStale_ || trackStale) {
      const QRectF frame(QPointF(0, 0), QSizeF(size()));
      // The track and the "%" stay while the value moves: each new ring
      // starts from a copy of them.
      if (trackStale) {
        track_ = underlay_.startDrawing(*this);
        QPainter canvas(&track_);
        paintGaugeRingTrack(canvas, frame);
        trackUnder_ = underlay_.key(*this);
      }
      copyPixels(track_, ring_);
      QPainter canvas(&ring_);
      paintGaugeRingValue(canvas, frame, arcValue_, tint_);
      ringStale_ = false;
    }
    QPainter painter(this);
    drawImageOnPaintingThread(painter, QPointF(0, 0), ring_);
  }

private:
  CardUnderlay underlay_;
  double arcValue_ = 0;
  QColor tint_;
  // The track and "%", kept until the size, the palette or what lies under
  // them changes, and the ring as last drawn over a copy of them, kept until
  // the value or tint changes.
  QImage track_;
  CardUnderlay::Key trackUnder_;
  QImage ring_;
  bool ringStale_ = true;
};

GaugeCard::GaugeCard(QWidget *parent)
    : CardFrame(16, Shadow::Soft, parent), ringSlot_(new GaugeRingView(this)),
      title_(plainLabel(this, QStringLiteral("gauge.title"),
                        SystemStyle::font(SystemStyle::TextStyle::Headline))),
      status_(plainLabel(this, QStringLiteral("gauge.status"),
                         SystemStyle::font(SystemStyle::TextStyle::Caption))),
      detail_(plainLabel<LiveTextLabel>(this, QStringLiteral("gauge.detail"),
                                        SystemStyle::font(SystemStyle::TextStyle::Callout))),
      tint_(TarnTheme::good()) {
  setMinimumHeight(132);
  ringSlot_->setObjectName(QStringLiteral("gauge.ring"));
  ringSlot_->setFixedSize(qRound(kGaugeRingSide), qRound(kGaugeRingSide));
  ringSlot_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The ring is the gauge: named by its title, with its figure as the value.
  accessible_roles::markValueIndicator(ringSlot_, QString());

  QFont statusFont = status_->font();
  statusFont.setWeight(QFont::DemiBold);
  status_->setFont(statusFont);
  detail_->setWordWrap(true);
  // Three cards share the row at the window's minimum width: a long title
  // wraps rather than widening its card past the page.
  title_->setWordWrap(true);
  setTextColor(detail_, SystemStyle::secondary());

  auto *texts = new QVBoxLayout;
  texts->setSpacing(6);
  texts->addWidget(title_);
  texts->addWidget(status_);
  texts->addWidget(inLabelSlot(detail_));
  texts->addStretch(1);

  auto *row = new QHBoxLayout(this);
  row->setSpacing(14);
  row->addWidget(ringSlot_, 0, Qt::AlignTop);
  row->addLayout(texts, 1);
}

void GaugeCard::setGauge(const QString &title, double value, const QString &detail,
                         const QColor &tint) {
  setLabelText(title_, title);
  setLabelText(status_, gaugeStatusWord(gaugeDrawnValue(value)));
  setLabelText(detail_, detail);
  setTextColor(status_, tint);
  value_ = value;
  tint_ = tint;
  ringSlot_->setProperty("ringText", ringText());
  if (ringSlot_->accessibleName() != title) ringSlot_->setAccessibleName(title);
  accessible_roles::setIndicatorValue(ringSlot_, drawnValue());
  ringSlot_->setRing(gaugeArcValue(value), tint);
}

double GaugeCard::drawnValue() const {
  return gaugeDrawnValue(value_);
}

QString GaugeCard::ringText() const {
  return gaugeRingText(drawnValue());
}
