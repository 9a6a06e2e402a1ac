#include "platform/desktop_entry.h"

namespace {

bool isReserved(QChar c) {
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  return reserved.contains(c);
}

// Inside double quotes these four keep their meaning unless escaped.
bool needsEscapeInQuotes(QChar c) {
  return c == u'"' || c == u'`' || c == u'$' || c == u'\\';
}

QString quotedArgument(const QString &argument) {
  QString doubled = argument;
  doubled.replace(u'%', QStringLiteral("%%"));
  bool quote = doubled.isEmpty();
  for (QChar c : doubled)
    if (isReserved(c)) quote = true;
  if (!quote) return doubled;
  QString quoted = QStringLiteral("\"");
  for (QChar c : doubled) {
    if (needsEscapeInQuotes(c)) quoted += u'\\';
    quoted += c;
  }
  quoted += u'"';
  return quoted;
}

std::optional<QString> unescapedValue(const QString &raw) {
  QString value;
  value.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size(); ++i) {
    if (raw[i] != u'\\') {
      value += raw[i];
      continue;
    }
    if (++i == raw.size()) return std::nullopt;
    switch (raw[i].unicode()) {
    case u'\\':
      value += u'\\';
      break;
    case u's':
      value += u' ';
      break;
    case u'n':
      value += u'\n';
      break;
    case u't':
      value += u'\t';
      break;
    case u'r':
      value += u'\r';
      break;
    default:
      return std::nullopt;
    }
  }
  return value;
}

} // namespace

QString desktopExecArguments(const QStringList &arguments) {
  QStringList quoted;
  for (const QString &argument : arguments)
    quoted.append(quotedArgument(argument));
  return quoted.join(u' ');
}

QString desktopValueEscaped(const QString &value) {
  QString escaped;
  escaped.reserve(value.size() + 8);
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    if (c == u'\\')
      escaped += QStringLiteral("\\\\");
    else if (c == u'\n')
      escaped += QStringLiteral("\\n");
    else if (c == u'\t')
      escaped += QStringLiteral("\\t");
    else if (c == u'\r')
      escaped += QStringLiteral("\\r");
    else if (c == u' ' && i == 0)
      escaped += QStringLiteral("\\s");
    else
      escaped += c;
  }
  return escaped;
}

std::optional<QStringList> parseDesktopExec(const QString &rawValue) {
  const std::optional<QString> value = unescapedValue(rawValue);
  if (!value) return std::nullopt;
  QStringList arguments;
  QString current;
  bool inArgument = false;
  bool inQuotes = false;
  for (qsizetype i = 0; i < value->size(); ++i) {
    const QChar c = value->at(i);
    if (c == u'%') {
      if (i + 1 == value->size() || value->at(i + 1) != u'%') return std::nullopt;
      current += u'%';
      inArgument = true;
      ++i;
    } else if (inQuotes) {
      if (c == u'"') {
        inQuotes = false;
      } else if (c == u'\\') {
        if (i + 1 == value->size() || !needsEscapeInQuotes(value->at(i + 1))) return std::nullopt;
        current += value->at(++i);
      } else {
        current += c;
      }
    } else if (c == u' ' || c == u'\t' || c == u'\n') {
      if (inArgument) arguments.append(current);
      current.clear();
      inArgument = false;
    } else if (c == u'"') {
      inQuotes = true;
      inArgument = true;
    } else if (isReserved(c)) {
      // Reserved characters are only allowed inside quotes.
      return std::nullopt;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inQuotes) return std::nullopt;
  if (inArgument) arguments.append(current);
  return arguments;
}

QByteArray desktopApplicationEntry(const QString &name, const QStringList &execArguments,
                                   const QString &icon) {
  QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
  text += QStringLiteral("Name=") + desktopValueEscaped(name) + u'\n';
  text +=
      QStringLiteral("Exec=") + desktopValueEscaped(desktopExecArguments(execArguments)) + u'\n';
  if (!icon.isEmpty()) text += QStringLiteral("Icon=") + desktopValueEscaped(icon) + u'\n';
  return text.toUtf8();
}
