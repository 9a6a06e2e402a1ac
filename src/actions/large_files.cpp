#include "actions/large_files.h"

#include "model/home_path.h"
#include "model/values.h"
#include "platform/file_walker.h"
#include "sampling/stable_merge_sort.h"

#include <QUrl>
#include <array>

namespace {

bool isInstallerOrArchive(const QString &extension) {
  static const std::array<QLatin1String, 5> kExtensions{QLatin1String("dmg"), QLatin1String("pkg"),
                                                        QLatin1String("zip"), QLatin1String("iso"),
                                                        QLatin1String("xip")};
  for (QLatin1String known : kExtensions) {
    if (extension == known) return true;
  }
  return false;
}

// The text after the last "." of the name, when the name has one past its
// first character.
QString extensionOf(const QString &name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot > 0 ? name.mid(dot + 1) : QString();
}

} // namespace

QList<LargeFileCandidate> findLargeFiles(const QStringList &roots,
                                         const std::atomic<bool> *cancelled) {
  QList<LargeFileCandidate> candidates;
  for (const QString &root : roots) {
    walkFiles(
        root,
        [&](const WalkEntry &entry) {
          if (entry.kind == WalkEntryKind::regularFile && entry.size >= kLargeFileThresholdBytes)
            candidates.append({QUrl::fromLocalFile(entry.filePath()), entry.size, entry.modified});
          return true;
        },
        cancelled);
    if (cancelled && cancelled->load()) break;
  }
  return candidates;
}

StorageOptimizationSuggestion makeStorageSuggestion(const QString &path, std::int64_t size,
                                                    double modified, double now,
                                                    const QString &home) {
  const qsizetype slash = path.lastIndexOf(u'/');
  const QString name = path.mid(slash + 1);
  const QString folder = slash > 0 ? path.left(slash) : QStringLiteral("/");
  const std::int64_t days = truncateToInt64((now - modified) / 86400.0);
  QString recommendation = QStringLiteral("Back up or archive");
  QString reason = QStringLiteral(
      "This is a large personal file. Back it up before considering removal from this Mac.");
  if (isInstallerOrArchive(extensionOf(name).toLower()) && days > 13) {
    recommendation = QStringLiteral("Review for removal");
    reason = QStringLiteral("This looks like an installer or archive and has not changed for ") +
             QString::number(days) + QStringLiteral(" days.");
  }
  return StorageOptimizationSuggestion(name, abbreviatingHome(folder, home), path, size,
                                       recommendation, reason);
}

QList<StorageOptimizationSuggestion> largestFileSuggestions(QList<LargeFileCandidate> candidates,
                                                            double now, const QString &home) {
  stableMergeSort(candidates, LargeFileOrder{});
  QList<StorageOptimizationSuggestion> suggestions;
  for (const LargeFileCandidate &candidate : candidates) {
    if (suggestions.size() == kMaximumStorageSuggestions) break;
    suggestions.append(makeStorageSuggestion(candidate.url.toLocalFile(), candidate.bytes,
                                             candidate.modified, now, home));
  }
  return suggestions;
}
