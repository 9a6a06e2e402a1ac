#pragma once

// A progress bar on a card that keeps its drawing, made over the card's body,
// and copies it on repaints that change nothing it shows, as every notch of a
// scrolled page repaints it. The style strokes the filled part with many
// short lines in one call, which the raster engine hands to its worker
// threads each time; the drawing is made anew only when the bar's value,
// range, size, state or palette, or the body under it, change. Made over the
// body, the drawing holds the very pixels the style paints on the card.
// Anywhere else it paints as the plain bar does.

#include <QImage>
#include <QProgressBar>

#include "ui/kit/card_underlay.h"

class KeptProgressBar : public QProgressBar {
  Q_OBJECT
public:
  explicit KeptProgressBar(QWidget *parent = nullptr);

  // How many times the style drew the bar (tests).
  int drawCount() const { return drawCount_; }

protected:
  void paintEvent(QPaintEvent *event) override;
  void changeEvent(QEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void hideEvent(QHideEvent *event) override;

private:
  quint64 stateKey() const;
  void drawBar(QPainter &painter);

  CardUnderlay underlay_;
  QImage drawing_;
  CardUnderlay::Key drawnOver_;
  quint64 drawnKey_ = 0;
  int drawCount_ = 0;
};
