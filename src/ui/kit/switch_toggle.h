#pragma once

// A switch: a capsule track with a round knob, filled with the accent while
// on. It is a checkable button, so clicking or pressing Space flips it and
// emits clicked(bool) with the new state.

#include <QAbstractButton>

class SwitchToggle : public QAbstractButton {
  Q_OBJECT
public:
  explicit SwitchToggle(QWidget *parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent *event) override;
};
