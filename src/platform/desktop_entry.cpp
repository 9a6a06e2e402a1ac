/*
 * Converts between argument lists and the two layers of Desktop Entry encoding, Exec quoting and
 * string escapes, and reads entry files. Writing quotes each argument, then escapes the joined
 * string. parseExec reverses this: it unescapes first, then splits on unquoted whitespace, and
 * resolves field codes only when it is given a FieldCodeValues. parseDesktopEntryFile keeps Exec
 * raw so that desktopLaunchArguments can pass it to parseExec.
 */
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

// Every % is doubled first, so the quoting test and escaping run on the final text. An empty
// argument is quoted too, so it survives as an argument. Example: a b% becomes a b%%, which holds
// a blank, so the result is that text wrapped in double quotes.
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

// Undoes the escapes \\, \s, \n, \t and \r. A trailing backslash or any other escaped character
// makes the whole value malformed.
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
    // Only a blank at index 0 becomes \s, because the reader trims the value after the =; a blank
    // further in survives as it is.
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

namespace {

// What the field codes of an Exec value stand for; without it, any field
// code makes the value malformed.
struct FieldCodeValues {
  QString name;
  QString icon;
  QString entryFilePath;
};

// Returns nothing for any malformed input, never a partial list. With fields null, any field code
// other than %% is malformed, which is how parseDesktopExec rejects them.
std::optional<QStringList> parseExec(const QString &rawValue, const FieldCodeValues *fields) {
  const std::optional<QString> value = unescapedValue(rawValue);
  if (!value) return std::nullopt;
  QStringList arguments;
  QString current;
  bool inArgument = false;
  bool inQuotes = false;
  // An argument made only of a field code that stands for nothing (or for
  // arguments of its own) is left out rather than passed empty.
  bool onlyFieldCode = false;
  QStringList fieldArguments;
  // An argument that was only a whole field code and gained no text contributes fieldArguments
  // instead, which may be empty. So app %U yields just app, and %i with Icon term yields --icon
  // and term as two arguments.
  const auto endArgument = [&] {
    if (inArgument) {
      if (onlyFieldCode && current.isEmpty())
        arguments.append(fieldArguments);
      else
        arguments.append(current);
    }
    current.clear();
    inArgument = false;
    onlyFieldCode = false;
    fieldArguments.clear();
  };
  for (qsizetype i = 0; i < value->size(); ++i) {
    const QChar c = value->at(i);
    if (c == u'%') {
      if (i + 1 == value->size()) return std::nullopt;
      const QChar code = value->at(++i);
      if (code == u'%') {
        current += u'%';
        inArgument = true;
        continue;
      }
      if (!fields || inQuotes) return std::nullopt;
      // A code is whole only when nothing precedes it in the argument and whitespace or the end
      // follows. In --file=%f it is not whole, so the argument keeps --file= and the code adds
      // nothing.
      const bool whole = !inArgument && (i + 1 == value->size() || value->at(i + 1) == u' ' ||
                                         value->at(i + 1) == u'\t' || value->at(i + 1) == u'\n');
      static const QString dropped = QStringLiteral("fFuUdDnNvm");
      if (dropped.contains(code)) {
        onlyFieldCode = onlyFieldCode || whole;
      } else if (code == u'i') {
        if (!whole) return std::nullopt;
        onlyFieldCode = true;
        if (!fields->icon.isEmpty()) fieldArguments = {QStringLiteral("--icon"), fields->icon};
      } else if (code == u'c') {
        current += fields->name;
      } else if (code == u'k') {
        current += fields->entryFilePath;
      } else {
        return std::nullopt;
      }
      inArgument = true;
    } else if (inQuotes) {
      if (c == u'"') {
        inQuotes = false;
      } else if (c == u'\\') {
        // Inside quotes, a backslash may only escape one of the four characters
        // needsEscapeInQuotes names, and it must not be the last character.
        if (i + 1 == value->size() || !needsEscapeInQuotes(value->at(i + 1))) return std::nullopt;
        current += value->at(++i);
      } else {
        current += c;
      }
    } else if (c == u' ' || c == u'\t' || c == u'\n') {
      endArgument();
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
  endArgument();
  return arguments;
}

// A list value: entries separated by ";", where "\;" is a semicolon of its
// own; empty entries are dropped.
QStringList listValue(const QString &value) {
  QStringList items;
  QString current;
  for (qsizetype i = 0; i < value.size(); ++i) {
    // Only a backslash before a semicolon is consumed here; other backslashes in the raw value
    // stay as they are.
    if (value[i] == u'\\' && i + 1 < value.size() && value[i + 1] == u';') {
      current += u';';
      ++i;
    } else if (value[i] == u';') {
      if (!current.isEmpty()) items.append(current);
      current.clear();
    } else {
      current += value[i];
    }
  }
  if (!current.isEmpty()) items.append(current);
  return items;
}

} // namespace

std::optional<QStringList> parseDesktopExec(const QString &rawValue) {
  return parseExec(rawValue, nullptr);
}

std::optional<DesktopEntryFile> parseDesktopEntryFile(const QByteArray &text) {
  DesktopEntryFile entry;
  bool inGroup = false;
  bool found = false;
  for (const QByteArray &rawLine : text.split('\n')) {
    const QString line = QString::fromUtf8(rawLine).trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    if (line.startsWith(u'[')) {
      // Keys of any later group (actions, other groups) do not count.
      if (found && inGroup) break;
      inGroup = line == u"[Desktop Entry]";
      found = found || inGroup;
      continue;
    }
    if (!inGroup) continue;
    const qsizetype equals = line.indexOf(u'=');
    if (equals <= 0) continue;
    const QString key = line.left(equals).trimmed();
    // Leading blanks of the value are trimmed here, which is why the writer escapes a leading
    // blank as \s.
    const QString raw = line.mid(equals + 1).trimmed();
    // A value with a malformed escape is kept raw rather than dropping the key.
    const QString value = unescapedValue(raw).value_or(raw);
    const auto flag = [&value] { return value == u"true"; };
    // Exec is stored raw because parseExec unescapes it itself. Unescaping twice would turn an
    // escaped backslash into an escape of the character after it.
    if (key == u"Type")
      entry.type = value;
    else if (key == u"Name")
      entry.name = value;
    else if (key == u"Icon")
      entry.icon = value;
    else if (key == u"Exec")
      entry.exec = raw;
    else if (key == u"TryExec")
      entry.tryExec = value;
    else if (key == u"Path")
      entry.path = value;
    else if (key == u"Categories")
      entry.categories = listValue(raw);
    else if (key == u"OnlyShowIn")
      entry.onlyShowIn = listValue(raw);
    else if (key == u"NotShowIn")
      entry.notShowIn = listValue(raw);
    else if (key == u"Hidden")
      entry.hidden = flag();
    else if (key == u"NoDisplay")
      entry.noDisplay = flag();
    else if (key == u"Terminal")
      entry.terminal = flag();
  }
  if (!found) return std::nullopt;
  return entry;
}

std::optional<QStringList> desktopLaunchArguments(const DesktopEntryFile &entry,
                                                  const QString &entryFilePath) {
  // Supplying the fields is what lets %c, %k and %i expand instead of making the value malformed.
  const FieldCodeValues fields{entry.name, entry.icon, entryFilePath};
  return parseExec(entry.exec, &fields);
}

QByteArray desktopApplicationEntry(const QString &name, const QStringList &execArguments,
                                   const QString &icon) {
  QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
  text += QStringLiteral("Name=") + desktopValueEscaped(name) + u'\n';
  // Quoting comes first and string escaping last, the reverse of parseExec's order. An argument
  // a\b becomes "a\\b" after quoting and "a\\\\b" in the file.
  text +=
      QStringLiteral("Exec=") + desktopValueEscaped(desktopExecArguments(execArguments)) + u'\n';
  if (!icon.isEmpty()) text += QStringLiteral("Icon=") + desktopValueEscaped(icon) + u'\n';
  return text.toUtf8();
}
