#pragma once

// What a card shows under a widget placed on it. A widget that repaints with
// every sample (a graph, a gauge's ring, a running figure) paints the card's
// fill under itself and declares itself opaque: its repaint then paints
// nothing behind it, where it would otherwise fill the window background,
// paint the page background, look for card shadows and paint the card's
// rounded body again.

#include <QImage>
#include <QPointer>
#include <QRect>

#include "ui/kit/card_frame.h"

class QPainter;
class QWidget;

class CardUnderlay {
public:
  // Looks for the card under `widget` and marks the widget opaque exactly
  // when one is found. Call it when the widget is shown and when it resizes.
  void attach(QWidget &widget);
  // The card under the widget, or null: the widget then paints as before,
  // over whatever its parents paint.
  const CardFrame *card() const { return card_; }
  // Paints the card's body under `rect` (widget coordinates) onto `painter`,
  // which paints on the widget or on an image of the widget's size.
  void paint(QPainter &painter, const QWidget &widget, const QRect &rect) const;
  // What the pixels under the widget depend on: the card's body as drawn
  // and the widget's place on it. For widgets that keep drawings made over
  // the body.
  struct Key {
    quint64 body = 0;
    QPoint at;
    bool operator==(const Key &) const = default;
  };
  Key key(const QWidget &widget) const;

  // A new image of the widget's pixels holding what lies under it, to draw a
  // kept drawing of the widget on: the card's body, opaque and without an
  // alpha channel (so copying the drawing onto the window is a plain copy of
  // rows), or transparent when no card is under it.
  QImage startDrawing(const QWidget &widget) const;
  // Whether `drawing`, begun with startDrawing over `madeOver`, still fits
  // the widget: its size, pixel ratio and what lies under it.
  bool drawingFits(const QImage &drawing, const QWidget &widget, const Key &madeOver) const;

private:
  QPointer<const CardFrame> card_;
};
