#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// freedesktop Desktop Entry files: the launcher and autostart entries the
// program writes for itself.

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
