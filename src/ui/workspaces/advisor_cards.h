#pragma once

// The two cards of the AI Advisor page between its guidance panel and its
// guardrails: Advisor Trust (the autonomy mode and the trust each action type
// has earned) and AI Rule Drafts (the drafted rules, each switched on or off
// in the store). Neither card acts on the Mac; every change is a store call.

#include <QColor>
#include <QString>
#include <QUuid>
#include <memory>

#include "model/ai_records.h"
#include "ui/kit/keyed_rows.h"
#include "ui/kit/kit_widgets.h"

class QCheckBox;
class QProgressBar;
class SystemMonitor;

// Each word's first letter upper case and the rest lower case: "medium"
// gives "Medium", "my custom type" gives "My Custom Type".
QString capitalizedWords(const QString &text);
// A low risk (isLowRisk) shows in the good colour, anything else in warning.
QColor riskColor(const QString &risk);
// The capitalised risk text in its colour.
void showRisk(QLabel *label, const QString &risk);
// The name a trust row shows for an action type.
QString trustActionTypeName(const QString &actionType);
// "<score>% trust · <a> approved · <r> run · <b> blocked".
QString trustCountsLine(const AITrustRecord &record);
// Good from 75 up (the "Trusted" band), else the warning colour.
QColor trustBandColor(const AITrustRecord &record);

// One action type's trust: name and label, a bar of the clamped score and
// the counts line.
class TrustRecordRow : public FilledPanel {
  Q_OBJECT
public:
  explicit TrustRecordRow(QWidget *parent = nullptr);
  void setRecord(const AITrustRecord &record);

private:
  QLabel *name_;
  QLabel *label_;
  QProgressBar *bar_;
  QLabel *counts_;
  QColor band_;
};

class AdvisorTrustCard : public WorkspaceCard {
  Q_OBJECT
public:
  explicit AdvisorTrustCard(SystemMonitor &monitor, QWidget *parent = nullptr);
  void sync();

  SegmentedPicker *picker() const { return picker_; }

private:
  SystemMonitor &monitor_;
  SegmentedPicker *picker_;
  QLabel *empty_;
  QWidget *list_;
  std::unique_ptr<KeyedRows<QString, TrustRecordRow>> rows_;
  QPushButton *reset_;
};

// One drafted rule: its switch, title, risk, trigger and action.
class RuleDraftRow : public FilledPanel {
  Q_OBJECT
public:
  RuleDraftRow(SystemMonitor &monitor, QWidget *parent = nullptr);
  void setDraft(const AIRuleDraft &draft);

private:
  SystemMonitor &monitor_;
  AIRuleDraft draft_;
  QCheckBox *toggle_;
  QLabel *title_;
  QLabel *risk_;
  QLabel *when_;
  QLabel *then_;
};

class AIRuleDraftsCard : public WorkspaceCard {
  Q_OBJECT
public:
  explicit AIRuleDraftsCard(SystemMonitor &monitor, QWidget *parent = nullptr);
  void sync();

private:
  SystemMonitor &monitor_;
  QPushButton *draft_;
  QWidget *list_;
  std::unique_ptr<KeyedRows<QUuid, RuleDraftRow>> rows_;
};
