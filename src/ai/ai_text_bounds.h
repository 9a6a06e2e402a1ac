#pragma once

#include <QString>

// The most of one AI text the store keeps: a chat message (question or
// answer, also one loaded from an older settings file) and the parts of an
// analysis reply. A reply can be megabytes; kept whole it froze the window
// that shows it and bloated the settings file that saves it.
inline constexpr qsizetype aiKeptTextLimit = 10000;

// The text, or its first aiKeptTextLimit characters (as the user sees them)
// and a line saying it was shortened.
QString boundedAIText(const QString &text);
