#pragma once

// Text that comes from outside the program (host names, remote command
// output, process and file names, fields of a stored file) is made safe to
// keep and show before it is kept: one line, and a bounded length.
//
// Flattening turns every control character (line breaks and tabs included),
// the Unicode line and paragraph separators and the direction-changing
// formatting characters into a space, and a lone surrogate into U+FFFD. So a
// value can neither start a new line of a dialog, a report row or a log entry
// nor make the text around it read backwards. Everything else is kept as it
// was; nothing is trimmed.

#include <QString>
#include <QStringView>

// Long enough for any real host name (a DNS name has at most 253
// characters), identifier, address or version text, short enough that a
// peer's record stays a few kilobytes whatever it sends.
inline constexpr qsizetype kOutsideLineMaxBytes = 256;
// For the texts real clients make long: a program's path (PATH_MAX is 4096
// bytes here, 1024 on a Mac) and a client's message, which may quote a whole
// failed command line. Bounds against hostile input, well above what real
// clients say.
inline constexpr qsizetype kOutsideLongLineMaxBytes = 4096;

// Where a text that is too long loses its characters; the cut is marked by
// an ellipsis. A path cut in the middle keeps its first folders and its last
// component, the part that names the program.
enum class OutsideTextCut { atEnd, inMiddle };

QString flattenedOutsideText(QStringView text);

// Flattened, then cut to at most `maxUtf8Bytes` bytes of UTF-8, ellipsis
// included, at whole characters. `maxUtf8Bytes` below 4 is taken as 4.
QString boundedOutsideText(QStringView text, qsizetype maxUtf8Bytes = kOutsideLineMaxBytes,
                           OutsideTextCut cut = OutsideTextCut::atEnd);
