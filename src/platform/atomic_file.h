#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <optional>

// Writes `data` beside `filePath` and renames it over the target only when the
// whole write and its flush succeeded. Qt 6.4's QSaveFile::commit() can report
// success after a buffered write failed on a full disk, so the flush is checked
// before the rename. On failure the old file is kept and the reason returned.
// With `permissions`, the file has them before it takes its name, so nothing
// by that name is ever changed after the rename.
std::optional<QString>
writeFileAtomically(const QString &filePath, const QByteArray &data,
                    std::optional<QFileDevice::Permissions> permissions = std::nullopt);
