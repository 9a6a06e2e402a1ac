#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <unistd.h>

namespace {

const QByteArray kShowRequest = "show\n";
const QByteArray kShownAnswer = "shown\n";
constexpr qint64 kHandOverMilliseconds = 15000;

QString settingsFolder(const QString &settingsFile) {
  return QFileInfo(settingsFile).absolutePath();
}

} // namespace

SingleInstance::SingleInstance(const QString &settingsFile, QObject *parent)
    : QObject(parent), settingsFile_(settingsFile) {
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const QString &settingsFile) {
  const QByteArray folder = QDir::cleanPath(settingsFolder(settingsFile)).toUtf8();
  const QString digest = QString::fromLatin1(
      QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16));
  // The runtime folder is the user's own; the shared temporary folder gets
  // the user id in the name as well.
  QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime) || !QFileInfo(runtime).isDir())
    runtime = QDir::tempPath();
  return runtime + QStringLiteral("/tarnwick-%1-%2").arg(::getuid()).arg(digest);
}

SingleInstance::Role SingleInstance::claim() {
  const QString folder = settingsFolder(settingsFile_);
  QDir().mkpath(folder);
  lock_ = std::make_unique<QLockFile>(folder + QStringLiteral("/instance.lock"));
  // Only a lock whose process is gone is stale, however old it is.
  lock_->setStaleLockTime(0);
  const QString name = serverName(settingsFile_);

  QElapsedTimer waited;
  waited.start();
  while (!waited.hasExpired(kHandOverMilliseconds)) {
    if (lock_->tryLock(0)) {
      // A socket left by a copy that crashed is ours to replace.
      QLocalServer::removeServer(name);
      server_.setSocketOptions(QLocalServer::UserAccessOption);
      if (!server_.listen(name))
        qWarning("Tarnwick: cannot listen on %s: %s", qPrintable(name),
                 qPrintable(server_.errorString()));
      return Role::first;
    }
    if (lock_->error() == QLockFile::PermissionError || lock_->error() == QLockFile::UnknownError) {
      // A settings folder without a lock is no reason not to run; changes
      // made by two copies may then meet.
      qWarning("Tarnwick: cannot take the lock in %s; running without the one-copy guard",
               qPrintable(folder));
      lock_.reset();
      return Role::first;
    }
    // Another copy holds the lock; it listens a moment after taking it, and
    // answers once its event loop runs.
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(500)) {
      QThread::msleep(100);
      continue;
    }
    socket.write(kShowRequest);
    socket.waitForBytesWritten(1000);
    while (!socket.canReadLine() && !waited.hasExpired(kHandOverMilliseconds) &&
           socket.waitForReadyRead(static_cast<int>(kHandOverMilliseconds - waited.elapsed()))) {
    }
    if (socket.canReadLine() && socket.readLine() == kShownAnswer) return Role::handedOver;
    break;
  }
  lock_.reset();
  return Role::unreachable;
}

void SingleInstance::onConnection() {
  while (QLocalSocket *socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) return;
      if (socket->readLine() == kShowRequest) {
        emit activationRequested();
        socket->write(kShownAnswer);
        socket->flush();
      }
      socket->disconnectFromServer();
    });
  }
}
