/*
 * Finds large personal files and turns the biggest into storage suggestions. The configured user
 * folders pass through `rootsToSearch`, which keeps only existing folders that are distinct and
 * not nested in one another. `findLargeFiles` then walks each kept root, collecting regular files
 * of at least 100 MiB and stopping between roots once `cancelled` is set. `largestFileSuggestions`
 * sorts what was found and builds up to 30 suggestions through `makeStorageSuggestion`.
 */
#include "actions/large_files.h"

#include "model/home_path.h"
#include "model/values.h"
#include "platform/file_walker.h"
#include "sampling/stable_merge_sort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <array>
#include <sys/stat.h>

namespace {

// The match is exact, so callers must lowercase first; "Setup.DMG" matches only after becoming
// "dmg".
bool isInstallerOrArchive(const QString &extension) {
  // The Mac's disk images and packages, archives, and this system's own
  // installers: packages, AppImages, Flatpak references and .run installers.
  static const std::array<QLatin1String, 10> kExtensions{
      QLatin1String("dmg"), QLatin1String("pkg"),      QLatin1String("zip"),
      QLatin1String("iso"), QLatin1String("xip"),      QLatin1String("deb"),
      QLatin1String("rpm"), QLatin1String("appimage"), QLatin1String("flatpakref"),
      QLatin1String("run")};
  for (QLatin1String known : kExtensions) {
    if (extension == known) return true;
  }
  return false;
}

// The text after the last "." of the name, when the name has one past its
// first character.
QString extensionOf(const QString &name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  // Requiring dot > 0 means ".zip" has no extension, "a.tar.gz" gives "gz", and "notes." gives an
  // empty string.
  return dot > 0 ? name.mid(dot + 1) : QString();
}

} // namespace

QStringList largeFileAnalysisRoots(const XdgUserFolders &folders) {
  QStringList roots;
  for (const QString &folder :
       {folders.downloads, folders.desktop, folders.documents, folders.videos, folders.pictures}) {
    if (!folder.isEmpty()) roots.append(folder);
  }
  return roots;
}

QStringList rootsToSearch(const QStringList &roots, const QString &home) {
  const FoldersHoldingTheHome holding(home);
  struct Folder {
    QString root;
    QString real;
    dev_t device;
    ino_t inode;
  };
  QList<Folder> folders;
  for (const QString &root : roots) {
    struct stat info {};
    // stat follows links, so a link to a folder is judged as that folder; a failed stat or a
    // non-folder is dropped.
    if (root.isEmpty() || ::stat(QFile::encodeName(root).constData(), &info) != 0 ||
        !S_ISDIR(info.st_mode) || holding.contains(info))
      continue;
    // Two names for the same device and inode are one folder, and the first name in `roots` order
    // is kept.
    if (std::any_of(folders.cbegin(), folders.cend(), [&](const Folder &other) {
          return other.device == info.st_dev && other.inode == info.st_ino;
        }))
      continue;
    // The walk enters real folders only, so only a folder really inside
    // another is reached by that one's walk.
    const QString real = QFileInfo(root).canonicalFilePath();
    // When the canonical path cannot be formed, the cleaned path text stands in for comparison.
    folders.append({root, real.isEmpty() ? QDir::cleanPath(root) : real, info.st_dev, info.st_ino});
  }
  const auto strictlyInside = [](const QString &inner, const QString &outer) {
    // The added slash keeps "/home/u/Doc" from counting as inside "/home/u/Do", and a folder is
    // never inside itself.
    return inner.startsWith(outer.endsWith(u'/') ? outer : outer + u'/');
  };
  QStringList searched;
  for (const Folder &folder : folders) {
    // Only the outer folder of a nested pair is kept, since its walk already reaches the inner
    // one's files.
    if (std::none_of(folders.cbegin(), folders.cend(),
                     [&](const Folder &other) { return strictlyInside(folder.real, other.real); }))
      searched.append(folder.root);
  }
  return searched;
}

QList<SeenFile> findLargeFiles(const QStringList &roots, const std::atomic<bool> *cancelled) {
  QList<SeenFile> found;
  for (const QString &root : roots) {
    // Every file found under this root carries the same root bytes, computed once.
    const QByteArray rootBytes = walkRootBytes(root);
    walkFiles(
        root,
        [&](const WalkEntry &entry) {
          // Entries that are not regular files, or are under the threshold, are skipped without
          // ending the walk.
          if (entry.kind != WalkEntryKind::regularFile || entry.size < kLargeFileThresholdBytes)
            return true;
          SeenFile file;
          file.path = entry.pathBytes();
          file.root = rootBytes;
          file.device = entry.device;
          file.inode = entry.inode;
          file.bytes = entry.size;
          file.modified = entry.modified;
          file.changed = entry.changed;
          found.append(file);
          return true;
        },
        cancelled);
    // Cancellation is checked again after each root, so no later root is started.
    if (cancelled && cancelled->load()) break;
  }
  return found;
}

StorageOptimizationSuggestion makeStorageSuggestion(const QString &path, std::int64_t size,
                                                    double modified, double now,
                                                    const QString &home) {
  const qsizetype slash = path.lastIndexOf(u'/');
  const QString name = path.mid(slash + 1);
  // A path with no slash or a single leading slash, such as "/big.iso", reports its folder as "/".
  const QString folder = slash > 0 ? path.left(slash) : QStringLiteral("/");
  // Whole days are truncated: an age of 13.9 days gives 13 and so keeps the backup advice, while
  // 14.0 days gives 14.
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

StorageOptimizationSuggestion makeStorageSuggestion(const SeenFile &file, double now,
                                                    const QString &home) {
  StorageOptimizationSuggestion suggestion =
      makeStorageSuggestion(QFile::decodeName(file.path), file.bytes, file.modified, now, home);
  suggestion.file = file;
  return suggestion;
}

QList<StorageOptimizationSuggestion> largestFileSuggestions(QList<SeenFile> found, double now,
                                                            const QString &home) {
  // The sort is stable, so files that compare equal stay in the order the walk found them.
  stableMergeSort(found, [](const SeenFile &a, const SeenFile &b) {
    return LargeFileOrder{}(LargeFileCandidate{QUrl(), a.bytes, a.modified},
                            LargeFileCandidate{QUrl(), b.bytes, b.modified});
  });
  QList<StorageOptimizationSuggestion> suggestions;
  for (const SeenFile &file : found) {
    // Only the first 30 sorted files become suggestions; the rest are dropped.
    if (suggestions.size() == kMaximumStorageSuggestions) break;
    suggestions.append(makeStorageSuggestion(file, now, home));
  }
  return suggestions;
}
