#include "ui/overview/gauges_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "model/local_records.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/label_slot.h"
#include "ui/kit/theme.h"
#include "ui/overview/gauge_card.h"
#include "ui/overview/gauge_rules.h"

GaugesSection::GaugesSection(QWidget *parent)
    : QWidget(parent), pressureText_(new WrappingLabel(this)) {
  setObjectName(QStringLiteral("overview.gauges"));
  // As tall as the gauges need at the width given: a cap at the size hint
  // (worked out at the hint's own, wider width) would cut a detail that wraps
  // to more lines in a narrow window. The page keeps extra room below.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

  auto *stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(12);

  auto *row = new QHBoxLayout;
  row->setSpacing(14);
  static const char *const names[] = {"overview.gauges.cpu", "overview.gauges.memory",
                                      "overview.gauges.free"};
  for (std::size_t i = 0; i < cards_.size(); ++i) {
    cards_[i] = new GaugeCard(this);
    cards_[i]->setObjectName(QString::fromLatin1(names[i]));
    row->addWidget(cards_[i], 1, Qt::AlignTop);
  }
  stack->addLayout(row);

  pressureText_->setObjectName(QStringLiteral("overview.gauges.pressureText"));
  pressureText_->setTextFormat(Qt::PlainText);
  // Selectable at all times: a selectable label is laid out as a text
  // document, whose preferred size differs from a plain label's, so turning
  // selection on only under the pointer would move the page.
  pressureText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  pressureText_->setWordWrap(true);
  pressureText_->setFont(SystemStyle::font(SystemStyle::TextStyle::Callout));
  setForeground(pressureText_, SystemStyle::secondary());
  // An empty sentence still keeps its line, so the row does not jump.
  pressureText_->setMinimumHeight(pressureText_->fontMetrics().height());
  stack->addWidget(inLabelSlot(pressureText_));
}

void GaugesSection::setSnapshot(const SystemSnapshot &snapshot) {
  const auto contents = gaugeCards(snapshot);
  for (std::size_t i = 0; i < cards_.size(); ++i)
    cards_[i]->setGauge(contents[i].title, contents[i].value, contents[i].detail, contents[i].tint);
  setLabelText(pressureText_, snapshot.pressureText);
}
