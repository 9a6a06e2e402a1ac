#pragma once

// The real main window on a store built from test doubles, shown offscreen
// with "--ui-testing" (no first-run wizard) and a fixed clock. Page tests
// derive from it and add what their page needs.

#include <QCoreApplication>
#include <QLabel>
#include <QSize>
#include <functional>
#include <memory>

#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "ui/kit/recording_update_check.h"
#include "ui/shell/main_window.h"

// The size the pages are tested at: the window's preferred size.
inline constexpr QSize kTestWindowSize(1240, 820);

struct WindowHarness {
  MonitorDoubles doubles;
  RecordingUpdateCheck updates;
  std::unique_ptr<SystemMonitor> monitor;
  std::unique_ptr<MainWindow> window;

  // `configure` may swap services (a launcher, a secret store) before the
  // store is made.
  explicit WindowHarness(
      double now, const std::function<void(MonitorDoubles &, MonitorServices &)> &configure = {}) {
    doubles.arguments << QStringLiteral("--ui-testing");
    doubles.clock->set(now);
    MonitorServices services = doubles.services();
    if (configure) configure(doubles, services);
    monitor = std::make_unique<SystemMonitor>(services);
    window = std::make_unique<MainWindow>(*monitor, updates);
    // The offscreen screen is smaller than the window's minimum, where the
    // window would open maximised over it: the pages are tested at the
    // window's preferred size.
    window->resize(kTestWindowSize);
    window->show();
    // The application starts the store's sampling when its first window
    // shows; here nothing does, and nothing may: a pass from the 4-second
    // timer landing mid-test would overwrite the state a test publishes, and
    // change the screen between two grabs of one state. Should showing ever
    // start it, the live loop ends here, as it does at quit, and the pass
    // already under way lands now. A test that wants a pass asks for one.
    monitor->stop();
    monitor->waitForBackgroundWork();
    QCoreApplication::processEvents();
  }
  ~WindowHarness() {
    window.reset();
    monitor->waitForBackgroundWork();
  }

  // Publishes a first sample, so the pages exist, and shows `route`.
  void showRoute(AppRoute route, const SystemSnapshot &sample) {
    monitor->assignSnapshot(sample);
    monitor->assignSelectedRoute(route);
    QCoreApplication::processEvents();
  }

  template <typename T = QWidget> T *find(const QString &name) const {
    return window->findChild<T *>(name);
  }
  QString text(const QString &name) const {
    const auto *label = find<QLabel>(name);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
  }
};
