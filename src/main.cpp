#include "app/first_paint_probe.h"
#include "app/tarnwick_app.h"
#include "app/termination_signal_watcher.h"

#include <QApplication>
#include <QElapsedTimer>

int main(int argc, char **argv) {
  QElapsedTimer sinceMain;
  sinceMain.start();
  // First, so a signal during the rest of start-up is kept for the quit path.
  TerminationSignalWatcher termination;
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tarnwick"));

  termination.listen();
  QObject::connect(&termination, &TerminationSignalWatcher::terminationRequested, &application,
                   &QCoreApplication::quit);

  TarnwickApp app(MonitorServices::production(QCoreApplication::arguments()));
  installFirstPaintProbeIfAsked(sinceMain);
  app.openMainWindow();
  // Read by an event loop nested in start-up, where quitting had no effect.
  if (termination.wasRequested()) return 0;
  return QApplication::exec();
}
