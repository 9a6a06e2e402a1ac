#pragma once

// A text card: a headline title, one line of pre-formatted value (cut with an
// ellipsis when too wide) and a detail that wraps and grows the card.

#include "ui/kit/card_frame.h"

class QLabel;
class ElidedValueLabel;

class SummaryCard : public CardFrame {
  Q_OBJECT
public:
  SummaryCard(const QString &title, const QString &value, const QString &detail,
              QWidget *parent = nullptr);

  // Updates the texts in place.
  void setContent(const QString &title, const QString &value, const QString &detail);

  QString title() const;
  QString value() const;
  QString detail() const;

private:
  QLabel *title_;
  ElidedValueLabel *value_;
  QLabel *detail_;
};
