#pragma once

// The Recommended workflow: three status tiles, the one recommended next
// step for the current sample with its buttons, the storage analyzer card,
// the AI insight with the live recommendations, and the Disk Autopilot card.

#include <QUuid>

#include "model/local_records.h"
#include "ui/kit/keyed_rows.h"
#include "ui/workspaces/workspace_page.h"

class DiskAutopilotCard;
class QLabel;
class QPushButton;
class StorageAnalyzerContent;
class SummaryCard;
class WorkspaceCard;

enum class NextStepCase { disk, memory, stable };

// Disk first (free space strictly below the minimum), then memory (pressure
// at or above the threshold), else stable. CPU load plays no part.
NextStepCase nextStepCase(const SystemSnapshot &snapshot, double warningThreshold,
                          double diskMinimumFreeGB);
QString nextStepText(NextStepCase step);
// A percentage rounded half away from zero, with "%": 82.5 gives "83%".
QString wholePercent(double value);

struct StatusTile {
  QString title;
  QString value;
  QString detail;
};
// CPU, Memory and Disk Free, in that order.
std::array<StatusTile, 3> optimizationStatusTiles(const SystemSnapshot &snapshot,
                                                  double warningThreshold,
                                                  double diskMinimumFreeGB);

class SuggestionsPage : public WorkspacePage {
  Q_OBJECT
public:
  explicit SuggestionsPage(SystemMonitor &monitor, QWidget *parent = nullptr);
  void sync() override;

private:
  SystemMonitor &monitor_;
  std::array<SummaryCard *, 3> tiles_{};
  DiskAutopilotCard *disk_ = nullptr;
  WorkspaceCard *nextStep_;
  QPushButton *analyzeStorage_;
  QPushButton *reviewTop_;
  QPushButton *analyzeAI_;
  WorkspaceCard *storage_;
  StorageAnalyzerContent *storageContent_;
  QLabel *insight_;
  std::unique_ptr<KeyedRows<QString, QWidget>> advice_;
};
