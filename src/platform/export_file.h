#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <optional>

// Files the user exports (reports, scripts) into a folder of their choice.

// Creates the folder with every missing parent. The error, when there is one,
// is the system's own reason ("Permission denied", "Not a directory").
std::optional<QString> createFolderWithParents(const QString &path);

// Writes an exported file atomically, with `permissions` when given. A link
// at the file's name is refused and left as it is: the atomic write would
// replace the link's target, which may be any file the user can write.
std::optional<QString>
writeExportedFile(const QString &filePath, const QByteArray &data,
                  std::optional<QFileDevice::Permissions> permissions = std::nullopt);
