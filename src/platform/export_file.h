#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <optional>

// Files the user exports (reports, scripts) into a folder of their choice.

// Creates the folder with every missing parent. The error, when there is one,
// is the system's own reason ("Permission denied", "Not a directory").
std::optional<QString> createFolderWithParents(const QString &path);

// Writes an exported file atomically, with `permissions` when given (else
// the umask's), replacing a file of that name. The file is written under a
// temporary name made in one step that refuses links, flushed, and renamed
// into place, so nothing is ever written through a link: one found at the
// name is refused and left as it is, and one planted while the export runs
// is replaced, its target untouched. On failure nothing is left behind.
std::optional<QString>
writeExportedFile(const QString &filePath, const QByteArray &data,
                  std::optional<QFileDevice::Permissions> permissions = std::nullopt);
