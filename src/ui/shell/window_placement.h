#pragma once

// Where the dashboard window first opens: inside the free area of its screen
// (the screen less its panels and docks), with the frame the window manager
// draws around it.

#include <QMargins>
#include <QRect>
#include <QSize>

struct WindowPlacement {
  // The window's content, without its frame.
  QRect geometry;
  // The area cannot hold the smallest window: it opens maximised.
  bool maximized = false;
};

// The preferred size, made smaller where the area cannot hold it inside
// `frame` but never below `minimum`, centred in `available`. An area too
// small for the minimum gives a maximised window over the whole area.
WindowPlacement firstPlacement(const QRect &available, QSize preferred, QSize minimum,
                               const QMargins &frame);
