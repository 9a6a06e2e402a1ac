#pragma once

// An indeterminate progress indicator: a ring of spokes, one bright, turning
// a spoke at a time. A busy indicator can stay up for as long as the machine
// gives it nothing to show (no app group large enough, say), so it is built
// to cost next to nothing: it turns only while shown, a few steps a second,
// each step copies a picture drawn once, and on a card that picture already
// holds the card's body under the spokes: the indicator is opaque there, so
// a step repaints nothing behind it, and paints with one plain copy of rows.

#include <QBasicTimer>
#include <QImage>
#include <QWidget>
#include <array>

#include "ui/kit/card_underlay.h"

class BusyIndicator : public QWidget {
  Q_OBJECT
public:
  static constexpr int spokes = 8;
  // Eight steps a second: one turn a second.
  static constexpr int stepMilliseconds = 125;

  explicit BusyIndicator(int diameter, QWidget *parent = nullptr);

  // Which spoke is bright; for tests.
  int step() const { return step_; }
  bool isTurning() const { return timer_.isActive(); }

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  void changeEvent(QEvent *event) override;
  void timerEvent(QTimerEvent *event) override;

private:
  // The spokes alone, on transparent pixels.
  const QImage &frame(int step);
  // The spokes over the card's body, for an indicator on a card.
  const QImage &frameOverCard(int step);

  int diameter_;
  int step_ = 0;
  QBasicTimer timer_;
  CardUnderlay underlay_;
  std::array<QImage, spokes> frames_;
  std::array<QImage, spokes> framesOverCard_;
  CardUnderlay::Key framesOverCardKey_;
};
