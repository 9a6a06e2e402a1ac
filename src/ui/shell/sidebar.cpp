#include "ui/shell/sidebar.h"

#include <QEvent>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "monitor/system_monitor.h"
#include "ui/kit/accessible_roles.h"
#include "ui/kit/choice_button.h"
#include "ui/kit/symbol_icon.h"
#include "ui/kit/theme.h"
#include "ui/shell/route_labels.h"

namespace {
constexpr int kMinimumWidth = 180;
constexpr int kIdealWidth = 210;
} // namespace

Sidebar::Sidebar(SystemMonitor &monitor, QWidget *parent) : QWidget(parent), monitor_(monitor) {
  setObjectName(QStringLiteral("sidebar"));
  // The routes are the window's pages: one of them is the page shown.
  accessible_roles::markPageTabList(this, QStringLiteral("Pages"));
  setMinimumWidth(kMinimumWidth);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

  auto *list = new QVBoxLayout(this);
  list->setContentsMargins(10, 12, 10, 12);
  list->setSpacing(2);
  for (AppRoute route : sidebarRoutes()) {
    auto *row = new ChoiceButton(this);
    row->setObjectName(sidebarIdentifier(route));
    row->setText(title(route));
    row->setAccessibleName(title(route));
    row->setProperty("symbolName", routeSystemImage(route));
    row->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    row->setAutoRaise(true);
    // A click takes the focus, as a tab does: the keyboard follows the user
    // to the page they chose, instead of staying on a control of the page
    // they left or one scrolled out of sight, where Space would press it.
    row->setFocusPolicy(Qt::StrongFocus);
    accessible_roles::markPageTab(row);
    row->installEventFilter(this);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    list->addWidget(row);
    rows_.append({route, row});
    // The store decides what is selected; the click only asks for it.
    connect(row, &QToolButton::clicked, this, [this, route] { choose(route); });
  }
  list->addStretch(1);
}

QSize Sidebar::sizeHint() const {
  return {kIdealWidth, QWidget::sizeHint().height()};
}

QToolButton *Sidebar::row(AppRoute route) const {
  for (const auto &[rowRoute, button] : rows_)
    if (rowRoute == route) return button;
  return nullptr;
}

void Sidebar::choose(AppRoute row) {
  // Choosing the row that is already selected changes nothing, so the
  // Optimize row leaves whichever workflow is open in place.
  if (sidebarRow(monitor_.selectedRoute()) != row)
    monitor_.assignSelectedRoute(routeForSidebarRow(row));
  sync();
}

// Return opens the focused row's page as Space does: a row is a choice of
// page, and Return is the key a list's row answers.
bool Sidebar::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    auto *row = qobject_cast<QAbstractButton *>(watched);
    if (enter && row && !(key->modifiers() & ~Qt::KeypadModifier)) {
      if (!key->isAutoRepeat() && row->isEnabled()) row->click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void Sidebar::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (changesLook(event)) sync();
}

void Sidebar::sync() {
  const AppRoute selected = sidebarRow(monitor_.selectedRoute());
  for (const auto &[route, button] : rows_) {
    // A click toggles the row by itself; the store's route decides.
    {
      const QSignalBlocker blocker(button);
      button->setChecked(route == selected);
    }
    // The chosen row draws its title and symbol on the tint itself; the
    // others are in the primary text colour of the palette now in use.
    const QColor foreground = SystemStyle::primary();
    if (button->palette().color(QPalette::ButtonText) == foreground) continue;
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, foreground);
    palette.setColor(QPalette::WindowText, foreground);
    button->setPalette(palette);
    button->setIcon(symbolIcon(routeSystemImage(route), foreground));
  }
}
