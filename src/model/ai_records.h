#pragma once

// Records of the AI advisor: request failures, the chat, suggested actions,
// per-action trust and proposed rule drafts.

#include "model/record_support.h"

#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>

// The failure of a request to the AI service.
struct AIError {
  QString message;

  AIError() = default;
  explicit AIError(QString message);
};

// One message of the AI chat; stored. The builder gives the id and the date,
// taken from the store's clock.
struct AIChatMessage {
  QUuid id;
  QString role;
  QString text;
  double date = 0;

  AIChatMessage() = default;
  AIChatMessage(QUuid id, QString role, QString text, double date);

  bool operator==(const AIChatMessage &other) const;
  std::size_t hash() const;
};

// One action an AI analysis proposes; every construction makes a new id.
struct AIActionSuggestion {
  QUuid id;
  QString type;
  QString title;
  QString detail;
  QString risk;

  AIActionSuggestion();
  AIActionSuggestion(QString type, QString title, QString detail, QString risk);

  // Defined with the AI advisor (src/ai).
  QString actionLabel() const;
  bool isSupported() const;

  bool operator==(const AIActionSuggestion &other) const;
  std::size_t hash() const;
};

// How the user has treated one action type so far; stored in a map keyed by
// action type. Every field may change.
struct AITrustRecord {
  QString actionType;
  std::int64_t approvedCount = 0;
  std::int64_t runCount = 0;
  std::int64_t blockedCount = 0;
  double lastUpdated = 0;

  AITrustRecord() = default;
  AITrustRecord(QString actionType, std::int64_t approvedCount, std::int64_t runCount,
                std::int64_t blockedCount, double lastUpdated);

  const QString &id() const { return actionType; }

  // 20 + 8 x approved + 14 x run - 20 x blocked, clamped to 0...100.
  std::int64_t trustScore() const;
  // "New", "Learning" or "Trusted", from the same sum before clamping.
  QString trustLabel() const;

  bool operator==(const AITrustRecord &other) const;
  std::size_t hash() const;
};

// One automation rule an analysis proposes; stored. Only enabled may change.
struct AIRuleDraft {
  QUuid id;
  QString title;
  QString trigger;
  QString action;
  QString risk;
  bool enabled = false;

  AIRuleDraft() = default;
  AIRuleDraft(QUuid id, QString title, QString trigger, QString action, QString risk,
              bool enabled = false);
  // Makes a new id.
  AIRuleDraft(QString title, QString trigger, QString action, QString risk, bool enabled = false);

  bool operator==(const AIRuleDraft &other) const;
  std::size_t hash() const;
};

template <> struct std::hash<AIChatMessage> : RecordHasher<AIChatMessage> {};
template <> struct std::hash<AIActionSuggestion> : RecordHasher<AIActionSuggestion> {};
template <> struct std::hash<AITrustRecord> : RecordHasher<AITrustRecord> {};
template <> struct std::hash<AIRuleDraft> : RecordHasher<AIRuleDraft> {};
