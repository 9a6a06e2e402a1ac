#pragma once

#include "model/disk_records.h"

#include <QList>
#include <QString>
#include <optional>

// The size `du -sk` printed, in bytes: its first blank-separated word as a
// base-10 count of KiB, times 1024. Nothing when there is no such word or the
// product would not fit.
std::optional<std::int64_t> duReportedBytes(const QString &output);

// The row for the used space of the volume that the measured rows do not
// explain; only when that remainder is more than one GiB.
std::optional<DiskStorageOffender> storageRemainderRow(double totalGB, double freeGB,
                                                       const QList<DiskStorageOffender> &rows);
