#include "model/values.h"
#include "monitor/system_monitor.h"
#include "platform/file_copy.h"

#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

const QString kStorageTrashKind = QStringLiteral("storage_suggestion_trash");

QString fileNameOf(const QString &path) {
  return path.mid(path.lastIndexOf(u'/') + 1);
}

bool somethingAt(const QString &path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Why the item at `path` may not go to the Trash as a large file, or nothing
// when it is still a regular file and no link.
std::optional<QString> notARegularFile(const QString &path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
    return QString::fromLocal8Bit(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return QStringLiteral("the item is no longer a regular file");
  return std::nullopt;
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
        const QString source = suggestion.path;
        const QString name = fileNameOf(source);
        QString destination = *folder + u'/' + name;
        if (somethingAt(destination)) {
          // The stamp is not tested again: a second collision in the same
          // second makes the no-replace copy fail.
          const qsizetype dot = name.lastIndexOf(u'.');
          const bool hasExtension = dot > 0;
          const QString base = hasExtension ? name.left(dot) : name;
          const QString extension = hasExtension ? name.mid(dot + 1) : QString();
          const std::int64_t seconds =
              truncateToInt64(unixSecondsFromReference(monitor.services_.clock->now()));
          destination = *folder + u'/' + base + u'-' + QString::number(seconds) + u'.' + extension;
        }
        monitor.assignStorageAnalyzerStatus(QStringLiteral("Backing up ") + suggestion.title +
                                            QStringLiteral("…"));
        monitor.longJobPool().start([self = &monitor, source, destination, suggestion] {
          const std::optional<QString> error = copyFileWithoutReplacing(source, destination);
          QMetaObject::invokeMethod(
              self,
              [self, error, destination, suggestion] {
                if (error)
                  self->backupFailed(*error, suggestion);
                else
                  self->finishBackup(destination, suggestion);
              },
              Qt::QueuedConnection);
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
  actionPool().start([this, suggestion, trash] {
    // Looked at again just before the move, as the cache cleanup does: what
    // is at the path now must still be a regular file and not a link.
    TrashResult result;
    if (const std::optional<QString> refusal = notARegularFile(suggestion.path))
      result.errorDescription = *refusal;
    else
      result = trash->moveToTrash(suggestion.path);
    QMetaObject::invokeMethod(
        this,
        [this, result, suggestion] {
          if (!result.moved) {
            report(QStringLiteral("Could not move ") + suggestion.title +
                   QStringLiteral(" to Trash: ") + result.errorDescription);
            return;
          }
          QList<StorageOptimizationSuggestion> kept = storageOptimizationSuggestions();
          kept.removeIf([&](const StorageOptimizationSuggestion &entry) {
            return entry.id == suggestion.id;
          });
          assignStorageOptimizationSuggestions(kept);
          assignStorageAnalyzerStatus(QStringLiteral("Moved ") + suggestion.title +
                                      QStringLiteral(" to Trash."));
          recordActivity(QStringLiteral("Storage Cleanup Receipt"),
                         QStringLiteral("Moved ") + suggestion.title + QStringLiteral(" (") +
                             formatFixed(suggestion.gigabytes(), 2) +
                             QStringLiteral(" GB) to Trash after confirmation."));
          refresh();
        },
        Qt::QueuedConnection);
  });
}
