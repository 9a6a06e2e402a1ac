#include "remote/ssh_public_key.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

std::optional<QString> readKeyFile(const QString &path) {
  // Only regular files: a FIFO or device under that name would block the
  // start-up probe on the main thread.
  if (!QFileInfo(path).isFile()) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(bytes);
  if (utf8.hasError()) return std::nullopt;
  const QString key = text.trimmed();
  if (key.isEmpty()) return std::nullopt;
  return key;
}

} // namespace

std::optional<QString> localSSHPublicKey(const QString &homePath) {
  // An empty path would read the working folder's .ssh.
  if (homePath.isEmpty()) return std::nullopt;
  const QDir home(homePath);
  for (const char *name : {".ssh/id_ed25519.pub", ".ssh/id_rsa.pub"})
    if (auto key = readKeyFile(home.filePath(QString::fromLatin1(name)))) return key;
  return std::nullopt;
}
