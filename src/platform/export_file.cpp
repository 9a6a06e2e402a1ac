#include "platform/export_file.h"

#include "platform/atomic_file.h"

#include <QFile>
#include <filesystem>
#include <system_error>

std::optional<QString> createFolderWithParents(const QString &path) {
  std::error_code error;
  const std::filesystem::path folder(QFile::encodeName(path).toStdString());
  std::filesystem::create_directories(folder, error);
  if (error) return QString::fromLocal8Bit(error.message());
  // An existing file of that name is no folder to write into.
  if (!std::filesystem::is_directory(folder, error))
    return QString::fromLocal8Bit(std::make_error_code(std::errc::not_a_directory).message());
  return std::nullopt;
}

std::optional<QString> writeExportedFile(const QString &filePath, const QByteArray &data,
                                         std::optional<QFileDevice::Permissions> permissions) {
  std::error_code error;
  const auto status =
      std::filesystem::symlink_status(QFile::encodeName(filePath).toStdString(), error);
  if (!error && std::filesystem::is_symlink(status))
    return filePath + QStringLiteral(" is a link; it was left as it is");
  return writeFileAtomically(filePath, data, permissions);
}
