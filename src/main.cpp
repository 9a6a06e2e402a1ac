#include "app/first_paint_probe.h"
#include "app/tarnwick_app.h"
#include "app/termination_signal_watcher.h"

#include <QApplication>
#include <QElapsedTimer>

int main(int argc, char **argv) {
  QElapsedTimer sinceMain;
  sinceMain.start();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tarnwick"));
  QApplication::setApplicationVersion(QStringLiteral(TARNWICK_VERSION));

  TerminationSignalWatcher termination;
  QObject::connect(&termination, &TerminationSignalWatcher::terminationRequested, &application,
                   &QCoreApplication::quit);

  TarnwickApp app(MonitorServices::production(QCoreApplication::arguments()));
  installFirstPaintProbeIfAsked(sinceMain);
  app.openMainWindow();
  return QApplication::exec();
}
