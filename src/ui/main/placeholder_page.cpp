/*
 * Builds a route's page as one placeholder card with the route's title and symbol. The page's
 * object name is "page." followed by the route's raw value.
 */
#include "ui/main/placeholder_page.h"

#include <QVBoxLayout>

#include "ui/main/placeholder_card.h"
#include "ui/main/route_labels.h"

PlaceholderPage::PlaceholderPage(AppRoute route, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("page.") + rawValue(route));
  auto *stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->addWidget(new PlaceholderCard(title(route), routeSystemImage(route), this));
}
