#include "ui/kit/palette_follower.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <array>

#include "ui/kit/theme.h"

namespace {

// The colours the kit takes from a palette, in the order a colour is matched
// against them.
std::array<QColor, 10> coloursOf(const QPalette &palette) {
  return {palette.color(QPalette::Window),  palette.color(QPalette::Base),
          SystemStyle::primary(palette),    SystemStyle::secondary(palette),
          SystemStyle::quaternary(palette), SystemStyle::red(palette),
          SystemStyle::orange(palette),     SystemStyle::green(palette),
          SystemStyle::purple(palette),     SystemStyle::pink(palette)};
}

constexpr std::array kGroups{QPalette::Active, QPalette::Inactive, QPalette::Disabled};

// Whether `palette` has `colour` for `role` in every group; sets it where not.
bool setEverywhere(QPalette &palette, QPalette::ColorRole role, const QColor &colour) {
  bool changed = false;
  for (const QPalette::ColorGroup group : kGroups) {
    if (palette.isBrushSet(group, role) && palette.color(group, role) == colour) continue;
    palette.setColor(group, role, colour);
    changed = true;
  }
  return changed;
}

// A window that is never shown. The application tells each of its windows,
// shown or not, of a change of its palette, and no other widget: this one
// learns of a switch once for each switch, whichever windows are open, and
// in between no event reaches it. (A filter on the application, by
// contrast, sees every event of every object to find this rare one.)
class PaletteSwitchListener final : public QWidget {
public:
  PaletteSwitchListener() { setObjectName(QStringLiteral("tarnwick.paletteSwitchListener")); }

  static PaletteSwitchListener &instance() {
    // Kept for the life of the program; a window never shown holds nothing
    // of the window system's.
    static QPointer<PaletteSwitchListener> listener;
    if (!listener) listener = new PaletteSwitchListener;
    return *listener;
  }

  void setColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour) {
    follower(widget).colours.insert(role, Colour{colour, QApplication::palette()});
  }

  void setFollow(QWidget *widget, std::function<void()> follow) {
    follower(widget).follow = std::move(follow);
  }

protected:
  bool event(QEvent *event) override {
    if (event->type() == QEvent::ApplicationPaletteChange) followSwitch();
    return QWidget::event(event);
  }

private:
  struct Colour {
    QColor colour;
    // The application palette it was taken from.
    QPalette takenFrom;
  };
  struct Follower {
    QPointer<QWidget> widget;
    QHash<QPalette::ColorRole, Colour> colours;
    std::function<void()> follow;
  };

  Follower &follower(QWidget *widget) {
    auto found = followers_.find(widget);
    if (found == followers_.end()) {
      found = followers_.insert(widget, Follower{widget, {}, {}});
      connect(widget, &QObject::destroyed, this,
              [this](QObject *ended) { followers_.remove(ended); });
    }
    return *found;
  }

  void followSwitch() {
    const QPalette after = QApplication::palette();
    // A palette set, or a follow, may make or end widgets and set followed
    // colours: the followers are walked from a list of them, passing over
    // those ended meanwhile.
    const QList<const QObject *> keys = followers_.keys();
    for (const QObject *key : keys) {
      const auto found = followers_.find(key);
      if (found == followers_.end() || !found->widget) continue;
      const QPointer<QWidget> widget = found->widget;
      QPalette palette = widget->palette();
      bool changed = false;
      for (auto colour = found->colours.begin(); colour != found->colours.end(); ++colour) {
        if (colour->takenFrom != after) {
          if (const auto same = sameColourIn(colour->takenFrom, after, colour->colour))
            colour->colour = *same;
          colour->takenFrom = after;
        }
        changed |= setEverywhere(palette, colour.key(), colour->colour);
      }
      const std::function<void()> follow = found->follow;
      if (changed) widget->setPalette(palette);
      if (follow && widget) follow();
    }
  }

  QHash<const QObject *, Follower> followers_;
};

} // namespace

std::optional<QColor> sameColourIn(const QPalette &before, const QPalette &after,
                                   const QColor &colour) {
  const auto from = coloursOf(before);
  const auto to = coloursOf(after);
  for (std::size_t i = 0; i < from.size(); ++i)
    if (from[i] == colour) return to[i];
  return std::nullopt;
}

void setFollowedColour(QWidget *widget, std::initializer_list<QPalette::ColorRole> roles,
                       const QColor &colour) {
  QPalette palette = widget->palette();
  bool changed = false;
  for (const QPalette::ColorRole role : roles)
    changed |= setEverywhere(palette, role, colour);
  if (changed) widget->setPalette(palette);
  if (!qApp) return;
  for (const QPalette::ColorRole role : roles)
    PaletteSwitchListener::instance().setColour(widget, role, colour);
}

void onPaletteSwitch(QWidget *widget, std::function<void()> follow) {
  if (!qApp) return;
  PaletteSwitchListener::instance().setFollow(widget, std::move(follow));
}
