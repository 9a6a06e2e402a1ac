/*
 * Builds the disk records: it converts byte counts to GiB, makes SeenFile values known by location
 * alone, and gives offenders and suggestions field-by-field equality and hashes through the record
 * helpers. Cleanup plans and suggestions fill their SeenFile entries from their own location
 * fields when they are constructed. Those entries therefore carry only the encoded path, a size
 * and a time, with root empty and device, inode and ctime left 0.
 */
#include "model/disk_records.h"

#include <QFile>
#include <utility>

using record::fieldEquals;
using record::hashFields;

// An input of 1073741824 bytes (1 GiB) gives exactly 1.0, and 536870912 bytes gives 0.5.
double gigabytesFromBytes(std::int64_t bytes) {
  // 2^-30 is exact, so whole GiB counts come out whole.
  return static_cast<double>(bytes) * 9.313225746154785e-10;
}

SeenFile SeenFile::at(const QString &path, std::int64_t bytes, double modified) {
  SeenFile file;
  // QFile::encodeName gives the local 8-bit file-name bytes of the path; root, device, inode and
  // changed keep their defaults, so nothing about the file on disk is recorded.
  file.path = QFile::encodeName(path);
  file.bytes = bytes;
  file.modified = modified;
  return file;
}

DiskCleanupPlan::DiskCleanupPlan(QList<QUrl> urls, std::int64_t bytes, double createdAt)
    : urls(std::move(urls)), bytes(bytes), createdAt(createdAt) {
  // This reads this->urls, the member, because the parameter of the same name has already been
  // moved from. Each entry gets bytes and modified of 0, not a share of the plan's total. A URL
  // that is not a local file gives an empty path.
  for (const QUrl &url : this->urls)
    files.append(SeenFile::at(url.toLocalFile()));
}

DiskStorageOffender::DiskStorageOffender(QString name, QString path, std::int64_t bytes)
    : name(std::move(name)), path(std::move(path)), bytes(bytes) {}

bool DiskStorageOffender::operator==(const DiskStorageOffender &other) const {
  return fieldEquals(name, other.name) && fieldEquals(path, other.path) &&
         fieldEquals(bytes, other.bytes);
}

std::size_t DiskStorageOffender::hash() const {
  return hashFields(name, path, bytes);
}

// A fresh id on each construction, so two default suggestions never compare equal.
StorageOptimizationSuggestion::StorageOptimizationSuggestion() : id(newUuid()) {}

// The members path and bytes are declared before file, so this->path is already set when file is
// built; it must read the member because the path parameter has been moved from.
StorageOptimizationSuggestion::StorageOptimizationSuggestion(QString title, QString detail,
                                                             QString path, std::int64_t bytes,
                                                             QString recommendation, QString reason)
    : id(newUuid()), title(std::move(title)), detail(std::move(detail)), path(std::move(path)),
      bytes(bytes), recommendation(std::move(recommendation)), reason(std::move(reason)),
      file(SeenFile::at(this->path, bytes)) {}

// The id takes part, so suggestions built separately from identical values still differ. file is
// compared by SeenFile's defaulted ==, exact on every field.
bool StorageOptimizationSuggestion::operator==(const StorageOptimizationSuggestion &other) const {
  return fieldEquals(id, other.id) && fieldEquals(title, other.title) &&
         fieldEquals(detail, other.detail) && fieldEquals(path, other.path) &&
         fieldEquals(bytes, other.bytes) && fieldEquals(recommendation, other.recommendation) &&
         fieldEquals(reason, other.reason) && file == other.file;
}

// file is left out of the hash; equal suggestions still hash alike because the hashed fields are a
// subset of the compared ones.
std::size_t StorageOptimizationSuggestion::hash() const {
  return hashFields(id, title, detail, path, bytes, recommendation, reason);
}
