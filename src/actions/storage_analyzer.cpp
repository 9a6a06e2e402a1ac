#include "actions/large_files.h"
#include "monitor/system_monitor.h"
#include "platform/xdg_paths.h"
#include "platform/xdg_user_dirs.h"


void SystemMonitor::analyzeStorage() {
  if (storageAnalyzerBusy()) return;
  if (services_.homePath.isEmpty()) {
    // No personal folder can be named, so a search would find nothing and
    // say there was nothing to find.
    const QString sentence =
        QStringLiteral("The personal folders cannot be analyzed: ") + unnamedFolderReason() + u'.';
    assignStorageAnalyzerStatus(sentence);
    recordActivity(QStringLiteral("Storage Analyzer"), sentence);
    return;
  }
  // The personal folders as this desktop names them (one small file read);
  // where each really leads is looked at on the worker.
  analyzeLargePersonalFiles(largeFileAnalysisRoots(readXdgUserFolders(services_.homePath)),
                            std::nullopt);
}

void SystemMonitor::analyzeLargePersonalFiles(const QStringList &roots,
                                              const std::optional<QString> &accessFolder) {
  // Folder access needs no grant here, so it always starts and never expires.
  Q_UNUSED(accessFolder);
  assignStorageAnalyzerBusy(true);
  assignStorageAnalyzerStatus(QStringLiteral("Analyzing large personal files locally…"));
  const double now = services_.clock->now();
  const QString home = services_.homePath;
  const std::function<void()> observer = diskWalkObserver_;
  longJobPool().start([handback = handback_, roots, now, home, observer] {
    if (observer) observer();
    const QList<SeenFile> found =
        findLargeFiles(rootsToSearch(roots, home), handback->stopRequested());
    // A walk stopped at quit found only part of the files: it reports nothing.
    if (handback->stopped()) return;
    const QList<StorageOptimizationSuggestion> suggestions =
        largestFileSuggestions(found, now, home);
    handback->post(
        [suggestions](SystemMonitor &store) { store.storageAnalyzerCompletion(suggestions); });
  });
  if (openAIKeySaved() && !aiBusy()) analyzeWithAI();
}

void SystemMonitor::storageAnalyzerCompletion(
    const QList<StorageOptimizationSuggestion> &suggestions) {
  assignStorageOptimizationSuggestions(suggestions);
  assignStorageAnalyzerBusy(false);
  assignStorageAnalyzerStatus(
      suggestions.isEmpty()
          ? QStringLiteral("No accessible personal files larger than 100 MB were found.")
          : QStringLiteral("Found ") + QString::number(suggestions.size()) +
                QStringLiteral(" large personal files. Review each recommendation before acting."));
  recordActivity(QStringLiteral("Storage Analyzer"),
                 QStringLiteral("Analyzed personal files locally; no file contents or paths were "
                                "sent to AI and no files were changed."));
}

std::optional<QString> SystemMonitor::resolveStorageAnalysisBookmark() {
  Preferences &preferences = *services_.preferences;
  if (!preferences.contains(storageAnalysisBookmarkKey())) return std::nullopt;
  preferences.remove(storageAnalysisBookmarkKey());
  return std::nullopt;
}

void SystemMonitor::revealAnalyzerFile(const StorageOptimizationSuggestion &suggestion) {
  resolveStorageAnalysisBookmark();
  if (!services_.opener->reveal(suggestion.path)) {
    report(QStringLiteral("Could not reveal ") + suggestion.title +
           QStringLiteral(": no file manager answered."));
    return;
  }
  report(QStringLiteral("Revealed ") + suggestion.title + QStringLiteral(" in the file manager."));
}
