/*
 * Sizes the window's content to the screen's free area less the frame, and moves a framed
 * rectangle the least distance that keeps it inside that area.
 */
#include "ui/shell/window_placement.h"

#include <algorithm>

WindowFit fitToArea(const QRect &available, QSize preferred, QSize minimum, const QMargins &frame) {
  const QSize room = available.marginsRemoved(frame).size();
  if (room.width() < minimum.width() || room.height() < minimum.height()) return {room, true};
  return {preferred.boundedTo(room).expandedTo(minimum), false};
}

QSize minimumForArea(const QRect &available, QSize minimum, const QMargins &frame) {
  return minimum.boundedTo(available.marginsRemoved(frame).size());
}

QRect keptInside(const QRect &framed, const QRect &available) {
  QRect kept = framed;
  // The inner min pulls the left edge back far enough for the right edge to fit, and the outer max
  // wins when the window is wider than the area. For an area 0..999, width 1200 at x 900 gives
  // min(900, -200) = -200, then max(-200, 0) = 0.
  kept.moveLeft(
      std::max(std::min(framed.left(), available.right() + 1 - framed.width()), available.left()));
  kept.moveTop(
      std::max(std::min(framed.top(), available.bottom() + 1 - framed.height()), available.top()));
  return kept;
}
