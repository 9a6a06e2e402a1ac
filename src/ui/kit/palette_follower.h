#pragma once

// A colour set on a widget's palette stays as it was set, and a palette set
// on a widget does not follow the application's: when the desktop switches
// between light and dark while a window is open, the colours a widget took
// from the application's palette (its primary, secondary or quaternary text,
// the window or control background, the system red, orange, green, purple
// or pink) would keep the old palette's. A colour set through
// setFollowedColour becomes the same colour of the new palette instead; a
// colour of its own (the tint, a fixed colour) is set again as it is,
// whatever the switch did to the widget's palette.
//
// The follower learns of a switch once, when it happens, and costs nothing
// in between: no event of any other kind passes through it.

#include <QPalette>
#include <functional>
#include <initializer_list>
#include <optional>

class QWidget;

// Sets `roles` of `widget`'s palette to `colour` in every colour group, and
// keeps them so across switches of the application's palette.
void setFollowedColour(QWidget *widget, std::initializer_list<QPalette::ColorRole> roles,
                       const QColor &colour);

// Calls `follow` once for each switch of the application's palette while
// `widget` lives (a second call for the same widget replaces the first, an
// empty one ends it), after the followed colours are set: for what a widget
// keeps from the palette beyond them, such as a picture drawn in its colours.
void onPaletteSwitch(QWidget *widget, std::function<void()> follow);

// `colour` as it is in `after` when it is one of the colours taken from
// `before` (the first of them that matches); nothing when it is none.
std::optional<QColor> sameColourIn(const QPalette &before, const QPalette &after,
                                   const QColor &colour);
