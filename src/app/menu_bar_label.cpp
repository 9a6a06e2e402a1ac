#include "app/menu_bar_label.h"

#include "model/values.h"

#include <cmath>

namespace {

QString wholePercent(double value) {
  if (!std::isfinite(value)) return QStringLiteral("--");
  return QString::number(roundHalfAwayToInt64(value));
}

} // namespace

MenuBarLabel menuBarLabel(const std::optional<SystemSnapshot> &snapshot) {
  if (!snapshot) return {QString(), QStringLiteral("speedometer")};
  return {QStringLiteral("CPU %1% MEM %2%")
              .arg(wholePercent(snapshot->cpuPercent), wholePercent(snapshot->memory.pressure)),
          QString()};
}
