#pragma once

// One statistic of the timeline: a 7-point dot in the series colour beside a
// small label over its whole-number percentage.

#include <QWidget>

class QLabel;

class TimelineStatCell : public QWidget {
  Q_OBJECT
public:
  TimelineStatCell(const QString &label, const QColor &dotColor, QWidget *parent = nullptr);

  void setValue(double value);
  QString valueText() const;

private:
  QLabel *value_;
};
