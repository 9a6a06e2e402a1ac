#pragma once

// One recommendation as an inner panel: the severity symbol, the title cut
// after two lines, the wrapping detail and, when the recommendation names a
// process, "Select Process". Shared by the Cleanup and AI Advisor pages.

#include "model/local_records.h"
#include "ui/kit/kit_widgets.h"

class SystemMonitor;

// What a recommendation is about, its rule and the process it points at:
// the key of its row. The store makes every item anew on each pass with a
// fresh id, so a row keyed by id would be rebuilt every few seconds, losing
// the focus and a press held in it. Advice from no rule goes by its title.
QString recommendationKey(const Recommendation &recommendation);

// The symbol name and tint of a severity.
QString severitySymbol(Recommendation::Severity severity);
QColor severityColor(Recommendation::Severity severity);

class RecommendationRow : public FilledPanel {
  Q_OBJECT
public:
  RecommendationRow(SystemMonitor &monitor, QWidget *parent = nullptr);
  void setRecommendation(const Recommendation &recommendation);

  QPushButton *selectButton() const { return select_; }

private:
  SystemMonitor &monitor_;
  Recommendation recommendation_;
  QLabel *symbol_;
  ElidingLabel *title_;
  QLabel *detail_;
  QPushButton *select_;
};
