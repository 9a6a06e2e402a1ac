#pragma once

// A file changed the way a program saving over it and then putting its old
// times back changes it: the same name, inode and size, other bytes, and the
// same modification time. Only the change time (ctime) tells.

#include <QByteArray>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

// Writes `bytes` at `offset` into the file at `path` and puts its access and
// modification times back. A kernel that stamps changes with its coarse clock
// would give a change within the same tick the old change time again, so
// this first waits (a tick at most) for that clock to pass it.
inline void rewriteKeepingItsTimes(const QByteArray &path, const QByteArray &bytes, off_t offset) {
  struct stat before {};
  ASSERT_EQ(::stat(path.constData(), &before), 0);
  for (int wait = 0; wait < 1000; ++wait) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (now.tv_sec > before.st_ctim.tv_sec ||
        (now.tv_sec == before.st_ctim.tv_sec && now.tv_nsec > before.st_ctim.tv_nsec))
      break;
    ::usleep(500);
  }
  const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::pwrite(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()), offset),
            bytes.size());
  const timespec times[2] = {before.st_atim, before.st_mtim};
  EXPECT_EQ(::futimens(fd, times), 0);
  ::close(fd);
  struct stat after {};
  ASSERT_EQ(::stat(path.constData(), &after), 0);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}
