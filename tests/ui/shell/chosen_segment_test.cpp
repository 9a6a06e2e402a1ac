// Which page, workflow, settings tab or autonomy mode is chosen shows by the
// chosen segment (or sidebar row) itself, in the light palette and in dark
// ones: its fill stands 3:1 from every other segment's, its title reads on
// it at 4.5:1, and with the keyboard on it a ring stands out from the fill.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include "monitor/system_monitor.h"
#include "support/contrast_checks.h"
#include "support/system_palettes.h"
#include "support/window_harness.h"
#include "ui/shell/sheet_host.h"

namespace {

// The same instant goes to the harness and is stamped on every sample, so the two agree on the
// time.
constexpr double kNow = 800000000.0;

// A minimal snapshot handed to showRoute for each picker; fields not set here keep their default
// values.
SystemSnapshot sample() {
  SystemSnapshot s;
  s.cpuPercent = 12;
  s.memory = MemorySnapshot(16, 8, 8, 1, 1, 40);
  s.disk = DiskSnapshot(500, 120);
  s.sampledAt = kNow;
  return s;
}

// The widget's rectangle in its top-level window's coordinates, so it indexes straight into an
// image grabbed from that window.
QRect inWindow(const QWidget *widget) {
  return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// Tab from where the focus is until it reaches `target`.
bool tabTo(QWidget *target) {
  QWidget *window = target->window();
  window->activateWindow();
  if (!QTest::qWaitForWindowActive(window)) return false;
  // Capped at 400 presses, so a target outside the tab chain fails the check instead of looping
  // forever; with no focus widget the key goes to the window itself.
  for (int i = 0; i < 400 && QApplication::focusWidget() != target; ++i) {
    QWidget *focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : window, Qt::Key_Tab);
  }
  // Lets pending focus events land before the final comparison.
  QCoreApplication::processEvents();
  return QApplication::focusWidget() == target;
}

TEST(ChosenSegment, StandsOutInTheLightAndTheDarkPalettes) {
  // Each picker names the route that shows it, whether the settings sheet must be open, and the
  // object name of the widget whose direct checkable children are its segments.
  const struct {
    const char *what;
    AppRoute route;
    bool inSettings;
    const char *container;
  } pickers[] = {
      {"the sidebar", AppRoute::optimizationSuggestions, false, "sidebar"},
      {"Optimize Workspace", AppRoute::optimizationSuggestions, false, "optimize.workspace"},
      {"Autonomy", AppRoute::aiAdvisor, false, "ai.autonomy"},
      {"Settings Section", AppRoute::settings, true, "settings.tabs"},
      {"Advisor Autonomy", AppRoute::settings, true, "settings.ai.autonomy"},
  };
  for (const system_palettes::Named &palette : system_palettes::lightAndDark()) {
    SCOPED_TRACE(palette.name);
    const system_palettes::Scoped scoped(palette.palette);
    WindowHarness h(kNow);
    h.window->resize(1440, 900);
    // One autonomy mode set for the whole harness, so the autonomy pickers start from the same
    // checked segment in every palette.
    h.monitor->setAIAutonomyMode(AIAutonomyMode::trusted);
    for (const auto &picker : pickers) {
      SCOPED_TRACE(picker.what);
      h.showRoute(picker.route, sample());
      // The settings tab is pinned to "AI" before the sheet opens, so the two settings pickers are
      // shown.
      h.monitor->assignSettingsTab(QStringLiteral("AI"));
      h.monitor->assignShowSettings(picker.inSettings);
      QCoreApplication::processEvents();
      auto *container = h.find<QWidget>(QString::fromLatin1(picker.container));
      ASSERT_NE(container, nullptr);
      ASSERT_TRUE(container->isVisible());
      QAbstractButton *chosen = nullptr;
      QList<QAbstractButton *> others;
      // Only direct children count, and non-checkable buttons are skipped, so nested controls and
      // plain buttons never take part.
      for (QAbstractButton *button :
           container->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly)) {
        if (!button->isCheckable()) continue;
        if (button->isChecked())
          chosen = button;
        else
          others << button;
      }
      ASSERT_NE(chosen, nullptr);
      ASSERT_FALSE(others.isEmpty());

      // Faces measured inside the style's rims.
      const QImage shown =
          container->window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
      // Inset 3 pixels per side, so a 100×30 segment is measured over its inner 94×24.
      const QRect chosenFace = inWindow(chosen).adjusted(3, 3, -3, -3);
      // The commonest colour of the inset face is taken as the fill, so the title's fewer pixels
      // do not sway it.
      const QColor fill = contrast_checks::commonest(shown, chosenFace);
      for (QAbstractButton *other : others) {
        const QColor face =
            contrast_checks::commonest(shown, inWindow(other).adjusted(3, 3, -3, -3));
        EXPECT_GE(contrast_checks::ratio(fill, face), 3.0)
            << chosen->text().toStdString() << " " << fill.name().toStdString() << " beside "
            << other->text().toStdString() << " " << face.name().toStdString();
      }
      // The title must reach 4.5:1 against that fill over the same inset face.
      EXPECT_GE(contrast_checks::strongest(shown, chosenFace, fill), 4.5)
          << "the title of " << chosen->text().toStdString() << " on " << fill.name().toStdString();

      // Grabbed before tabbing, so the focused grab is compared with the same segment unfocused.
      const QImage idle = chosen->grab().toImage();
      const bool reached = tabTo(chosen);
      EXPECT_TRUE(reached) << "Tab never reaches " << chosen->text().toStdString();
      const QImage focused = chosen->grab().toImage();
      if (reached) {
        // Enough pixels must change under focus to cover the inset rectangle's perimeter, about
        // one full ring.
        EXPECT_GE(contrast_checks::standingOut(idle, focused, focused.rect()),
                  contrast_checks::perimeter(focused.rect().adjusted(3, 3, -3, -3)))
            << "no focus ring to be seen on " << chosen->text().toStdString();
      }
      // Closes the sheet so the next picker starts from the plain window.
      h.monitor->assignShowSettings(false);
      QCoreApplication::processEvents();
    }
  }
}

} // namespace
