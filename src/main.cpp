#include "app/first_paint_probe.h"
#include "app/single_instance.h"
#include "app/tarnwick_app.h"
#include "app/termination_signal_watcher.h"

#include "monitor/system_monitor.h"
#include "platform/json_file_preferences.h"
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
  // Answered before anything starts, so a check of an installed copy needs
  // no display and touches no settings.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0)
      return std::printf("Tarnwick %s\n", TARNWICK_VERSION) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
  }
  QElapsedTimer sinceMain;
  sinceMain.start();
  // First, so a signal during the rest of start-up is kept for the quit path.
  TerminationSignalWatcher termination;
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tarnwick"));
  QApplication::setApplicationVersion(QStringLiteral(TARNWICK_VERSION));

  termination.listen();
  QObject::connect(&termination, &TerminationSignalWatcher::terminationRequested, &application,
                   &QCoreApplication::quit);

  // One copy per settings folder: a later launch shows the running copy's
  // window and ends.
  SingleInstance instance(JsonFilePreferences::defaultFilePath());
  switch (instance.claim()) {
  case SingleInstance::Role::first:
    break;
  case SingleInstance::Role::handedOver:
    return 0;
  case SingleInstance::Role::unreachable:
    std::fprintf(stderr, "Tarnwick is already running with these settings but did not answer.\n");
    return 1;
  }

  TarnwickApp app(MonitorServices::production(QCoreApplication::arguments()));
  QObject::connect(&instance, &SingleInstance::activationRequested, &app,
                   &TarnwickApp::bringMainWindowToFront);
  installFirstPaintProbeIfAsked(sinceMain);
  app.openMainWindow();
  // Read by an event loop nested in start-up, where quitting had no effect.
  const int status = termination.wasRequested() ? 0 : QApplication::exec();
  // Every job in flight is told to stop and the settings are written; then
  // the claim is given up before anything waits for the workers, so a launch
  // made while this copy ends takes over at once and shows its window.
  app.monitor().beginQuit();
  JsonFilePreferences::flush();
  instance.release();
  return status;
}
