#pragma once

// The AI Advisor workflow: the guidance panel (connection state, Analyze,
// Settings and Preview Payload, the insight, the suggested actions as a
// review queue, the safety caption and the payload mode), the Advisor Trust
// and AI Rule Drafts cards, the AI Guardrails card and the current
// recommendations. Approving or running a suggestion only calls the store,
// which selects, scans, copies, exports or asks for a confirmation.

#include <QUuid>

#include "model/ai_records.h"
#include "ui/kit/keyed_rows.h"
#include "ui/kit/kit_widgets.h"
#include "ui/workspaces/workspace_page.h"

class AdvisorTrustCard;
class AIRuleDraftsCard;
class RecommendationRow;

// "AI payload mode: process details redacted · confirmation required" and
// its three other forms.
QString payloadModeLine(bool redactProcessDetails, bool requirePreview);

// One suggestion: approval mark, title and risk, detail, then Approve or the
// run button by its approval.
class SuggestedActionRow : public FilledPanel {
  Q_OBJECT
public:
  SuggestedActionRow(SystemMonitor &monitor, QWidget *parent = nullptr);
  void setSuggestion(const AIActionSuggestion &suggestion, bool approved, bool busy);

private:
  SystemMonitor &monitor_;
  AIActionSuggestion suggestion_;
  QLabel *mark_;
  QLabel *title_;
  QLabel *risk_;
  QLabel *detail_;
  QPushButton *approve_;
  QPushButton *run_;
  int approvedShown_ = -1;
};

class AIAdvisorPage : public WorkspacePage {
  Q_OBJECT
public:
  explicit AIAdvisorPage(SystemMonitor &monitor, QWidget *parent = nullptr);
  void sync() override;

private:
  QWidget *makeGuidancePanel();

  SystemMonitor &monitor_;
  QLabel *connectionSymbol_ = nullptr;
  QLabel *connectionState_ = nullptr;
  QPushButton *analyze_ = nullptr;
  QLabel *insight_ = nullptr;
  QWidget *suggestions_ = nullptr;
  QFrame *suggestionsDivider_ = nullptr;
  std::unique_ptr<KeyedRows<QUuid, SuggestedActionRow>> actionRows_;
  QLabel *payloadMode_ = nullptr;
  AdvisorTrustCard *trust_ = nullptr;
  AIRuleDraftsCard *rules_ = nullptr;
  QWidget *recommendations_ = nullptr;
  std::unique_ptr<KeyedRows<QString, RecommendationRow>> recommendationRows_;
};
