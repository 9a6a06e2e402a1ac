/*
 * Writes data to a path through QSaveFile's temporary file, so the target is replaced only on
 * commit; returns the error text on failure and nullopt on success.
 */
#include "platform/atomic_file.h"

#include <QSaveFile>

std::optional<QString> writeFileAtomically(const QString &filePath, const QByteArray &data,
                                           std::optional<QFileDevice::Permissions> permissions) {
  QSaveFile file(filePath);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  // On the open temporary file, so by its descriptor.
  if (permissions && !file.setPermissions(*permissions)) {
    const QString reason = file.errorString();
    file.cancelWriting();
    return reason;
  }
  // A short write, a failed flush or a latched error cancels the write, leaving the target
  // untouched.
  if (file.write(data) != data.size() || !file.flush() || file.error() != QFileDevice::NoError) {
    const QString reason = file.errorString();
    file.cancelWriting();
    return reason;
  }
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}
