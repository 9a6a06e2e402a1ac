/*
 * Paints a fixed-size checkable button as a capsule track with a round knob whose side and fill
 * follow the checked state, plus a focus ring while focused.
 */
#include "ui/kit/switch_toggle.h"

#include <QPainter>

#include "ui/kit/theme.h"

namespace {
constexpr int kTrackWidth = 38;
constexpr int kTrackHeight = 22;
constexpr int kKnobInset = 2;
} // namespace

SwitchToggle::SwitchToggle(QWidget *parent) : QAbstractButton(parent) {
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SwitchToggle::sizeHint() const {
  return {kTrackWidth, kTrackHeight};
}

void SwitchToggle::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset keeps the antialiased edge inside the 38 by 22 widget.
  const QRectF track(0.5, 0.5, kTrackWidth - 1, kTrackHeight - 1);
  QColor fill = isChecked() ? TarnTheme::accent() : SystemStyle::quaternary();
  // A disabled switch keeps its colour at half its opacity.
  if (!isEnabled()) fill.setAlphaF(fill.alphaF() * 0.5);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);

  const qreal knob = kTrackHeight - 2 * kKnobInset;
  // The knob is 22 - 4 = 18 across, so it sits at x 2 when off and at 38 - 2 - 18 = 18 when on.
  const qreal x = isChecked() ? kTrackWidth - kKnobInset - knob : kKnobInset;
  painter.setBrush(Qt::white);
  painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
  painter.drawEllipse(QRectF(x, kKnobInset, knob, knob));

  if (hasFocus()) {
    painter.setPen(QPen(TarnTheme::accentSoft(), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  }
}
