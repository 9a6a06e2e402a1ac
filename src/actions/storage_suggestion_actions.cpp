#include "actions/shown_file.h"
#include "model/home_path.h"
#include "model/values.h"
#include "monitor/system_monitor.h"
#include "platform/file_copy.h"
#include "platform/file_walker.h"

#include <QFile>
#include <QPointer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kStorageTrashKind = QStringLiteral("storage_suggestion_trash");

QString fileNameOf(const QString &path) {
  return path.mid(path.lastIndexOf(u'/') + 1);
}

bool somethingAt(const QByteArray &path) {
  struct stat info {};
  return ::lstat(path.constData(), &info) == 0;
}

// Copies the suggestion's file as the move reaches it, and only while it is
// still the file the analysis showed: a copy of another file would be
// trusted as the backup of this one. The copy keeps no copy of a file that
// changed after that check, while it was read or before, so the receipt
// names a whole copy of the file the analysis showed.
std::optional<QString> copyShownFile(const SeenFile &file, const QByteArray &destination,
                                     const CopyProgress &progress, const std::atomic<bool> *stop) {
  QString why;
  struct stat checked {};
  const int fd = openShownFileForReading(file, &why, &checked);
  if (fd < 0) return why;
  const std::optional<QString> error =
      copyOpenFileWithoutReplacing(fd, checked, destination, UnnamedCopy::whereSupported, progress,
                                   stop);
  ::close(fd);
  return error;
}

// Moves the suggestion's file from its own folder's descriptor, after
// checking from that folder, without following the entry, that it is still
// the file the analysis showed.
TrashResult moveShownFile(const SeenFile &file, Trash &trash) {
  TrashResult result;
  QByteArray name;
  const int fd = openShownFolder(file, &name);
  if (fd < 0) {
    result.errorDescription = shownFolderFailure(errno);
    return result;
  }
  struct stat info {};
  if (::fstatat(fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    result.errorDescription = QString::fromLocal8Bit(std::strerror(errno));
  } else if (const std::optional<QString> difference = shownFileDifference(info, file)) {
    result.errorDescription = *difference;
  } else {
    result = trash.moveEntryToTrash(fd, name, file.path);
  }
  ::close(fd);
  return result;
}

} // namespace

void SystemMonitor::backUpStorageSuggestion(const StorageOptimizationSuggestion &suggestion) {
  if (!folderChooser_) return;
  QPointer<SystemMonitor> self(this);
  folderChooser_->chooseFolder(
      QStringLiteral("Choose a Backup Folder"), QStringLiteral("Back Up Here"),
      [self, suggestion](std::optional<QString> folder) {
        if (!self || !folder || folder->isEmpty()) return;
        SystemMonitor &monitor = *self;
        // A folder whose name's bytes are no valid text comes back with
        // them replaced: encoded again it names another folder.
        if (lostBytesInDecoding(*folder)) {
          monitor.backupFailed(
              QStringLiteral("the chosen folder's path is not valid UTF-8 text; choose another "
                             "folder"),
              suggestion);
          return;
        }
        // The source as the analysis saw it: its name's bytes, which need
        // not be valid UTF-8, also name the copy.
        const QByteArray source = suggestion.file.path;
        const QByteArray name = source.mid(source.lastIndexOf('/') + 1);
        const QByteArray into = QFile::encodeName(*folder) + '/';
        QByteArray destination = into + name;
        if (somethingAt(destination)) {
          // The stamp is not tested again: a second collision in the same
          // second makes the no-replace copy fail.
          const qsizetype dot = name.lastIndexOf('.');
          const bool hasExtension = dot > 0;
          const QByteArray base = hasExtension ? name.left(dot) : name;
          const QByteArray extension = hasExtension ? name.mid(dot + 1) : QByteArray();
          const std::int64_t seconds =
              truncateToInt64(unixSecondsFromReference(monitor.services_.clock->now()));
          destination = into + base + '-' + QByteArray::number(seconds) + '.' + extension;
        }
        monitor.assignStorageAnalyzerStatus(QStringLiteral("Backing up ") + suggestion.title +
                                            QStringLiteral("…"));
        const CopyProgress progress = monitor.backupCopyObserver_;
        monitor.longJobPool().start(
            [handback = monitor.handback_, destination, suggestion, progress] {
              // Stopped at quit, the copy keeps nothing, and nothing is told.
              const std::optional<QString> error =
                  copyShownFile(suggestion.file, destination, progress, handback->stopRequested());
              handback->post([error, destination = QFile::decodeName(destination),
                              suggestion](SystemMonitor &store) {
                if (error)
                  store.backupFailed(*error, suggestion);
                else
                  store.finishBackup(destination, suggestion);
              });
            });
      });
}

void SystemMonitor::finishBackup(const QString &destination,
                                 const StorageOptimizationSuggestion &suggestion) {
  assignStorageAnalyzerStatus(QStringLiteral("Backup complete: ") + fileNameOf(destination));
  recordActivity(QStringLiteral("Backup Receipt"),
                 QStringLiteral("Copied ") + suggestion.title + QStringLiteral(" to ") +
                     destination + QStringLiteral(". The original remains in place."));
  services_.opener->reveal(destination);
}

void SystemMonitor::backupFailed(const QString &error,
                                 const StorageOptimizationSuggestion &suggestion) {
  assignStorageAnalyzerStatus(QStringLiteral("Backup failed: ") + error);
  report(QStringLiteral("Could not back up ") + suggestion.title + QStringLiteral(": ") + error);
}

void SystemMonitor::confirmTrashStorageSuggestion(const StorageOptimizationSuggestion &suggestion) {
  assignPendingStorageSuggestion(suggestion);
  assignPendingConfirmation(ConfirmationRequest(
      QStringLiteral("Move ") + suggestion.title + QStringLiteral(" to Trash?"),
      QStringLiteral("This moves the selected ") + formatFixed(suggestion.gigabytes(), 2) +
          QStringLiteral(" GB file to Trash. Back it up first if it may be important."),
      QStringLiteral("Move to Trash"), kStorageTrashKind, std::nullopt, std::nullopt));
}

void SystemMonitor::trashStorageSuggestion() {
  const std::optional<StorageOptimizationSuggestion> pending = pendingStorageSuggestion();
  if (!pending) return;
  assignPendingStorageSuggestion(std::nullopt);
  resolveStorageAnalysisBookmark();
  const StorageOptimizationSuggestion suggestion = *pending;
  const std::shared_ptr<Trash> trash = services_.trash;
  actionPool().start([handback = handback_, suggestion, trash] {
    const TrashResult result = moveShownFile(suggestion.file, *trash);
    handback->post([result, suggestion](SystemMonitor &store) {
      if (!result.moved) {
        store.report(QStringLiteral("Could not move ") + suggestion.title +
                     QStringLiteral(" to Trash: ") + result.errorDescription);
        return;
      }
      QList<StorageOptimizationSuggestion> kept = store.storageOptimizationSuggestions();
      kept.removeIf(
          [&](const StorageOptimizationSuggestion &entry) { return entry.id == suggestion.id; });
      store.assignStorageOptimizationSuggestions(kept);
      store.assignStorageAnalyzerStatus(QStringLiteral("Moved ") + suggestion.title +
                                        QStringLiteral(" to Trash."));
      store.recordActivity(QStringLiteral("Storage Cleanup Receipt"),
                           QStringLiteral("Moved ") + suggestion.title + QStringLiteral(" (") +
                               formatFixed(suggestion.gigabytes(), 2) +
                               QStringLiteral(" GB) to Trash after confirmation."));
      store.refresh();
    });
  });
}
