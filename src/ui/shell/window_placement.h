#pragma once

// How big the dashboard window opens on its screen, and the least it may be
// made: inside the free area of the screen (the screen less its panels and
// docks), with the frame the window manager draws around it. Where the window
// opens is the window manager's choice; these only keep it inside.

#include <QMargins>
#include <QRect>
#include <QSize>

// Room for a window manager's title bar and borders until the frame it
// really draws is known: most draw no more.
inline constexpr QMargins kLikelyWindowFrame(4, 32, 4, 8);

struct WindowFit {
  // The window's content, without its frame.
  QSize size;
  // The area cannot hold the smallest window: it opens maximised.
  bool maximized = false;
};

// The preferred size, made smaller where `available` cannot hold it inside
// `frame` but never below `minimum`. An area too small for the minimum gives
// a maximised window as large as the area allows.
WindowFit fitToArea(const QRect &available, QSize preferred, QSize minimum, const QMargins &frame);

// `minimum`, lowered only as far as an area too small for it needs.
QSize minimumForArea(const QRect &available, QSize minimum, const QMargins &frame);

// `framed` moved as little as brings it inside `available`; one larger than
// the area keeps its top left corner, and so its title bar, inside.
QRect keptInside(const QRect &framed, const QRect &available);
