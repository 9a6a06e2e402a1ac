#pragma once

// The blocking half of the large-file analyzer and the pure rule that turns
// one large file into a suggestion. Neither reads the store.

#include "model/disk_records.h"
#include "platform/xdg_user_dirs.h"
#include "sampling/sort_orders.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>

inline constexpr std::int64_t kLargeFileThresholdBytes = 104857600; // 100 x 2^20
inline constexpr int kMaximumStorageSuggestions = 30;

// The personal folders the analyzer is asked to search, as user-dirs.dirs
// names them: Downloads, Desktop, Documents, Videos and Pictures, in that
// order, less those switched off.
QStringList largeFileAnalysisRoots(const XdgUserFolders &folders);

// Of `roots`, in their order, those the walk searches, each judged by where
// it really is (links resolved) rather than by its path text: none that is
// the root folder, the home folder or a folder above it; each folder once,
// however many names lead to it (device and inode); none lying inside
// another of them (its files would be listed twice); none that is missing or
// no folder. Looks at the file system: run it on a worker thread.
QStringList rootsToSearch(const QStringList &roots, const QString &home);

// Regular files of at least the threshold below each root, in root order and
// walk order, as the walk saw them; roots that are missing or unreadable are
// passed over.
QList<SeenFile> findLargeFiles(const QStringList &roots, const std::atomic<bool> *cancelled);

// "Review for removal" for an installer or archive unchanged for more than 13
// whole days, "Back up or archive" for anything else. `now` and `modified` are
// seconds since 2001; the folder is shown with the home folder as "~".
StorageOptimizationSuggestion makeStorageSuggestion(const QString &path, std::int64_t size,
                                                    double modified, double now,
                                                    const QString &home);
// The same for a file a walk saw; the suggestion keeps it for the move.
StorageOptimizationSuggestion makeStorageSuggestion(const SeenFile &file, double now,
                                                    const QString &home);

// The largest files (at most 30, largest first, ties in walk order) as
// suggestions.
QList<StorageOptimizationSuggestion> largestFileSuggestions(QList<SeenFile> found, double now,
                                                            const QString &home);
