/*
 * A card with a ring gauge beside three labels. setGauge updates the labels and marks the ring
 * stale only when the arc value or the tint changed. paintEvent paints the ring itself into
 * ringSlot_'s geometry and caches two images: track_, kept until the size, pixel ratio or look
 * changes, and ring_, a copy of the track with the value arc drawn over it. ringSlot_ only
 * reserves the space and carries the ring's text for accessibility.
 */
#include "ui/main/gauge_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/kit/kit_widgets.h"
#include "ui/main/gauge_ring.h"
#include "ui/main/gauge_rules.h"
#include "ui/main/label_slot.h"
#include "ui/main/live_text_label.h"
#include "ui/main/picture_cache.h"
#include "ui/main/theme.h"

namespace {

// The label type defaults to WrappingLabel; the detail line asks for LiveTextLabel instead.
template <class Label = WrappingLabel>
QLabel *plainLabel(QWidget *parent, const QString &name, const QFont &font) {
  auto *label = new Label(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  return label;
}

void setTextColor(QLabel *label, const QColor &color) {
  QPalette palette = label->palette();
  // Skips setPalette when the colour is already in place.
  if (palette.color(QPalette::WindowText) == color) return;
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
}

} // namespace

GaugeCard::GaugeCard(QWidget *parent)
    : CardFrame(16, Shadow::Soft, parent), ringSlot_(new QWidget(this)),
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
  // Mouse events pass through to the card, since the slot only reserves space.
  ringSlot_->setAttribute(Qt::WA_TransparentForMouseEvents);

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
  // Compared before value_ is overwritten: two values with the same arc value and the same tint
  // leave the cached ring as it is.
  const bool ringChanged = gaugeArcValue(value_) != gaugeArcValue(value) || tint_ != tint;
  value_ = value;
  tint_ = tint;
  // The ring is painted by the card and not by the slot, so the slot carries the shown number as a
  // property and, with "%", as its accessible name.
  ringSlot_->setProperty("ringText", ringText());
  ringSlot_->setAccessibleName(ringText() + QStringLiteral("%"));
  if (ringChanged) {
    ringStale_ = true;
    // Only the slot's rectangle is repainted.
    update(ringSlot_->geometry());
  }
}

double GaugeCard::drawnValue() const {
  return gaugeDrawnValue(value_);
}

QString GaugeCard::ringText() const {
  return gaugeRingText(drawnValue());
}

void GaugeCard::changeEvent(QEvent *event) {
  CardFrame::changeEvent(event);
  if (changesLook(event)) {
    ringStale_ = true;
    // Clearing track_ makes the next paint rebuild it, since its size no longer matches.
    track_ = QImage();
  }
}

void GaugeCard::paintEvent(QPaintEvent *event) {
  CardFrame::paintEvent(event);
  const QRect slot = ringSlot_->geometry();
  // Repaints that miss the slot leave the ring alone.
  if (!event->rect().intersects(slot)) return;
  const qreal ratio = devicePixelRatioF();
  // The images are sized in device pixels: a 94 by 94 slot at ratio 1.5 gives 141 by 141.
  const QSize pixels = (QSizeF(slot.size()) * ratio).toSize();
  if (ringStale_ || ring_.size() != pixels || ring_.devicePixelRatio() != ratio) {
    const QRectF frame(QPointF(0, 0), QSizeF(slot.size()));
    // The track and the "%" stay while the value moves: each new ring starts
    // from a copy of them.
    if (track_.size() != pixels || track_.devicePixelRatio() != ratio) {
      track_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
      track_.setDevicePixelRatio(ratio);
      track_.fill(Qt::transparent);
      QPainter canvas(&track_);
      paintGaugeRingTrack(canvas, frame);
    }
    // copy() gives a separate image, so drawing the arc leaves track_ untouched for the next
    // value.
    ring_ = track_.copy();
    QPainter canvas(&ring_);
    paintGaugeRingValue(canvas, frame, gaugeArcValue(value_), tint_);
    ringStale_ = false;
  }
  QPainter painter(this);
  drawImageOnPaintingThread(painter, QPointF(slot.topLeft()), ring_);
}
