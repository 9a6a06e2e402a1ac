#pragma once

// Explains the process selected for review, or the busiest process of the
// latest sample when nothing usable is selected: a plain sentence, three
// summary cards for its number, app group and risk, and the helper
// processes of the same group. It only reads.

#include "model/local_records.h"
#include "ui/kit/keyed_rows.h"
#include "ui/kit/kit_widgets.h"

class SummaryCard;
class SystemMonitor;

// The process the panel explains, if any.
std::optional<ProcessSample> shownOffender(const SystemSnapshot &snapshot,
                                           std::optional<std::int64_t> selectedPID);
// "<name> is using <cpu>% CPU and <rss> MB memory. " and the protection sentence.
QString processExplanation(const ProcessSample &process);

class SelectedOffenderPanel : public WorkspaceCard {
  Q_OBJECT
public:
  explicit SelectedOffenderPanel(SystemMonitor &monitor, QWidget *parent = nullptr);
  void sync();

private:
  SystemMonitor &monitor_;
  QLabel *explanation_;
  QWidget *block_;
  SummaryCard *pidCard_;
  SummaryCard *groupCard_;
  SummaryCard *riskCard_;
  QWidget *helpers_;
  std::unique_ptr<KeyedRows<std::int64_t, QWidget>> helperRows_;
};
