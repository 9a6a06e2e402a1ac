/*
 * A small widget that pairs a coloured dot with a caption over a percentage. The constructor
 * builds the fixed layout once; setValue formats a new value with timelinePercentText and rewrites
 * only the value label, and valueText reads back what is shown.
 */
#include "ui/overview/live_timeline_stat_cell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/kit/kit_widgets.h"
#include "ui/kit/label_slot.h"
#include "ui/kit/live_text_label.h"
#include "ui/kit/theme.h"
#include "ui/overview/live_timeline_model.h"

TimelineStatCell::TimelineStatCell(const QString &label, const QColor &dotColor, QWidget *parent)
    : QWidget(parent), value_(new LiveTextLabel(this)) {
  auto *caption = new QLabel(this);
  caption->setTextFormat(Qt::PlainText);
  caption->setFont(SystemStyle::font(SystemStyle::TextStyle::Caption2));
  setForeground(caption, SystemStyle::secondary());
  caption->setText(label);

  value_->setObjectName(QStringLiteral("timeline.stat.value"));
  value_->setTextFormat(Qt::PlainText);
  QFont valueFont = SystemStyle::font(SystemStyle::TextStyle::Caption);
  valueFont.setWeight(QFont::DemiBold);
  value_->setFont(valueFont);

  auto *texts = new QVBoxLayout;
  texts->setSpacing(1);
  texts->addWidget(caption);
  texts->addWidget(inLabelSlot(value_));

  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  row->addWidget(new ColorDot(7, dotColor, this), 0, Qt::AlignVCenter);
  row->addLayout(texts);
}

// Formatting first and comparing with the shown text means that samples rounding to the same
// percentage, such as 42.6 and 43.4 both giving "43%", leave the label untouched.
void TimelineStatCell::setValue(double value) {
  const QString text = timelinePercentText(value);
  if (value_->text() != text) value_->setText(text);
}

QString TimelineStatCell::valueText() const {
  return value_->text();
}
