/*
 * Waits for the first paint of the main window, then prints the milliseconds since main and quits,
 * but only when the environment variable is set.
 */
#include "app/first_paint_probe.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class FirstPaintProbe : public QObject {
public:
  FirstPaintProbe(const QElapsedTimer &sinceMain, QObject *parent)
      : QObject(parent), sinceMain_(sinceMain) {}

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    // reported_ keeps it to one report, since paints go on arriving until the queued quit runs.
    if (event->type() != QEvent::Paint || reported_) return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Only paints inside the window named "tarnwick.main" count; other windows' paints pass
    // unnoticed.
    if (!widget || widget->window()->objectName() != QStringLiteral("tarnwick.main")) return false;
    reported_ = true;
    // Read the clock once the whole paint pass has finished, not at its start.
    QTimer::singleShot(0, this, [this] {
      std::printf("first-paint-ms %lld\n", static_cast<long long>(sinceMain_.elapsed()));
      std::fflush(stdout);
      QCoreApplication::quit();
    });
    // Returns false so the paint itself still happens.
    return false;
  }

private:
  QElapsedTimer sinceMain_;
  bool reported_ = false;
};

} // namespace

void installFirstPaintProbeIfAsked(const QElapsedTimer &sinceMain) {
  // An unset or empty variable installs nothing.
  if (qEnvironmentVariableIsEmpty(kFirstPaintReportVariable)) return;
  qApp->installEventFilter(new FirstPaintProbe(sinceMain, qApp));
}
