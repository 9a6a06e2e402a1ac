/*
 * Turns the latest snapshot into the status-area label, a symbol before the first sample and then
 * the two rounded percentages.
 */
#include "app/menu_bar_label.h"

#include "model/values.h"

#include <cmath>

namespace {

std::optional<std::int64_t> wholePercent(double value) {
  // NaN or infinity gives no figure, shown as "--".
  if (!std::isfinite(value)) return std::nullopt;
  return roundHalfAwayToInt64(value);
}

QString shown(const std::optional<std::int64_t> &percent) {
  return percent ? QString::number(*percent) : QStringLiteral("--");
}

} // namespace

MenuBarLabel menuBarLabel(const std::optional<SystemSnapshot> &snapshot) {
  if (!snapshot) return {QString(), QStringLiteral("speedometer"), std::nullopt, std::nullopt};
  const std::optional<std::int64_t> cpu = wholePercent(snapshot->cpuPercent);
  const std::optional<std::int64_t> memory = wholePercent(snapshot->memory.pressure);
  // For example, CPU 36.5 rounds to 37 and a NaN pressure gives "CPU 37% MEM --%".
  return {QStringLiteral("CPU %1% MEM %2%").arg(shown(cpu), shown(memory)), QString(), cpu, memory};
}
