#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <sys/stat.h>

// Whether the copy may be written as an unnamed file first. Folders on file
// systems without O_TMPFILE (FAT, exFAT, NTFS through FUSE) take the named
// way; tests ask for it directly.
enum class UnnamedCopy { whereSupported, never };

// Told, on the copying thread, how many bytes the copy holds after each block.
using CopyProgress = std::function<void(std::int64_t copied)>;

// Copies a regular file to `destination` without ever replacing anything
// there. The source is opened without following a link and without waiting
// (a FIFO put in its place would block a reader for ever) and read only when
// it is a regular file. The copy is written unnamed in the destination folder,
// or under a temporary hidden name there, and given its name only when
// complete and flushed, by a move that never replaces; on any failure the
// temporary file is removed, so nothing half-written stays behind. Only a
// whole copy of the file as it was when opened is kept: exactly the size it
// had then, with the source (by its descriptor) still of that size and with
// the same modification and change times once read; a file written to,
// truncated or touched while it was read leaves no copy, and the reason
// "it changed while it was copied; no copy was kept". Keeps the permission
// bits and the modification time. Paths are the kernel's bytes. When `stop`
// is set meanwhile (at quit), the copy ends after the block it is on, keeps
// nothing and says "the copy was stopped; no copy was kept". Returns why it
// failed, or nothing on success. Blocking; any thread.
std::optional<QString> copyFileWithoutReplacing(const QByteArray &source,
                                                const QByteArray &destination,
                                                UnnamedCopy unnamed = UnnamedCopy::whereSupported,
                                                const CopyProgress &progress = {},
                                                const std::atomic<bool> *stop = nullptr);
std::optional<QString> copyFileWithoutReplacing(const QString &source, const QString &destination);

// The same from a source the caller opened (and checked) and still owns,
// read whole from its start.
std::optional<QString> copyOpenFileWithoutReplacing(
    int sourceFd, const QByteArray &destination, UnnamedCopy unnamed = UnnamedCopy::whereSupported,
    const CopyProgress &progress = {}, const std::atomic<bool> *stop = nullptr);
// The same, the whole copy judged against `seen`: the status of `sourceFd`
// the caller took and checked, so that a write after that check, even one
// before the copy began, leaves no copy.
std::optional<QString> copyOpenFileWithoutReplacing(
    int sourceFd, const struct stat &seen, const QByteArray &destination,
    UnnamedCopy unnamed = UnnamedCopy::whereSupported, const CopyProgress &progress = {},
    const std::atomic<bool> *stop = nullptr);
