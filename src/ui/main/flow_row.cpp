/*
 * Lays items out left to right and wraps to a new line when the next item would pass the right
 * edge. arrange both measures and places: setGeometry calls it to place, heightForWidth only to
 * measure. The layout owns its items and deletes them when it is destroyed.
 */
#include "ui/main/flow_row.h"

#include <QWidget>
#include <algorithm>

FlowRow::FlowRow(int spacing, QWidget *parent) : QLayout(parent), gap_(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

FlowRow::~FlowRow() {
  qDeleteAll(items_);
}

void FlowRow::addItem(QLayoutItem *item) {
  items_.append(item);
}

// An out-of-range index gives null, as QLayout expects when it takes items until none are left.
QLayoutItem *FlowRow::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  return items_.takeAt(index);
}

// The minimum is the largest single item, since each item can go on a line of its own.
QSize FlowRow::minimumSize() const {
  QSize size;
  for (const QLayoutItem *item : items_)
    if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
  return size;
}

// The hint is everything on one line: hints 80 and 60 wide with gap 8 give a width of 148.
QSize FlowRow::sizeHint() const {
  int width = 0;
  int height = 0;
  for (const QLayoutItem *item : items_) {
    if (item->isEmpty()) continue;
    width += (width ? gap_ : 0) + item->sizeHint().width();
    height = std::max(height, item->sizeHint().height());
  }
  return {width, height};
}

void FlowRow::setGeometry(const QRect &rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowRow::arrange(const QRect &rect, bool place) const {
  int x = rect.x();
  int y = rect.y();
  int lineHeight = 0;
  for (QLayoutItem *item : items_) {
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    // Wraps only when the line already holds an item; an item wider than the whole rect therefore
    // starts its line alone and is clipped to the rect's width.
    if (x > rect.x() && x + hint.width() > rect.right() + 1) {
      x = rect.x();
      y += lineHeight + gap_;
      lineHeight = 0;
    }
    if (place)
      item->setGeometry(
          QRect(QPoint(x, y), QSize(std::min(hint.width(), rect.width()), hint.height())));
    x += hint.width() + gap_;
    lineHeight = std::max(lineHeight, hint.height());
  }
  // Two lines of height 24 with gap 8 give 56.
  return y + lineHeight - rect.y();
}
