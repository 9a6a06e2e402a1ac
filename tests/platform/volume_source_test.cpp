#include "platform/volume_source.h"
#include "support/home_by_bytes.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(VolumeSource, StatvfsOfAFolderGivesBothFigures) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::optional<VolumeCapacity> capacity =
      StatvfsVolumeSource(folder.path()).readHomeVolumeCapacity();
  ASSERT_TRUE(capacity && capacity->totalBytes && capacity->availableBytes && capacity->usedBytes);
  EXPECT_GT(*capacity->totalBytes, 0u);
  EXPECT_LE(*capacity->availableBytes, *capacity->totalBytes);
  // As df: used and available leave out only the blocks kept back for root.
  EXPECT_LE(*capacity->usedBytes + *capacity->availableBytes, *capacity->totalBytes);
}

TEST(VolumeSource, AFolderThatIsGoneCannotBeQueried) {
  EXPECT_FALSE(StatvfsVolumeSource("/nonexistent/home").readHomeVolumeCapacity());
}

// By the bytes of HOME: as text, a name that is not valid UTF-8 would name
// another folder, which does not exist.
TEST(VolumeSource, TheHomeFolderIsQueriedByItsBytes) {
  HomeByBytes home("home\xff");
  ASSERT_TRUE(home.isValid());
  const std::optional<VolumeCapacity> capacity = StatvfsVolumeSource().readHomeVolumeCapacity();
  ASSERT_TRUE(capacity && capacity->totalBytes);
  EXPECT_GT(*capacity->totalBytes, 0u);
}

} // namespace
