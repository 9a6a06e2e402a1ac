#pragma once

// A ring gauge beside its title, status word and detail. Updated in place by
// setGauge; the ring is painted by the card into a reserved 94-point slot.

#include <QColor>
#include <QImage>

#include "ui/main/card_frame.h"

class QLabel;

class GaugeCard : public CardFrame {
  Q_OBJECT
public:
  explicit GaugeCard(QWidget *parent = nullptr);

  void setGauge(const QString &title, double value, const QString &detail, const QColor &tint);

  double value() const { return value_; }
  double drawnValue() const;
  QString ringText() const;
  QColor tint() const { return tint_; }

protected:
  void paintEvent(QPaintEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  QWidget *ringSlot_;
  QLabel *title_;
  QLabel *status_;
  QLabel *detail_;
  double value_ = 0;
  QColor tint_;
  // The track and "%", kept until the size or palette changes, and the ring
  // as last drawn over a copy of them, kept until the value or tint changes.
  QImage track_;
  QImage ring_;
  bool ringStale_ = true;
};
