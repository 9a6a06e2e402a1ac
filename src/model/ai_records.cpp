/*
 * Gives the AI records their constructors, and field-by-field equality and hashing through
 * `record::fieldEquals` and `record::hashFields`. A suggestion, and a rule draft built without an
 * id, take a new id from `newUuid()`. A trust record's score and label come from one weighted sum,
 * saturated to the int64 range.
 */
#include "model/ai_records.h"

#include <limits>
#include <utility>

using record::fieldEquals;
using record::hashFields;

AIError::AIError(QString message) : message(std::move(message)) {}

AIChatMessage::AIChatMessage(QUuid id, QString role, QString text, double date)
    : id(id), role(std::move(role)), text(std::move(text)), date(date) {}

bool AIChatMessage::operator==(const AIChatMessage &other) const {
  return fieldEquals(id, other.id) && fieldEquals(role, other.role) &&
         fieldEquals(text, other.text) && fieldEquals(date, other.date);
}

std::size_t AIChatMessage::hash() const {
  return hashFields(id, role, text, date);
}

// Every construction draws a new id, and equality compares ids, so two suggestions built from the
// same texts are unequal.
AIActionSuggestion::AIActionSuggestion() : id(newUuid()) {}

AIActionSuggestion::AIActionSuggestion(QString type, QString title, QString detail, QString risk)
    : id(newUuid()), type(std::move(type)), title(std::move(title)), detail(std::move(detail)),
      risk(std::move(risk)) {}

bool AIActionSuggestion::operator==(const AIActionSuggestion &other) const {
  return fieldEquals(id, other.id) && fieldEquals(type, other.type) &&
         fieldEquals(title, other.title) && fieldEquals(detail, other.detail) &&
         fieldEquals(risk, other.risk);
}

std::size_t AIActionSuggestion::hash() const {
  return hashFields(id, type, title, detail, risk);
}

AITrustRecord::AITrustRecord(QString actionType, std::int64_t approvedCount, std::int64_t runCount,
                             std::int64_t blockedCount, double lastUpdated)
    : actionType(std::move(actionType)), approvedCount(approvedCount), runCount(runCount),
      blockedCount(blockedCount), lastUpdated(lastUpdated) {}

namespace {

// The weighted sum of the counts, saturated to the int64 range. Counts come
// from stored data and may be anything an int64 holds; each weighted term fits
// in 68 bits, so the exact sum is taken in 128 bits before saturating: huge
// counts that cancel each other still land on the right side of the bands.
std::int64_t trustSum(const AITrustRecord &record) {
  // With 3 approved, 2 run and 1 blocked: 20 + 24 + 28 - 20 = 52. With approved and blocked both
  // at the int64 maximum, the terms cancel only in part and the sum saturates to the int64
  // minimum.
  const __int128 sum = __int128{20} + __int128{8} * record.approvedCount +
                       __int128{14} * record.runCount - __int128{20} * record.blockedCount;
  if (sum > std::numeric_limits<std::int64_t>::max())
    return std::numeric_limits<std::int64_t>::max();
  if (sum < std::numeric_limits<std::int64_t>::min())
    return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(sum);
}

} // namespace

std::int64_t AITrustRecord::trustScore() const {
  const std::int64_t sum = trustSum(*this);
  // 52 stays 52; a sum of 130 gives 100, and any negative sum gives 0.
  if (sum < 0) return 0;
  if (sum > 100) return 100;
  return sum;
}

QString AITrustRecord::trustLabel() const {
  const std::int64_t sum = trustSum(*this);
  // No counts gives 20, "New"; one approval and one run give 42, still "New"; two runs give 48,
  // "Learning"; 52 is also "Learning".
  if (sum >= 75) return QStringLiteral("Trusted");
  if (sum >= 45) return QStringLiteral("Learning");
  return QStringLiteral("New");
}

bool AITrustRecord::operator==(const AITrustRecord &other) const {
  // `lastUpdated` is compared too, so records with equal counts but different times are unequal.
  return fieldEquals(actionType, other.actionType) &&
         fieldEquals(approvedCount, other.approvedCount) && fieldEquals(runCount, other.runCount) &&
         fieldEquals(blockedCount, other.blockedCount) &&
         fieldEquals(lastUpdated, other.lastUpdated);
}

std::size_t AITrustRecord::hash() const {
  return hashFields(actionType, approvedCount, runCount, blockedCount, lastUpdated);
}

AIRuleDraft::AIRuleDraft(QUuid id, QString title, QString trigger, QString action, QString risk,
                         bool enabled)
    : id(id), title(std::move(title)), trigger(std::move(trigger)), action(std::move(action)),
      risk(std::move(risk)), enabled(enabled) {}

AIRuleDraft::AIRuleDraft(QString title, QString trigger, QString action, QString risk, bool enabled)
    : AIRuleDraft(newUuid(), std::move(title), std::move(trigger), std::move(action),
                  std::move(risk), enabled) {}

bool AIRuleDraft::operator==(const AIRuleDraft &other) const {
  return fieldEquals(id, other.id) && fieldEquals(title, other.title) &&
         fieldEquals(trigger, other.trigger) && fieldEquals(action, other.action) &&
         fieldEquals(risk, other.risk) && fieldEquals(enabled, other.enabled);
}

std::size_t AIRuleDraft::hash() const {
  return hashFields(id, title, trigger, action, risk, enabled);
}
