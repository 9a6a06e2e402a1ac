#include "model/outside_text.h"

namespace {

bool breaksLine(char16_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

} // namespace

QString flattenedText(const QString &text) {
  const char16_t *begin = reinterpret_cast<const char16_t *>(text.constData());
  const char16_t *end = begin + text.size();
  const char16_t *first = begin;
  while (first != end && !breaksLine(*first))
    ++first;
  if (first == end) return text;
  QString flat = text;
  for (qsizetype i = first - begin; i < flat.size(); ++i)
    if (breaksLine(flat.at(i).unicode())) flat[i] = u' ';
  return flat;
}

bool isBlankText(const QString &text) {
  for (const QChar c : text)
    if (!c.isSpace()) return false;
  return true;
}
