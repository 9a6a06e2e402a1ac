#include "platform/volume_source.h"

#include "platform/xdg_paths.h"

#include <QFile>
#include <sys/statvfs.h>

namespace {

std::optional<std::uint64_t> bytesOf(std::uint64_t blocks, std::uint64_t blockSize) {
  std::uint64_t bytes = 0;
  if (__builtin_mul_overflow(blocks, blockSize, &bytes)) return std::nullopt;
  return bytes;
}

} // namespace

StatvfsVolumeSource::StatvfsVolumeSource(QString folder) : folder_(std::move(folder)) {}

std::optional<VolumeCapacity> StatvfsVolumeSource::readHomeVolumeCapacity() {
  // The home folder by its bytes: a name that is not valid text still names it.
  const QByteArray folder = folder_.isEmpty() ? homeFolderBytes() : QFile::encodeName(folder_);
  struct statvfs info {};
  if (statvfs(folder.constData(), &info) != 0) return std::nullopt;
  // f_frsize is the unit of the block counts; some old file systems leave it 0.
  const std::uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  const std::uint64_t usedBlocks = info.f_blocks >= info.f_bfree ? info.f_blocks - info.f_bfree : 0;
  return VolumeCapacity{bytesOf(info.f_blocks, unit), bytesOf(info.f_bavail, unit),
                        bytesOf(usedBlocks, unit)};
}

std::shared_ptr<VolumeSource> makeHomeVolumeSource() {
  return std::make_shared<StatvfsVolumeSource>();
}
