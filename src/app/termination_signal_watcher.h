#pragma once

// Turns SIGTERM, SIGINT, SIGHUP and SIGQUIT into a Qt signal on the main
// thread, so a session manager, `kill`, a closed terminal or the interrupt and
// quit keys of a terminal end the program through the normal quit path
// (windows closed, the store's children ended and its workers drained, exit
// status 0). The handler only writes a byte to a pipe; a QSocketNotifier reads
// it back.
//
// Made before the application object, so a signal during start-up is kept in
// the pipe rather than ending the program uncleanly; listen() then starts
// reading once an event dispatcher exists. One watcher per process.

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
  // Starts reading the pipe; needs the application object. Made by the
  // constructor already when that exists.
  void listen();
  // Whether a signal has been read. A nested event loop during start-up may
  // read it before the main loop runs, where quitting has no effect: the
  // caller looks here before entering the main loop.
  bool wasRequested() const { return requested_; }

signals:
  void terminationRequested(int signalNumber);

private:
  void readPending();

  QSocketNotifier *notifier_ = nullptr;
  bool watching_ = false;
  bool requested_ = false;
};
