/*
 * Makes the summary card: a headline title, a large one-line value and a wrapped secondary detail,
 * stacked top down. The value is an eliding label that keeps its full text and shows what fits its
 * current width. The constructor sets all three through setContent, the same path later updates
 * take.
 */
#include "ui/kit/card_summary.h"

#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "ui/kit/kit_widgets.h"
#include "ui/kit/label_slot.h"
#include "ui/kit/live_text_label.h"
#include "ui/kit/plain_tool_tip.h"
#include "ui/kit/shown_text.h"
#include "ui/kit/theme.h"

// A one-line label that keeps its whole text and shows as much of it as fits.
class ElidedValueLabel : public QLabel {
public:
  explicit ElidedValueLabel(QWidget *parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }

  // The text is bounded before the comparison, so two texts that differ only past the limit count
  // as the same and change nothing. The tooltip still gets the whole unbounded text.
  void setFullText(const QString &text) {
    const QString bounded = boundedText(text, ShownText::lineLimit);
    if (fullText_ == bounded) return;
    fullText_ = bounded;
    setProperty("fullText", bounded);
    setPlainToolTip(this, text);
    refresh();
  }
  const QString &fullText() const { return fullText_; }

  // Zero wide, so the layout can narrow the value freely. It is always one line tall.
  QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }
  // The preferred width is the full text's width, which is the width at which nothing is elided.
  QSize sizeHint() const override {
    return {fontMetrics().horizontalAdvance(fullText_), fontMetrics().height()};
  }

protected:
  void resizeEvent(QResizeEvent *event) override {
    QLabel::resizeEvent(event);
    refresh();
  }

private:
  void refresh() {
    // The text is re-elided to the current width. It runs on each resize and each new text, so the
    // shown text always matches the label's width.
    setText(fontMetrics().elidedText(oneLineText(fullText_), Qt::ElideRight, width()));
  }

  QString fullText_;
};

SummaryCard::SummaryCard(const QString &title, const QString &value, const QString &detail,
                         QWidget *parent)
    : CardFrame(14, Shadow::None, parent), title_(new QLabel(this)),
      value_(new ElidedValueLabel(this)), detail_(new LiveTextLabel(this)) {
  setMinimumHeight(112);
  auto *stack = new QVBoxLayout(this);
  stack->setSpacing(8);

  title_->setObjectName(QStringLiteral("summary.title"));
  title_->setTextFormat(Qt::PlainText);
  title_->setFont(SystemStyle::font(SystemStyle::TextStyle::Headline));

  value_->setObjectName(QStringLiteral("summary.value"));
  value_->setFont(SystemStyle::sizedFont(22, QFont::DemiBold));

  detail_->setObjectName(QStringLiteral("summary.detail"));
  detail_->setTextFormat(Qt::PlainText);
  detail_->setWordWrap(true);
  detail_->setFont(SystemStyle::font(SystemStyle::TextStyle::Callout));
  setForeground(detail_, SystemStyle::secondary());

  stack->addWidget(title_);
  // The value changes with the samples; only its height matters to the card.
  stack->addWidget(inLabelSlot(value_));
  stack->addWidget(inLabelSlot(detail_));
  stack->addStretch(1);
  // Filled only after the layout exists, through the same setters later updates use.
  setContent(title, value, detail);
}

void SummaryCard::setContent(const QString &title, const QString &value, const QString &detail) {
  setLabelText(title_, title);
  value_->setFullText(value);
  setLabelText(detail_, detail);
}

QString SummaryCard::title() const {
  return title_->text();
}
QString SummaryCard::value() const {
  // Returns the kept full text, not the possibly elided text on screen.
  return value_->fullText();
}
QString SummaryCard::detail() const {
  return detail_->text();
}
