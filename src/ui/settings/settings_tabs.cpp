#include "ui/settings/settings_tabs.h"

#include <QGuiApplication>
#include <QPushButton>

#include "ui/kit/theme.h"

void markDestructive(QPushButton *button, bool destructive) {
  button->setProperty("destructive", destructive);
  const QColor color =
      destructive ? SystemStyle::red() : QGuiApplication::palette().color(QPalette::ButtonText);
  QPalette palette = button->palette();
  if (palette.color(QPalette::ButtonText) == color) return;
  palette.setColor(QPalette::ButtonText, color);
  button->setPalette(palette);
}
