#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// freedesktop Desktop Entry files: the launcher and autostart entries the
// program writes for itself, and the entries of other applications it starts.

// The Exec value for an argument list: each argument that holds a reserved
// character is double-quoted with `"`, `` ` ``, `$` and `\` escaped inside the
// quotes, and every `%` is doubled so no field code is ever formed. The result
// still needs the string escaping of desktopValueEscaped before it goes into
// a file.
QString desktopExecArguments(const QStringList &arguments);

// The general escaping of a string value: backslash, line feed, tab and
// carriage return as "\\", "\n", "\t" and "\r". A leading blank is written
// as "\s" so it survives the reader's trimming.
QString desktopValueEscaped(const QString &value);

// The reverse of both steps, as a desktop reads an Exec line: the raw value
// from the file (after the "="), back to the argument list. Nothing when the
// value is malformed (an open quote, a stray escape, a lone `%`).
std::optional<QStringList> parseDesktopExec(const QString &rawValue);

// A complete application entry: Type, Name and Exec, and Icon when one is
// named (an icon theme name or an absolute path).
QByteArray desktopApplicationEntry(const QString &name, const QStringList &execArguments,
                                   const QString &icon = QString());

// The keys of an entry file's [Desktop Entry] group that say what the entry
// is and how to start it. Values are unescaped, except Exec, which is kept
// raw for desktopLaunchArguments. Localised keys (Name[de]) are not read.
struct DesktopEntryFile {
  QString type;
  QString name;
  QString icon;
  QString exec;
  QString tryExec;
  QString path;
  QStringList categories;
  QStringList onlyShowIn;
  QStringList notShowIn;
  bool hidden = false;
  bool noDisplay = false;
  bool terminal = false;
};

// Nothing when the text has no [Desktop Entry] group.
std::optional<DesktopEntryFile> parseDesktopEntryFile(const QByteArray &text);

// The argument list an entry's Exec starts when it is opened without files:
// the file and URL field codes (%f %F %u %U) and the deprecated ones are
// dropped, %i becomes "--icon <Icon>", %c the name and %k the entry file's
// path. Nothing when the Exec value is malformed or uses an unknown field
// code, or a field code inside quotes.
std::optional<QStringList> desktopLaunchArguments(const DesktopEntryFile &entry,
                                                  const QString &entryFilePath);
