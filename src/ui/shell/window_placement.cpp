#include "ui/shell/window_placement.h"

WindowPlacement firstPlacement(const QRect &available, QSize preferred, QSize minimum,
                               const QMargins &frame) {
  const QRect room = available.marginsRemoved(frame);
  if (room.width() < minimum.width() || room.height() < minimum.height()) return {room, true};
  const QSize size = preferred.boundedTo(room.size()).expandedTo(minimum);
  const QPoint topLeft(room.left() + (room.width() - size.width()) / 2,
                       room.top() + (room.height() - size.height()) / 2);
  return {QRect(topLeft, size), false};
}
