#pragma once

// Records of disk work: a reviewed cache cleanup, measured storage areas and
// large personal files. Byte counts are signed 64-bit; GB means 2^30 bytes.

#include "model/record_support.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <cstdint>

// bytes x 2^-30.
double gigabytesFromBytes(std::int64_t bytes);

// A file as a walk saw it, for a later move that must act on that very
// file: its path as the kernel's bytes (a name need not be valid UTF-8, and
// two names may decode to one text), its identity, size and last change.
struct SeenFile {
  QByteArray path;
  // The folder the walk started from, spelled as `path` begins (it may
  // itself be a link; every folder below it on `path` was a real one).
  // Empty for a file known by its location alone.
  QByteArray root;
  std::uint64_t device = 0;
  // 0 when not known: a file named by its location alone.
  std::uint64_t inode = 0;
  std::int64_t bytes = 0;
  // Last content change, seconds since 2001-01-01 UTC.
  double modified = 0;
  // Last change of the file or its status (ctime), in nanoseconds since
  // 1970; with the inode, it tells a file rewritten in place from the one
  // that was seen.
  std::int64_t changed = 0;

  // A file known only by its location: the path's bytes, nothing checked.
  static SeenFile at(const QString &path, std::int64_t bytes = 0, double modified = 0);
  bool operator==(const SeenFile &other) const = default;
};

// One reviewed cleanup waiting for the user or the automatic cleanup.
struct DiskCleanupPlan {
  QList<QUrl> urls;
  std::int64_t bytes = 0;
  double createdAt = 0;
  // The same files in the same order, as the scan saw them; the move acts on
  // these, the locations are for showing.
  QList<SeenFile> files;

  DiskCleanupPlan() = default;
  // Files named by location alone (their bytes are the encoded paths).
  DiskCleanupPlan(QList<QUrl> urls, std::int64_t bytes, double createdAt);

  double gigabytes() const { return gigabytesFromBytes(bytes); }
};

// One measured storage area; identity is path.
struct DiskStorageOffender {
  QString name;
  QString path;
  std::int64_t bytes = 0;

  DiskStorageOffender() = default;
  DiskStorageOffender(QString name, QString path, std::int64_t bytes);

  const QString &id() const { return path; }
  double gigabytes() const { return gigabytesFromBytes(bytes); }

  bool operator==(const DiskStorageOffender &other) const;
  std::size_t hash() const;
};

// One large personal file the storage analyzer found; every construction
// makes a new id.
struct StorageOptimizationSuggestion {
  QUuid id;
  QString title;
  QString detail;
  QString path;
  std::int64_t bytes = 0;
  QString recommendation;
  QString reason;
  // The file as the analysis saw it; the move checks it is still the same.
  SeenFile file;

  StorageOptimizationSuggestion();
  StorageOptimizationSuggestion(QString title, QString detail, QString path, std::int64_t bytes,
                                QString recommendation, QString reason);

  double gigabytes() const { return gigabytesFromBytes(bytes); }

  bool operator==(const StorageOptimizationSuggestion &other) const;
  std::size_t hash() const;
};

template <> struct std::hash<DiskStorageOffender> : RecordHasher<DiskStorageOffender> {};
template <>
struct std::hash<StorageOptimizationSuggestion> : RecordHasher<StorageOptimizationSuggestion> {};
