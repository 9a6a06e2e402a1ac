/*
 * Flattens text from outside the program one code point at a time and cuts it to a UTF-8 byte
 * budget. readForward and readBackward decode UTF-16: they turn a lone surrogate into U+FFFD and
 * pass every other character through becomesSpace. headWithin and tailWithin count the UTF-8 bytes
 * of the shown characters, not of the source. boundedOutsideText joins their pieces around an
 * ellipsis.
 */
#include "model/outside_text.h"

#include <QList>
#include <algorithm>

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char16_t kEllipsis = u'\u2026';
// U+2026 takes three bytes in UTF-8.
constexpr qsizetype kEllipsisBytes = 3;

bool becomesSpace(char32_t c) {
  // The C0 controls, DEL and the C1 range.
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  if (c == 0x2028 || c == 0x2029) return true;
  // Arabic letter mark, left-to-right and right-to-left marks, the embeddings
  // and overrides, and the isolates.
  if (c == 0x061C || c == 0x200E || c == 0x200F) return true;
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

qsizetype utf8Bytes(char32_t c) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c < 0x10000) return 3;
  return 4;
}

struct CodePoint {
  char32_t shown;  // after flattening
  qsizetype units; // UTF-16 units it took in the source
};

// Every character becomesSpace matches lies in the BMP, so a surrogate pair never turns into a
// space. Each code point therefore keeps its UTF-16 length, and flattened text is as long as its
// source.
CodePoint shownAs(char32_t c, qsizetype units) {
  return {becomesSpace(c) ? char32_t(u' ') : c, units};
}

// The code point that starts at `at`.
CodePoint readForward(QStringView text, qsizetype at) {
  const QChar c = text[at];
  if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
    return {QChar::surrogateToUcs4(c, text[at + 1]), 2};
  // A lone surrogate skips becomesSpace and is shown and counted as U+FFFD, 3 bytes.
  if (c.isSurrogate()) return {kReplacement, 1};
  return shownAs(c.unicode(), 1);
}

// The code point that ends just before `end`.
CodePoint readBackward(QStringView text, qsizetype end) {
  const QChar c = text[end - 1];
  if (c.isLowSurrogate() && end - 2 >= 0 && text[end - 2].isHighSurrogate())
    return {QChar::surrogateToUcs4(text[end - 2], c), 2};
  if (c.isSurrogate()) return {kReplacement, 1};
  return shownAs(c.unicode(), 1);
}

void appendCodePoint(QString &out, char32_t c) {
  if (QChar::requiresSurrogates(c)) {
    out.append(QChar(QChar::highSurrogate(c)));
    out.append(QChar(QChar::lowSurrogate(c)));
  } else {
    out.append(QChar(char16_t(c)));
  }
}

struct Piece {
  QString text;
  qsizetype units = 0; // source units it covers
};

// The longest flattened start of the text within the byte budget.
Piece headWithin(QStringView text, qsizetype budget) {
  Piece piece;
  qsizetype bytes = 0;
  while (piece.units < text.size()) {
    const CodePoint point = readForward(text, piece.units);
    bytes += utf8Bytes(point.shown);
    // Stops at the first character that does not fit, even if a later, narrower one would.
    if (bytes > budget) break;
    appendCodePoint(piece.text, point.shown);
    piece.units += point.units;
  }
  return piece;
}

// The longest flattened end of the text within the byte budget.
QString tailWithin(QStringView text, qsizetype budget) {
  qsizetype bytes = 0;
  qsizetype end = text.size();
  QList<char32_t> points;
  while (end > 0) {
    const CodePoint point = readBackward(text, end);
    bytes += utf8Bytes(point.shown);
    if (bytes > budget) break;
    points.append(point.shown);
    end -= point.units;
  }
  QString tail;
  // The points were gathered from the end backwards, so they are appended in reverse to restore
  // the order.
  for (auto it = points.crbegin(); it != points.crend(); ++it)
    appendCodePoint(tail, *it);
  return tail;
}

} // namespace

QString flattenedOutsideText(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype at = 0; at < text.size();) {
    const CodePoint point = readForward(text, at);
    appendCodePoint(out, point.shown);
    at += point.units;
  }
  return out;
}

QString boundedOutsideText(QStringView text, qsizetype maxUtf8Bytes, OutsideTextCut cut) {
  // A limit below 4 is raised to 4 so the ellipsis plus at least one byte always fits.
  const qsizetype limit = std::max<qsizetype>(maxUtf8Bytes, kEllipsisBytes + 1);
  Piece whole = headWithin(text, limit);
  // Text that fits whole is returned without an ellipsis; this first pass also does the
  // flattening.
  if (whole.units == text.size()) return std::move(whole.text);

  const qsizetype budget = limit - kEllipsisBytes;
  if (cut == OutsideTextCut::atEnd) return headWithin(text, budget).text + kEllipsis;
  // With the default 256: budget 253, head 126 bytes, tail 127. Head plus tail stays within the
  // budget, which is below the text's full byte count, so the two pieces never cover the same
  // characters.
  const qsizetype headBudget = budget / 2;
  return headWithin(text, headBudget).text + kEllipsis + tailWithin(text, budget - headBudget);
}
