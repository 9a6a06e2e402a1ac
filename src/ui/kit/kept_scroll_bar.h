#pragma once

// A scroll bar that keeps its drawing as a picture and copies it on repaints
// that change nothing it shows. The style fills a page-tall scroll bar with
// gradients, which the raster engine hands to worker threads on every repaint
// of the window; the picture is drawn anew only when the bar's range, value,
// size, state, palette or the pointer over it change.

#include <QScrollBar>

#include "ui/kit/picture_cache.h"

class KeptScrollBar : public QScrollBar {
  Q_OBJECT
public:
  explicit KeptScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

  // How many times the picture was drawn (tests).
  int drawCount() const { return drawCount_; }

protected:
  void paintEvent(QPaintEvent *event) override;
  void changeEvent(QEvent *event) override;
  void hideEvent(QHideEvent *event) override;

private:
  quint64 stateKey() const;

  PictureCache picture_;
  int drawCount_ = 0;
};
