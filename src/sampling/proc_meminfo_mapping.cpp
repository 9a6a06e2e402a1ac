/*
 * Reads /proc/meminfo text into a key-to-number table. From that table it derives the page counts
 * for memorySnapshotFromPages and a free-percentage sentence. Each public mapper parses the text
 * itself, and any key absent from the table reads as 0 through the QHash::value default.
 */
#include "sampling/proc_meminfo_mapping.h"

#include "model/values.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string_view>

namespace {

// Meminfo reports kB, so a 1024-byte page makes each figure a page count as it stands.
constexpr std::int64_t kMeminfoUnitBytes = 1024;

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::int64_t>::max() : sum;
}

} // namespace

QHash<QString, std::int64_t> parseMeminfo(const QString &meminfo) {
  // Read on every pass, twice: the lines are walked in place and a figure
  // of plain ASCII (every one the kernel writes) is read without a copy.
  QHash<QString, std::int64_t> values;
  values.reserve(64);
  QStringView rest(meminfo);
  while (!rest.isEmpty()) {
    const qsizetype newline = rest.indexOf(u'\n');
    const QStringView line = newline < 0 ? rest : rest.first(newline);
    rest = newline < 0 ? QStringView() : rest.sliced(newline + 1);
    const qsizetype colon = line.indexOf(u':');
    // Skips lines without a colon and lines starting with one, which would give an empty key.
    if (colon <= 0) continue;
    QStringView value = line.sliced(colon + 1).trimmed();
    // " kB" is chopped before trimming again, so "MemTotal:   16384 kB" yields "16384".
    if (value.endsWith(QLatin1String(" kB"))) value.chop(3);
    value = value.trimmed();
    std::array<char, 32> ascii{};
    std::optional<std::int64_t> number;
    // A value of at most 32 ASCII characters is parsed from a stack buffer. Longer or non-ASCII
    // text goes through a QString copy instead.
    if (value.size() <= qsizetype(ascii.size()) &&
        std::all_of(value.begin(), value.end(), [](QChar c) { return c.unicode() < 0x80; })) {
      std::transform(value.begin(), value.end(), ascii.begin(),
                     [](QChar c) { return char(c.unicode()); });
      number = parseInt64(std::string_view(ascii.data(), std::size_t(value.size())));
    } else {
      number = parseInt64(value.toString());
    }
    // Unparsable and negative values are dropped, so later lookups see the key as missing. A
    // repeated key keeps the last value.
    if (!number || *number < 0) continue;
    values.insert(line.first(colon).toString(), *number);
  }
  return values;
}

MemoryPageCounts memoryPagesFromMeminfo(const QString &meminfo) {
  const QHash<QString, std::int64_t> values = parseMeminfo(meminfo);
  const std::int64_t memFree = values.value(QStringLiteral("MemFree"));
  // Defaults to MemFree when MemAvailable is missing, which makes speculative 0.
  const std::int64_t available = values.value(QStringLiteral("MemAvailable"), memFree);

  MemoryPageCounts pages;
  pages.pageSize = kMeminfoUnitBytes;
  pages.physicalBytes = static_cast<double>(values.value(QStringLiteral("MemTotal"))) *
                        static_cast<double>(kMeminfoUnitBytes);
  // With MemFree 2000 and MemAvailable 1500, free is 1500 and speculative 0. With MemFree 1000 and
  // MemAvailable 5000, free is 1000 and speculative 4000.
  pages.free = std::min(memFree, available);
  pages.speculative = available - pages.free;
  pages.active = values.value(QStringLiteral("Active"));
  pages.wired = 0;
  for (const char *key : {"Unevictable", "SUnreclaim", "KernelStack", "PageTables"})
    pages.wired = saturatingAdd(pages.wired, values.value(QLatin1String(key)));
  pages.compressor = values.value(QStringLiteral("Zswap"));
  return pages;
}

QString meminfoPressureSentence(const QString &meminfo) {
  const QHash<QString, std::int64_t> values = parseMeminfo(meminfo);
  const std::int64_t total = values.value(QStringLiteral("MemTotal"));
  // A missing MemTotal reads as 0, so there is no percentage to give.
  if (total <= 0) return {};
  const std::int64_t available =
      values.value(QStringLiteral("MemAvailable"), values.value(QStringLiteral("MemFree")));
  const double percent =
      std::clamp(static_cast<double>(available) / static_cast<double>(total) * 100.0, 0.0, 100.0);
  return QStringLiteral("System-wide memory free percentage: %1%").arg(truncateToInt64(percent));
}
