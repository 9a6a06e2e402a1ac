#pragma once

// Turns SIGTERM and SIGINT into a Qt signal on the main thread, so a session
// manager, `kill` or Ctrl+C in a terminal ends the program through the normal
// quit path (windows closed, the store's workers drained, exit status 0). The
// handler only writes a byte to a pipe; a QSocketNotifier reads it back.
// One watcher per process.

#include <QObject>

class QSocketNotifier;

class TerminationSignalWatcher : public QObject {
  Q_OBJECT
public:
  explicit TerminationSignalWatcher(QObject *parent = nullptr);
  // Restores the handlers that were in place before.
  ~TerminationSignalWatcher() override;

  // False when the pipe or a handler could not be set up; the signals then
  // keep their previous effect.
  bool isWatching() const { return watching_; }

signals:
  void terminationRequested(int signalNumber);

private:
  void readPending();

  QSocketNotifier *notifier_ = nullptr;
  bool watching_ = false;
};
