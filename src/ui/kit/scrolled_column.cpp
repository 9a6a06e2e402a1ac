#include "ui/kit/scrolled_column.h"

#include <QScrollArea>
#include <QWidget>

void setScrolledColumn(QScrollArea *area, QWidget *column) {
  area->viewport()->setAutoFillBackground(false);
  area->setWidget(column);
  // After setWidget, which turned it on.
  column->setAutoFillBackground(false);
}
