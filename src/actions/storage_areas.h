#pragma once

#include "model/disk_records.h"
#include "platform/xdg_user_dirs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The size `du -sk` printed, in bytes: its first blank-separated word as a
// base-10 count of KiB, times 1024. Nothing when there is no such word or the
// product would not fit.
std::optional<std::int64_t> duReportedBytes(const QString &output);

// One area of the table: its display name, its folder, and the other areas
// that lie inside it (measured on their own, left out of this one).
struct StorageAreaEntry {
  QString name;
  QString path;
  QStringList inside;
};

// This system's storage areas, in order: /usr, /var, /opt, the Flatpak and
// Snap folders (below `systemRoot`, "/" outside tests), then the user's
// personal folders as user-dirs.dirs names them, ~/.local/share, the caches
// and the Trash. Empty or repeated folders and the home folder itself are
// left out; whether a folder exists is left to the measurement.
QList<StorageAreaEntry> linuxStorageAreas(const QString &home, const XdgUserFolders &userFolders,
                                          const QString &dataHome, const QString &caches,
                                          const QString &trash, const QString &systemRoot);

// du's arguments for one area: one total in KiB, on the area's own file
// system, less each of the `inside` folders (escaped for du's glob match).
QStringList storageAreaDuArguments(const QString &path, const QStringList &inside);

// The top folder of the volume that holds `folder` (where it is mounted).
QString volumeTopFolder(const QString &folder);

// The row for the used space of the volume (as df counts it) that the rows
// measured on that volume do not explain; only when it is more than one GiB.
// It is named for the volume's top folder.
std::optional<DiskStorageOffender> storageRemainderRow(double usedGB,
                                                       const QList<DiskStorageOffender> &rows,
                                                       const QString &volumeTop);
