/*
 * Builds the panel that shows one recommendation, plus the helpers that key it and pick its
 * severity symbol and tint. The row is made once and then refilled through setRecommendation each
 * time new advice arrives, so its widgets, focus and any press held in it outlive the store's
 * pass. The Select Process button reads the stored recommendation when clicked, so it acts on the
 * one set most recently.
 */
#include "ui/workspaces/recommendation_row.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "monitor/system_monitor.h"
#include "ui/kit/symbol_icon.h"

// The key is the rule kind, or the title when the kind is empty, then a newline, then the related
// PID or nothing: kind K about PID 42 gives "K\n42", and with no PID "K\n". Two items of one rule
// about different processes therefore get different keys.
QString recommendationKey(const Recommendation &recommendation) {
  const QString about = recommendation.kind.isEmpty() ? recommendation.title : recommendation.kind;
  const QString target =
      recommendation.relatedPID ? QString::number(*recommendation.relatedPID) : QString();
  return about + u'\n' + target;
}

QString severitySymbol(Recommendation::Severity severity) {
  switch (severity) {
  case Recommendation::Severity::info:
    return QStringLiteral("checkmark.circle.fill");
  case Recommendation::Severity::caution:
    return QStringLiteral("speedometer");
  case Recommendation::Severity::urgent:
    return QStringLiteral("exclamationmark.triangle.fill");
  }
  // Reached only for a value outside the three enumerators, which yields an empty symbol name.
  return {};
}

QColor severityColor(Recommendation::Severity severity) {
  switch (severity) {
  case Recommendation::Severity::info:
    return TarnTheme::good();
  case Recommendation::Severity::caution:
    return TarnTheme::warning();
  case Recommendation::Severity::urgent:
    return TarnTheme::critical();
  }
  // As above: an unknown severity gives an invalid, default QColor.
  return {};
}

RecommendationRow::RecommendationRow(SystemMonitor &monitor, QWidget *parent)
    : FilledPanel(Fill::text, 14, parent), monitor_(monitor), symbol_(new QLabel(this)),
      title_(new ElidingLabel(2, this)),
      detail_(wrappingLabel({}, SystemStyle::TextStyle::Callout, true, this)),
      select_(labelledButton(QStringLiteral("Select Process"), QStringLiteral("scope"), this)) {
  setObjectName(QStringLiteral("recommendation.row"));
  setMinimumHeight(132);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  auto *stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(8);
  stack->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  auto *first = new QHBoxLayout;
  symbol_->setObjectName(QStringLiteral("recommendation.symbol"));
  first->addWidget(symbol_, 0, Qt::AlignVCenter);
  title_->setObjectName(QStringLiteral("recommendation.title"));
  title_->setFont(SystemStyle::font(SystemStyle::TextStyle::Headline));
  first->addWidget(title_, 1);
  stack->addLayout(first);
  detail_->setObjectName(QStringLiteral("recommendation.detail"));
  stack->addWidget(detail_);
  select_->setObjectName(QStringLiteral("recommendation.select"));
  QFont small = select_->font();
  small.setPixelSize(11);
  select_->setFont(small);
  stack->addWidget(select_, 0, Qt::AlignLeft);
  stack->addStretch(1);
  connect(select_, &QPushButton::clicked, this, [this] {
    // The button is hidden when there is no related PID, and this check keeps a stray click from
    // clearing the selection.
    if (recommendation_.relatedPID) monitor_.assignSelectedPID(recommendation_.relatedPID);
  });
}

void RecommendationRow::setRecommendation(const Recommendation &recommendation) {
  // A new label has no pixmap, so the first call always draws the symbol even when the severity
  // equals the default one held in recommendation_.
  if (recommendation_.severity != recommendation.severity || symbol_->pixmap().isNull())
    setLabelSymbol(symbol_, severitySymbol(recommendation.severity), 16,
                   severityColor(recommendation.severity));
  // Stored only after the comparison above, which needs the previous severity.
  recommendation_ = recommendation;
  title_->setFullText(recommendation.title);
  setLabelText(detail_, recommendation.detail);
  select_->setVisible(recommendation.relatedPID.has_value());
}
