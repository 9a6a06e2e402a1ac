#include "ui/kit/palette_follower.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QWidget>
#include <array>

#include "ui/kit/theme.h"

namespace {

// The colours the kit takes from a palette, in the order a colour is matched
// against them.
std::array<QColor, 8> coloursOf(const QPalette &palette) {
  return {palette.color(QPalette::Window),  palette.color(QPalette::Base),
          SystemStyle::primary(palette),    SystemStyle::secondary(palette),
          SystemStyle::quaternary(palette), SystemStyle::red(palette),
          SystemStyle::orange(palette),     SystemStyle::green(palette)};
}

constexpr std::array kRoles{QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                            QPalette::Window,     QPalette::Base, QPalette::Button,
                            QPalette::Highlight,  QPalette::Mid,  QPalette::Light};
constexpr std::array kGroups{QPalette::Active, QPalette::Inactive, QPalette::Disabled};
// The application palette a following widget's colours were last taken
// from (a palette is shared, so each widget keeps only a reference).
const char *const kTakenFrom = "tarnwick.paletteTakenFrom";

// Watches the application for palette changes, once for the program. A
// change of the application's palette reaches a window as such and each
// widget inside as a change of its own palette.
class PaletteFollower : public QObject {
public:
  PaletteFollower() : QObject(qApp) { qApp->installEventFilter(this); }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::PaletteChange && event->type() != QEvent::ApplicationPaletteChange)
      return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget) return false;
    const QVariant takenFrom = widget->property(kTakenFrom);
    if (!takenFrom.isValid()) return false;
    const QPalette before = takenFrom.value<QPalette>();
    const QPalette after = QApplication::palette();
    if (before == after) return false;
    widget->setProperty(kTakenFrom, after);
    QPalette palette = widget->palette();
    bool changed = false;
    for (const QPalette::ColorGroup group : kGroups) {
      for (const QPalette::ColorRole role : kRoles) {
        // Only what was set on the widget itself: what it inherits follows
        // by itself.
        if (!palette.isBrushSet(group, role)) continue;
        const QColor colour = palette.color(group, role);
        const std::optional<QColor> followed = sameColourIn(before, after, colour);
        if (!followed || *followed == colour) continue;
        palette.setColor(group, role, *followed);
        changed = true;
      }
    }
    if (changed) widget->setPalette(palette);
    return false;
  }
};

} // namespace

std::optional<QColor> sameColourIn(const QPalette &before, const QPalette &after,
                                   const QColor &colour) {
  const std::array<QColor, 8> from = coloursOf(before);
  const std::array<QColor, 8> to = coloursOf(after);
  for (std::size_t i = 0; i < from.size(); ++i)
    if (from[i] == colour) return to[i];
  return std::nullopt;
}

void followApplicationPalette(QWidget *widget) {
  if (!qApp) return;
  static QPointer<PaletteFollower> follower;
  if (!follower) follower = new PaletteFollower;
  widget->setProperty(kTakenFrom, QApplication::palette());
}
