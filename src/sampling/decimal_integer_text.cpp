#include "sampling/decimal_integer_text.h"

#include "model/values.h"

std::optional<std::int64_t> parseDecimalInteger(QStringView text) {
  // parseInt64 refuses a "+"; strip it here, but only when a digit follows,
  // so "+-5" and "++5" stay refused.
  if (text.startsWith(u'+')) {
    text = text.mid(1);
    if (text.isEmpty() || !(text.front() >= u'0' && text.front() <= u'9')) return std::nullopt;
  }
  return parseInt64(text.toString());
}
