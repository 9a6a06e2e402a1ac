#pragma once

#include <QString>
#include <optional>

// Copies a regular file to `destination` without ever replacing anything
// there. The copy is written unnamed in the destination folder and given its
// name only when complete, so a failure leaves nothing behind and an item that
// appears at the name meanwhile is never overwritten. Keeps the permission
// bits and the modification time. Returns why it failed, or nothing on
// success. Blocking; any thread.
std::optional<QString> copyFileWithoutReplacing(const QString &source, const QString &destination);
