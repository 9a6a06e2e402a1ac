#pragma once

// The page of a workspace route whose content is not built yet: one card
// with the route's title and symbol.

#include <QWidget>

#include "monitor/app_route.h"

class PlaceholderPage : public QWidget {
  Q_OBJECT
public:
  explicit PlaceholderPage(AppRoute route, QWidget *parent = nullptr);
};
