#pragma once

// One running copy per user and settings folder: two copies over one
// preferences file would revert each other's changes. The first launch
// holds a lock on a file in the settings folder and listens on a local
// socket in the user's runtime folder; a later launch over the same folder
// asks it to show its window and ends. The lock is the kernel's, so it goes
// with the process however that ends. Anything at the lock file's name that
// is not a regular file (a FIFO would block the open for ever) is set aside
// like an unreadable settings file.

#include <QLocalServer>
#include <QObject>
#include <QString>

class SingleInstance : public QObject {
  Q_OBJECT
public:
  enum class Role {
    first,      // this process runs the program
    handedOver, // a running copy was asked to show its window
    unreachable // a copy holds the lock but did not answer
  };

  // `settingsFile` is the preferences file the copy would use; empty when
  // there is none, and then there is no guard either.
  explicit SingleInstance(const QString &settingsFile, QObject *parent = nullptr);
  ~SingleInstance() override;

  // Takes the lock, or hands over to the copy that holds it. Blocks a second
  // launch for at most a few seconds, before it has any window.
  Role claim();
  // Gives the claim up: stops listening and lets go of the lock, so a later
  // launch runs the program. At quit, before anything waits.
  void release();

  // The socket name for a settings file: per user, per settings folder.
  static QString serverName(const QString &settingsFile);

signals:
  // A later launch asked for the window.
  void activationRequested();

private:
  void onConnection();

  QString settingsFile_;
  // The open lock file while this process holds the lock; -1 otherwise.
  int lockFd_ = -1;
  QLocalServer server_;
};
