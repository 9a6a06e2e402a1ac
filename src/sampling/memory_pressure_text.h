#pragma once

#include <QString>

inline const QString kMemoryPressureUnavailable = QStringLiteral("Memory pressure unavailable");

// The pressure sentence trimmed at both ends (it may span several lines), or
// "Memory pressure unavailable" when nothing is left.
QString memoryPressureSentence(const QString &output);
