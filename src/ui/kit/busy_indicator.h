#pragma once

// An indeterminate progress indicator: a ring of spokes, one bright, turning
// a spoke at a time. A busy indicator can stay up for as long as the machine
// gives it nothing to show (no app group large enough, say), so it is built
// to cost next to nothing: it turns only while shown, a few steps a second,
// each step copies a picture drawn once, and on a card it copies the card's
// kept body under itself so that a step repaints nothing behind it.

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
  const QImage &frame(int step);

  int diameter_;
  int step_ = 0;
  QBasicTimer timer_;
  CardUnderlay underlay_;
  std::array<QImage, spokes> frames_;
};
