#pragma once

#include "sampling/memory_page_counts.h"

#include <QHash>
#include <QString>
#include <cstdint>

// "Key:   value kB" lines of /proc/meminfo as key -> value (kB for the keys
// used here). Lines whose value is not a whole number are skipped.
QHash<QString, std::int64_t> parseMeminfo(const QString &meminfo);

// /proc/meminfo mapped onto the categories the memory figures use. One page is
// one KiB, so meminfo's figures are page counts as they stand, with nothing
// rounded:
//   installed     = MemTotal
//   free          = MemFree, but no more than MemAvailable
//   speculative   = MemAvailable - free  (so free + speculative = MemAvailable,
//                   the memory the kernel can hand out without swapping)
//   active        = Active (both anonymous and file-backed, like the Mac's)
//   wired         = Unevictable + SUnreclaim + KernelStack + PageTables: memory
//                   that can be neither reclaimed nor paged out
//   compressor    = Zswap (the compressed pool), 0 where the kernel has none
// These lists do not overlap, so nothing is counted twice. Without
// MemAvailable (kernels before 3.14) only MemFree counts as free.
MemoryPageCounts memoryPagesFromMeminfo(const QString &meminfo);

// The Mac's sentence from MemAvailable / MemTotal:
// "System-wide memory free percentage: N%" (N truncated, 0 to 100), or the
// empty text when MemTotal is missing or 0.
QString meminfoPressureSentence(const QString &meminfo);
