#pragma once

// A keyboard focus ring the eye finds in any palette. The style marks the
// focused control with a darker shade of the palette's highlight, which on a
// dark palette's mid-grey buttons all but vanishes; the ring here is the
// theme's tint, moved lighter or darker until it stands 3:1 from the face it
// is drawn on. It shows, as the style's own does, once the keyboard has moved
// the focus in the window.

#include <QColor>
#include <QList>
#include <QPushButton>
#include <functional>

class QPainter;
class QStyle;

// The widget has the focus and the keyboard put it there.
bool showsFocusRing(const QWidget *widget);
// A two-pixel rounded ring just inside `box`.
void paintFocusRing(QPainter &painter, const QRectF &box, const QColor &color);

// The colours of a control's face as the style paints it while the control
// is idle (not pressed, hovered, focused or checked): those down the middle of
// a painting of it over the window colour, inside its rim, so a face shaded
// from top to bottom counts with all its shades. Painted again only when the
// palette, the style, the size or the enabled state changed.
class IdleFace {
public:
  using Paint = std::function<void(QPainter &, const QRect &)>;
  const QList<QColor> &of(const QWidget *widget, const Paint &paint);

private:
  qint64 palette_ = -1;
  const QStyle *style_ = nullptr;
  QSize size_;
  bool enabled_ = true;
  QList<QColor> faces_;
};

// A push button that draws that ring over the style's look while it has the
// keyboard focus.
class FocusRingButton : public QPushButton {
  Q_OBJECT
public:
  explicit FocusRingButton(const QString &title, QWidget *parent = nullptr);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  IdleFace face_;
};
