#pragma once

// A checkable tool button that marks its chosen state itself. Left to the
// style, a chosen segment or sidebar row is a shade of grey a few steps from
// the others: on a dark palette the two can hardly be told apart. Chosen, it
// is filled with the theme's tint, moved lighter or darker until it stands
// 3:1 from an idle one as the style paints it, with its title (and its
// symbol, named by its "symbolName" property) in white or the theme's ink,
// whichever reads on the fill. With the keyboard focus it shows the kit's
// focus ring: in the title's colour on the fill, in the tint elsewhere.

#include <QIcon>
#include <QToolButton>

#include "ui/kit/focus_ring.h"

class ChoiceButton : public QToolButton {
  Q_OBJECT
public:
  explicit ChoiceButton(QWidget *parent = nullptr);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  const QList<QColor> &idleFace();
  QIcon symbolIn(const QColor &color);

  IdleFace face_;
  QColor symbolColor_;
  QIcon symbol_;
};
