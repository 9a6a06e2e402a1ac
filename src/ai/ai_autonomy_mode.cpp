/*
 * Maps each autonomy mode to its stored text, display title and description.
 * aiAutonomyModeFromRawValue inverts rawValue by trying each mode in allAIAutonomyModes.
 */
#include "ai/ai_autonomy_mode.h"

QString rawValue(AIAutonomyMode mode) {
  switch (mode) {
  case AIAutonomyMode::apprentice:
    return QStringLiteral("apprentice");
  case AIAutonomyMode::trusted:
    return QStringLiteral("trusted");
  case AIAutonomyMode::autopilot:
    return QStringLiteral("autopilot");
  }
  // Reached only for a value outside the three named cases, and then it gives an empty string.
  return {};
}

std::optional<AIAutonomyMode> aiAutonomyModeFromRawValue(const QString &text) {
  // Comparison is exact and case-sensitive, so "Autopilot" or " trusted" gives nullopt.
  for (AIAutonomyMode mode : allAIAutonomyModes)
    if (rawValue(mode) == text) return mode;
  return std::nullopt;
}

QString title(AIAutonomyMode mode) {
  switch (mode) {
  case AIAutonomyMode::apprentice:
    return QStringLiteral("Apprentice");
  case AIAutonomyMode::trusted:
    return QStringLiteral("Trusted");
  case AIAutonomyMode::autopilot:
    return QStringLiteral("Autopilot");
  }
  return {};
}

QString detail(AIAutonomyMode mode) {
  switch (mode) {
  case AIAutonomyMode::apprentice:
    return QStringLiteral("AI suggests actions. You approve and run them.");
  case AIAutonomyMode::trusted:
    return QStringLiteral("AI may auto-approve trusted low-risk actions, but you still run them.");
  case AIAutonomyMode::autopilot:
    return QStringLiteral("AI may run trusted low-risk reversible actions automatically.");
  }
  return {};
}
