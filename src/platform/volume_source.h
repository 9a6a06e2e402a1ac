#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

// Capacity of one volume in bytes; a figure the host did not give is absent.
struct VolumeCapacity {
  std::optional<std::uint64_t> totalBytes;
  // What ordinary (unprivileged) use may still fill.
  std::optional<std::uint64_t> availableBytes;
  // What files take, as df counts it: total less the free blocks (the blocks
  // reserved for root count as free, not used).
  std::optional<std::uint64_t> usedBytes;
};

// Capacity of the volume that holds the user's home folder. Absent when the
// volume could not be queried. Safe to call from several threads at once.
class VolumeSource {
public:
  virtual ~VolumeSource() = default;
  virtual std::optional<VolumeCapacity> readHomeVolumeCapacity() = 0;
};

// statvfs of the home folder (by the bytes of HOME, or a given
// folder). statvfs of the folder itself, rather than of a mount point found by
// name, stays right under bind mounts. Available space is f_bavail: the
// blocks reserved for root are not the user's to fill.
class StatvfsVolumeSource final : public VolumeSource {
public:
  explicit StatvfsVolumeSource(QString folder = {});
  std::optional<VolumeCapacity> readHomeVolumeCapacity() override;

private:
  QString folder_;
};

std::shared_ptr<VolumeSource> makeHomeVolumeSource();
