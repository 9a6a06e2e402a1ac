#pragma once

// The two blocking halves of a cache cleanup: finding old files and moving
// them to the Trash. They read nothing of the store; run them on a worker.

#include "model/disk_records.h"
#include "platform/trash.h"

#include <QList>
#include <QString>
#include <atomic>
#include <cstdint>

// Old regular files below `cachesFolder`, in walk order: last changed before
// `cutoff` (seconds since 2001), at least 1 byte, their sum within
// `capBytes`; a file that would overflow the cap is passed over for later,
// smaller ones. Stops at the per-run file limit without looking at another
// entry. `createdAt` is left for the caller.
DiskCleanupPlan collectOldCacheFiles(const QString &cachesFolder, std::int64_t capBytes,
                                     double cutoff, const std::atomic<bool> *cancelled);

struct CleanupMoveResult {
  int moved = 0;
  std::int64_t bytes = 0;
};

// Moves each planned file to the Trash. The caches folder is opened once, and
// each file's folder is reached from it one real folder at a time
// (O_NOFOLLOW), so a folder swapped for a link since the scan leads nowhere.
// The entry is then checked from that folder without following it: still a
// regular file, not empty, within what is left of the cap and, when the scan
// saw it, the same file with the same last change. It is moved from that
// folder's descriptor. A file that fails any check or the move is passed
// over; nothing is retried and nothing is deleted.
CleanupMoveResult moveCleanupFiles(const QList<SeenFile> &files, const QString &cachesFolder,
                                   std::int64_t capBytes, Trash &trash,
                                   const std::atomic<bool> *cancelled);
