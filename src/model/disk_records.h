#pragma once

// Records of disk work: a reviewed cache cleanup, measured storage areas and
// large personal files. Byte counts are signed 64-bit; GB means 2^30 bytes.

#include "model/record_support.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <cstdint>

// bytes x 2^-30.
double gigabytesFromBytes(std::int64_t bytes);

// One reviewed cleanup waiting for the user or the automatic cleanup.
struct DiskCleanupPlan {
  QList<QUrl> urls;
  std::int64_t bytes = 0;
  double createdAt = 0;

  DiskCleanupPlan() = default;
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
