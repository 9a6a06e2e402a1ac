/*
 * Cuts outside text to a character and line limit, and flattens it for one-line labels.
 */
#include "ui/kit/shown_text.h"

#include "model/outside_text.h"

QString boundedText(const QString &text, qsizetype limit, qsizetype lines) {
  qsizetype end = text.size();
  if (lines > 0) {
    qsizetype breaks = 0;
    for (qsizetype at = text.indexOf(u'\n'); at >= 0 && at < end; at = text.indexOf(u'\n', at + 1))
      if (++breaks == lines) end = at;
  }
  if (end <= limit && end == text.size()) return text;
  // The ellipsis takes the place of the last character kept.
  end = qMin(end, qMax<qsizetype>(0, limit - 1));
  if (end > 0 && text.at(end - 1).isHighSurrogate()) --end;
  return text.left(end) + QChar(0x2026);
}

QString oneLineText(const QString &text) {
  return flattenedOutsideText(boundedText(text, ShownText::lineLimit));
}
