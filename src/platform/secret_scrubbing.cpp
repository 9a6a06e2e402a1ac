#include "platform/secret_scrubbing.h"

#include <QList>
#include <QSet>
#include <QStringView>

namespace {

// One character of the text as it reads once escapes are undone, and the
// span of the original text it came from.
struct Decoded {
  QChar ch;
  qsizetype from;
  qsizetype to; // one past the end
};

int hexValue(QChar c) {
  if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
  if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
  return -1;
}

// The hex number of `digits` characters at `at`, or -1.
int hexAt(const QString &text, qsizetype at, int digits) {
  if (at + digits > text.size()) return -1;
  int value = 0;
  for (int i = 0; i < digits; ++i) {
    const int digit = hexValue(text.at(at + i));
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// JSON escapes (\uXXXX, \/ and the one-letter ones) and percent-encoded
// ASCII are read as the characters they stand for; everything else as is.
// A secret's characters are ASCII, so a UTF-16 unit is a character here.
QList<Decoded> decode(const QString &text) {
  QList<Decoded> decoded;
  decoded.reserve(text.size());
  for (qsizetype i = 0; i < text.size();) {
    const QChar c = text.at(i);
    if (c == u'\\' && i + 1 < text.size()) {
      const QChar next = text.at(i + 1);
      if (next == u'u') {
        if (const int code = hexAt(text, i + 2, 4); code >= 0) {
          decoded.append({QChar(code), i, i + 6});
          i += 6;
          continue;
        }
      }
      static const QString plain = QStringLiteral("\"\\/");
      if (plain.contains(next)) {
        decoded.append({next, i, i + 2});
        i += 2;
        continue;
      }
    }
    if (c == u'%') {
      if (const int code = hexAt(text, i + 1, 2); code >= 0 && code < 0x80) {
        decoded.append({QChar(code), i, i + 3});
        i += 3;
        continue;
      }
    }
    decoded.append({c, i, i + 1});
    ++i;
  }
  return decoded;
}

} // namespace

QString withoutSecretRuns(const QString &text, const QString &secret, qsizetype shortestRun) {
  if (secret.isEmpty() || text.isEmpty()) return text;
  const qsizetype run = std::min(std::max<qsizetype>(shortestRun, 1), secret.size());
  // Every piece of the secret `run` long; a longer run is made of them.
  QSet<QString> pieces;
  for (qsizetype i = 0; i + run <= secret.size(); ++i)
    pieces.insert(secret.mid(i, run));

  const QList<Decoded> decoded = decode(text);
  QString window;
  QList<bool> hidden(text.size(), false);
  bool any = false;
  for (qsizetype i = 0; i + run <= decoded.size(); ++i) {
    window.resize(0);
    for (qsizetype j = i; j < i + run; ++j)
      window.append(decoded[j].ch);
    if (!pieces.contains(window)) continue;
    any = true;
    for (qsizetype k = decoded[i].from; k < decoded[i + run - 1].to; ++k)
      hidden[k] = true;
  }
  if (!any) return text;

  QString result;
  result.reserve(text.size());
  for (qsizetype i = 0; i < text.size();) {
    if (!hidden[i]) {
      result.append(text.at(i++));
      continue;
    }
    result.append(QStringLiteral("[hidden key]"));
    while (i < text.size() && hidden[i])
      ++i;
  }
  return result;
}
