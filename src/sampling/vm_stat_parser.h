#pragma once

#include "sampling/memory_page_counts.h"

#include <QHash>
#include <QString>
#include <cstdint>

// The page size vm_stat states ("page size of N bytes"), or 4096 when it
// states none that parses. Whether the figure is sane is the arithmetic's call.
std::int64_t parseVmStatPageSize(const QString &vmStat);

// "Key: value" lines: the key is the text before the first colon, unchanged;
// the value is the numeric characters after it joined ("12,345." is 12345).
// Lines without a key, a value or digits that parse are skipped; a later line
// replaces an earlier one with the same key.
QHash<QString, std::int64_t> parseVmStatCounts(const QString &vmStat);

// Installed bytes from sysctl plus vm_stat's page size and the five counts the
// figures use (a missing key counts 0).
MemoryPageCounts memoryPagesFromVmStat(double physicalBytes, const QString &vmStat);
