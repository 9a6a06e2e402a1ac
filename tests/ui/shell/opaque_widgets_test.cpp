// Which widgets of the window tell Qt they paint every pixel of themselves.
// Qt paints such a widget's part, with every widget inside it, in a pass of
// its own, and a widget asked to repaint during that pass is painted whole,
// past the scroll area that shows only part of it: item views ask exactly
// that when they carry out a pending relayout as they are painted. So only
// widgets that hold no other widgets may say they are opaque.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "support/window_harness.h"
#include "ui/shell/main_window.h"

namespace {

constexpr double kNow = 800000000.0;

bool claimsOpaque(const QWidget *widget) {
  if (widget->testAttribute(Qt::WA_OpaquePaintEvent)) return true;
  return widget->autoFillBackground() &&
         widget->palette().brush(widget->backgroundRole()).isOpaque();
}

TEST(OpaqueWidgets, NoWidgetThatHoldsOthersClaimsToBeOpaque) {
  WindowHarness h(kNow);
  SystemSnapshot s;
  s.sampledAt = kNow;
  for (int i = 0; i < 40; ++i)
    s.topProcesses << ProcessSample(1000 + i, 40.0 / (i + 1), 0.1, 10, "/usr/bin/tool", {});
  h.monitor->assignLatestProcesses(s.topProcesses);
  for (AppRoute route : allAppRoutes) {
    h.showRoute(route, s);
    for (const QWidget *widget : h.window->findChildren<QWidget *>()) {
      if (!widget->isVisibleTo(h.window.get()) || !claimsOpaque(widget)) continue;
      const QList<QWidget *> inside = widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
      EXPECT_TRUE(inside.isEmpty())
          << rawValue(route).toStdString() << ": " << widget->metaObject()->className() << " "
          << widget->objectName().toStdString() << " in "
          << widget->parentWidget()->objectName().toStdString() << " holds " << inside.size()
          << " widgets";
    }
  }
}

} // namespace
