#pragma once

#include "platform/volume_source.h"

#include <optional>

// The test double: fixed figures, or a failed query.
class FixedVolumeSource final : public VolumeSource {
public:
  explicit FixedVolumeSource(std::optional<VolumeCapacity> capacity) : capacity_(capacity) {}
  std::optional<VolumeCapacity> readHomeVolumeCapacity() override { return capacity_; }

private:
  std::optional<VolumeCapacity> capacity_;
};
