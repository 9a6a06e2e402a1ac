#include "ui/kit/time_text.h"

QString shortTimeFormat(const QLocale &locale) {
  const QString format = locale.timeFormat(QLocale::ShortFormat);
  // Drops each unquoted seconds field together with the separator that sets
  // it apart from the field before it.
  QString kept;
  bool quoted = false;
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format.at(i);
    if (c == u'\'') quoted = !quoted;
    if (quoted || c != u's') {
      kept.append(c);
      continue;
    }
    while (i + 1 < format.size() && format.at(i + 1) == u's')
      ++i;
    while (!kept.isEmpty() && !kept.back().isLetter() && kept.back() != u'\'')
      kept.chop(1);
  }
  return kept.trimmed();
}

QString shortTimeText(const QTime &time, const QLocale &locale) {
  return locale.toString(time, shortTimeFormat(locale));
}
