/*
 * Draws a keyboard focus ring over a push button, in a colour picked against the button's own
 * face. FocusRingButton first lets the style paint, then asks IdleFace for the face colours.
 * IdleFace gets them by painting the callback's bevel into an offscreen image and sampling its
 * middle column, and caches the result per palette key, style, size and enabled state.
 * contrast::standingApart then picks the ring's shade of the theme tint.
 */
#include "ui/kit/focus_ring.h"

#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

#include "ui/kit/contrast.h"
#include "ui/kit/theme.h"

bool showsFocusRing(const QWidget *widget) {
  return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void paintFocusRing(QPainter &painter, const QRectF &box, const QColor &color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(color, 2));
  // The 2-pixel pen straddles the path, so with a 3-pixel inset the ring covers 2 to 4 pixels in
  // from the box's edge.
  painter.drawRoundedRect(box.adjusted(3, 3, -3, -3), 3, 3);
  painter.restore();
}

const QList<QColor> &IdleFace::of(const QWidget *widget, const Paint &paint) {
  const qint64 palette = widget->palette().cacheKey();
  if (palette == palette_ && widget->style() == style_ && widget->size() == size_ &&
      widget->isEnabled() == enabled_ && !faces_.isEmpty())
    return faces_;
  palette_ = palette;
  style_ = widget->style();
  size_ = widget->size();
  enabled_ = widget->isEnabled();
  // Wide enough for the style's rounded ends to leave the middle alone.
  const QSize size(std::clamp(widget->width(), 24, 64), std::max(widget->height(), 16));
  QImage picture(size, QImage::Format_ARGB32_Premultiplied);
  picture.fill(widget->palette().color(QPalette::Window));
  {
    QPainter painter(&picture);
    paint(painter, picture.rect());
  }
  faces_.clear();
  constexpr int kRim = 2;
  // For a height of 30, rows 2 through 27 at x = 32 are sampled; repeated colours are dropped, so
  // the list keeps the order it met them, top to bottom.
  for (int y = kRim; y < size.height() - kRim; ++y) {
    const QColor face = picture.pixelColor(size.width() / 2, y);
    if (!faces_.contains(face)) faces_.append(face);
  }
  return faces_;
}

FocusRingButton::FocusRingButton(const QString &title, QWidget *parent)
    : QPushButton(title, parent) {}

void FocusRingButton::paintEvent(QPaintEvent *event) {
  QPushButton::paintEvent(event);
  if (!showsFocusRing(this)) return;
  const QList<QColor> &face = face_.of(this, [this](QPainter &painter, const QRect &box) {
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = box;
    // The idle look is painted whatever the button's state is now, so hovering or pressing never
    // changes the colours the ring is measured against.
    option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Sunken |
                      QStyle::State_On);
    // Text and icon are removed so their glyphs' colours never count as the face.
    option.text.clear();
    option.icon = QIcon();
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
  });
  QPainter painter(this);
  paintFocusRing(painter, QRectF(rect()),
                 contrast::standingApart(TarnTheme::tint(), face, contrast::kMark));
}
