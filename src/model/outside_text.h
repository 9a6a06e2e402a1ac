#pragma once

#include <QString>

// Text that came from outside the program (process, file and host names,
// remote output, replies) is shown and written on one line: every control
// character (C0, DEL, C1) and the Unicode line and paragraph separators
// become a blank, so such a text can neither start a new line in a report or
// a dialog nor add a column to a tab-separated row. The text is given back as
// it is, without a copy, when it holds none of them.
QString flattenedText(const QString &text);

// Whether the text holds nothing but blanks (or nothing at all).
bool isBlankText(const QString &text);
