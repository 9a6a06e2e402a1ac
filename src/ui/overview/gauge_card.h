#pragma once

// A ring gauge beside its title, status word and detail. Updated in place by
// setGauge; the ring is a 94-point widget of its own, which repaints alone
// when the value moves.

#include <QColor>

#include "ui/kit/card_frame.h"

class QLabel;
class GaugeRingView;

class GaugeCard : public CardFrame {
  Q_OBJECT
public:
  explicit GaugeCard(QWidget *parent = nullptr);

  void setGauge(const QString &title, double value, const QString &detail, const QColor &tint);

  double value() const { return value_; }
  double drawnValue() const;
  QString ringText() const;
  QColor tint() const { return tint_; }

private:
  GaugeRingView *ringSlot_;
  QLabel *title_;
  QLabel *status_;
  QLabel *detail_;
  double value_ = 0;
  QColor tint_;
};
