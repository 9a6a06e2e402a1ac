#pragma once

// The Cleanup workflow: where the local cleanup flow stands, its four entry
// actions, the Disk Autopilot card, the live recommendations as rows that
// can select their process, the Selected Offender panel and a closing hint.
// The page only selects, requests and opens; every change asks first.

#include <QUuid>

#include "ui/kit/keyed_rows.h"
#include "ui/workspaces/workspace_page.h"

class DiskAutopilotCard;
class QLabel;
class QVBoxLayout;
class RecommendationRow;
class SelectedOffenderPanel;

class CleanupPage : public WorkspacePage {
  Q_OBJECT
public:
  explicit CleanupPage(SystemMonitor &monitor, QWidget *parent = nullptr);
  void sync() override;

private:
  SystemMonitor &monitor_;
  QLabel *step_;
  DiskAutopilotCard *disk_ = nullptr;
  QWidget *recommendations_;
  std::unique_ptr<KeyedRows<QString, RecommendationRow>> rows_;
  SelectedOffenderPanel *offender_;
};
