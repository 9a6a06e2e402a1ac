#pragma once

#include <QString>
#include <array>
#include <optional>

// How far the AI advisor may act on trusted suggestions without the user.
enum class AIAutonomyMode { apprentice, trusted, autopilot };

// Every mode in picker order.
inline constexpr std::array<AIAutonomyMode, 3> allAIAutonomyModes{
    AIAutonomyMode::apprentice, AIAutonomyMode::trusted, AIAutonomyMode::autopilot};

// The stored text: "apprentice", "trusted" or "autopilot".
QString rawValue(AIAutonomyMode mode);
// Exact, case-sensitive match of a stored text; anything else gives nothing.
std::optional<AIAutonomyMode> aiAutonomyModeFromRawValue(const QString &text);
QString title(AIAutonomyMode mode);
// One-line description for the mode picker.
QString detail(AIAutonomyMode mode);
