#include "ui/kit/kept_scroll_bar.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include "ui/kit/theme.h"

KeptScrollBar::KeptScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent) {}

// Everything the style reads to draw the bar. The pointer's place and the
// buttons held decide which part is hovered or pressed.
quint64 KeptScrollBar::stateKey() const {
  const bool pointed = underMouse();
  const QPoint pointer = pointed ? mapFromGlobal(QCursor::pos()) : QPoint(-1, -1);
  const int buttons = pointed ? int(QGuiApplication::mouseButtons()) : 0;
  return qHashMulti(0, minimum(), maximum(), pageStep(), singleStep(), value(), sliderPosition(),
                    isSliderDown(), int(orientation()), invertedAppearance(), isEnabled(),
                    isActiveWindow(), hasFocus(), pointed, pointer.x(), pointer.y(), buttons,
                    palette().cacheKey());
}

void KeptScrollBar::paintEvent(QPaintEvent *event) {
  QPainter painter(this);
  // Drawn a band of rows at a time: the style fills the page-tall groove and
  // handle, which the raster engine would otherwise hand to its worker
  // threads on every notch of the wheel, at a cost far above the fill's.
  bool drawn = false;
  picture_.paint(
      painter, *this, event->rect(), stateKey(),
      [&](QPainter &canvas) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        option.subControls = QStyle::SC_All;
        // The part under the pointer is hovered, or pressed while a button is
        // held; a dragged handle stays pressed wherever the pointer goes.
        QStyle::SubControl active = QStyle::SC_None;
        bool pressed = false;
        if (isSliderDown()) {
          active = QStyle::SC_ScrollBarSlider;
          pressed = true;
        } else if (underMouse()) {
          active = style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option,
                                                  mapFromGlobal(QCursor::pos()), this);
          pressed = QGuiApplication::mouseButtons() & Qt::LeftButton;
        }
        option.activeSubControls = active;
        if (pressed && active != QStyle::SC_None) option.state |= QStyle::State_Sunken;
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &canvas, this);
        drawn = true;
      },
      /*opaque=*/false, /*inBands=*/true);
  if (drawn) ++drawCount_;
}

void KeptScrollBar::changeEvent(QEvent *event) {
  QScrollBar::changeEvent(event);
  if (changesLook(event)) picture_.invalidate();
}

// Out of view (its page hidden, or no scrolling needed) it keeps no picture.
void KeptScrollBar::hideEvent(QHideEvent *event) {
  QScrollBar::hideEvent(event);
  picture_.invalidate();
}
