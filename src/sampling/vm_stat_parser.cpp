#include "sampling/vm_stat_parser.h"

#include "model/values.h"

#include <QRegularExpression>
#include <string>

std::int64_t parseVmStatPageSize(const QString &vmStat) {
  // One compiled pattern per thread: readers run on several pool threads.
  thread_local const QRegularExpression pattern(QStringLiteral("page size of (\\d+) bytes"));
  const QRegularExpressionMatch match = pattern.match(vmStat);
  if (!match.hasMatch()) return kFallbackPageSize;
  return parseInt64(match.captured(1)).value_or(kFallbackPageSize);
}

QHash<QString, std::int64_t> parseVmStatCounts(const QString &vmStat) {
  QHash<QString, std::int64_t> counts;
  for (QStringView line : QStringView(vmStat).split(u'\n', Qt::SkipEmptyParts)) {
    // Leading colons give empty pieces, which do not count as the split.
    qsizetype keyStart = 0;
    while (keyStart < line.size() && line[keyStart] == u':')
      ++keyStart;
    const qsizetype colon = line.indexOf(u':', keyStart);
    if (colon < 0 || colon + 1 >= line.size()) continue;
    // Blanks, separators and the closing full stop fall away. Numeric characters
    // other than 0-9 (fractions, other scripts) make the value unparsable.
    std::string digits;
    bool foreignNumeral = false;
    for (const uint codePoint : line.sliced(colon + 1).toUcs4()) {
      if (codePoint >= '0' && codePoint <= '9')
        digits.push_back(static_cast<char>(codePoint));
      else if (QChar::isNumber(codePoint))
        foreignNumeral = true;
    }
    const auto value = foreignNumeral ? std::nullopt : parseInt64(digits);
    if (!value) continue;
    counts.insert(line.sliced(keyStart, colon - keyStart).toString(), *value);
  }
  return counts;
}

MemoryPageCounts memoryPagesFromVmStat(double physicalBytes, const QString &vmStat) {
  const QHash<QString, std::int64_t> counts = parseVmStatCounts(vmStat);
  MemoryPageCounts pages;
  pages.physicalBytes = physicalBytes;
  pages.pageSize = parseVmStatPageSize(vmStat);
  pages.free = counts.value(QStringLiteral("Pages free"));
  pages.speculative = counts.value(QStringLiteral("Pages speculative"));
  pages.wired = counts.value(QStringLiteral("Pages wired down"));
  pages.compressor = counts.value(QStringLiteral("Pages occupied by compressor"));
  pages.active = counts.value(QStringLiteral("Pages active"));
  return pages;
}
