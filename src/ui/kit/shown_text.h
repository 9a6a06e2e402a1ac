#pragma once

// Outside text (process, file and host names, paths, remote lines, AI
// replies) may be of any length. A label lays out all it is given, each time
// a layout asks for one of its sizes, so a view cuts such text before it
// reaches a label or a tooltip: far longer than any window shows, far shorter
// than what would stall a layout pass.

#include <QString>

namespace ShownText {
// One line of text: more than the widest screen shows on one line.
inline constexpr qsizetype lineLimit = 1000;
// A text that wraps onto as many lines as it needs: pages of it.
inline constexpr qsizetype blockLimit = 10000;
// A tooltip: a few lines of it at the width a tooltip wraps at.
inline constexpr qsizetype toolTipLimit = 1000;
inline constexpr qsizetype toolTipLines = 12;
} // namespace ShownText

// `text` cut to at most `limit` characters and `lines` lines, an ellipsis
// marking the cut. A cut never splits a character of two code units.
QString boundedText(const QString &text, qsizetype limit, qsizetype lines = -1);

// `text` for a label of one line: cut to ShownText::lineLimit, then flattened
// as outside text is (line breaks, tabs, other control and direction-changing
// characters shown as blanks), so a name or a path stays on its line and reads
// the way it is stored.
QString oneLineText(const QString &text);
