#include "platform/atomic_file.h"

#include <QSaveFile>

std::optional<QString> writeFileAtomically(const QString &filePath, const QByteArray &data) {
  QSaveFile file(filePath);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  if (file.write(data) != data.size() || !file.flush() || file.error() != QFileDevice::NoError) {
    const QString reason = file.errorString();
    file.cancelWriting();
    return reason;
  }
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}
