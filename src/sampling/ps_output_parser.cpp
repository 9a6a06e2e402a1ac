#include "sampling/ps_output_parser.h"

#include "model/values.h"
#include "sampling/decimal_integer_text.h"

#include <array>

namespace {

constexpr double kKilobytesToMB = 0.0009765625; // 1 / 1024

// Four blank-separated fields (runs of blanks count as one) and the rest of
// the line after the blank that ends the fourth. Absent when the line has
// fewer than five non-empty pieces.
std::optional<std::array<QStringView, 5>> splitRow(QStringView line) {
  std::array<QStringView, 5> pieces;
  qsizetype position = 0;
  for (int field = 0; field < 4; ++field) {
    while (position < line.size() && line[position] == u' ')
      ++position;
    const qsizetype start = position;
    while (position < line.size() && line[position] != u' ')
      ++position;
    if (position == start || position == line.size()) return std::nullopt;
    pieces[field] = line.sliced(start, position - start);
    ++position; // the one blank that ends the field
  }
  if (position >= line.size()) return std::nullopt;
  pieces[4] = line.sliced(position);
  return pieces;
}

} // namespace

QStringList psArguments() {
  return {QStringLiteral("-axo"), QStringLiteral("pid=,pcpu=,pmem=,rss=,comm=")};
}

QList<ProcessSample> parsePsOutput(const QString &output) {
  QList<ProcessSample> rows;
  for (QStringView line : QStringView(output).split(u'\n', Qt::SkipEmptyParts)) {
    const auto pieces = splitRow(line);
    if (!pieces) continue;
    const auto pid = parseDecimalInteger((*pieces)[0]);
    const auto cpu = parseDouble((*pieces)[1]);
    const auto memoryPercent = parseDouble((*pieces)[2]);
    const auto kilobytes = parseDouble((*pieces)[3]);
    if (!pid || !cpu || !memoryPercent || !kilobytes) continue;
    const QString command = (*pieces)[4].toString();
    rows.append(
        ProcessSample(*pid, *cpu, *memoryPercent, *kilobytes * kKilobytesToMB, command, command));
  }
  return rows;
}
