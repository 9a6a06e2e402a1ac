#pragma once

// A thread kept for the program's life, with one network access manager made
// there on first use, where transfers run off the window's thread.
//
// Why never ended: a network access manager's end waits at most five seconds
// for its connection thread, and one still busy then (a large answer being
// read on a loaded machine, a server that stalls) is left to delete itself
// through the event loop of the thread that made the manager. A thread made
// for a client and ended with it runs no loop after that, so the connection
// thread and all it held were lost, and the client's end was held for those
// seconds. Kept alive, the manager makes its connection thread once and
// nothing ever waits on it.

#include <QString>
#include <QThread>

class QNetworkAccessManager;
class QObject;

class KeptNetworkThread {
public:
  // The one kept thread of that name, started on first use and never ended.
  static KeptNetworkThread &named(const QString &name);

  // Lives on the thread: a receiver to run work there, and a parent for what
  // a client makes there.
  QObject *context() const { return context_; }
  // Only on the thread.
  QNetworkAccessManager &manager();

  KeptNetworkThread(const KeptNetworkThread &) = delete;
  KeptNetworkThread &operator=(const KeptNetworkThread &) = delete;

private:
  explicit KeptNetworkThread(const QString &name);

  QThread thread_;
  QObject *context_ = nullptr;
  QNetworkAccessManager *manager_ = nullptr;
};
