#pragma once

// The tray icon's picture. A tray gives an icon 16 to 24 pixels on a panel
// that may be light or dark, where the menu bar's text would be a smudge:
// so the figures are drawn as two level bars, CPU on the left and memory on
// the right, filled from the bottom in green, or orange from the warning
// threshold on (as the panel's bars are). Before the first sample the
// speedometer stands for them. Every shape is a dark body inside a light
// rim, so it reads on a light panel by its body and on a dark one by its rim.
// The figures as text stay in the tooltip.

#include "app/menu_bar_label.h"

#include <QIcon>

QIcon trayIconPicture(const MenuBarLabel &label, double warningThreshold);
