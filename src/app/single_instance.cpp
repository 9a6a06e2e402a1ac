#include "app/single_instance.h"

#include "platform/set_aside.h"
#include "platform/xdg_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kShowRequest = "show\n";
const QByteArray kShownAnswer = "shown\n";
constexpr qint64 kHandOverMilliseconds = 15000;

QString settingsFolder(const QString &settingsFile) {
  return QFileInfo(settingsFile).absolutePath();
}

// The lock file, open, and a regular file. Opened without following a link
// and without waiting, so a FIFO or a device at the name never blocks; what
// is no regular file is set aside once and the open tried again. -1 when
// there is no usable lock file.
int openLockFile(const QString &path) {
  const QByteArray name = QFile::encodeName(path);
  for (int attempt = 0; attempt < 2; ++attempt) {
    struct stat info {};
    const bool standing = ::lstat(name.constData(), &info) == 0;
    if (!standing || S_ISREG(info.st_mode)) {
      const int fd =
          ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
      if (fd < 0 && errno != ELOOP && errno != ENXIO && errno != EISDIR) return -1;
      if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) return fd;
      if (fd >= 0) ::close(fd);
    }
    const std::optional<QString> aside = setAsideUnreadable(path);
    if (!aside) return -1;
    qWarning("Tarnwick: %s was not a regular file and was set aside as %s", qPrintable(path),
             qPrintable(*aside));
  }
  return -1;
}

} // namespace

SingleInstance::SingleInstance(const QString &settingsFile, QObject *parent)
    : QObject(parent), settingsFile_(settingsFile) {
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
}

SingleInstance::~SingleInstance() {
  release();
}

void SingleInstance::release() {
  // Closed first: a launch finds the lock free only once no one listens.
  server_.close();
  if (lockFd_ >= 0) ::close(lockFd_);
  lockFd_ = -1;
}

QString SingleInstance::serverName(const QString &settingsFile) {
  const QByteArray folder = QDir::cleanPath(settingsFolder(settingsFile)).toUtf8();
  const QString digest = QString::fromLatin1(
      QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16));
  // The runtime folder is the user's own; the shared temporary folder gets
  // the user id in the name as well.
  // By its bytes: a name that is not valid text would, as text, be another's.
  QString runtime = pathFromBytes(qgetenv("XDG_RUNTIME_DIR")).value_or(QString());
  if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime) || !QFileInfo(runtime).isDir())
    runtime = QDir::tempPath();
  return runtime + QStringLiteral("/tarnwick-%1-%2").arg(::getuid()).arg(digest);
}

SingleInstance::Role SingleInstance::claim() {
  if (settingsFile_.isEmpty()) {
    // No settings file is kept, so there is none to guard; and no folder
    // to put the lock in.
    qWarning("Tarnwick: the settings folder's name is not valid UTF-8; running without the "
             "one-copy guard");
    return Role::first;
  }
  const QString folder = settingsFolder(settingsFile_);
  QDir().mkpath(folder);
  const int lock = openLockFile(folder + QStringLiteral("/instance.lock"));
  if (lock < 0) {
    // A settings folder without a lock is no reason not to run; changes
    // made by two copies may then meet.
    qWarning("Tarnwick: cannot take the lock in %s; running without the one-copy guard",
             qPrintable(folder));
    return Role::first;
  }
  const QString name = serverName(settingsFile_);

  QElapsedTimer waited;
  waited.start();
  while (!waited.hasExpired(kHandOverMilliseconds)) {
    if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
      lockFd_ = lock;
      // A socket left by a copy that crashed is ours to replace.
      QLocalServer::removeServer(name);
      server_.setSocketOptions(QLocalServer::UserAccessOption);
      if (!server_.listen(name))
        qWarning("Tarnwick: cannot listen on %s: %s", qPrintable(name),
                 qPrintable(server_.errorString()));
      return Role::first;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      qWarning("Tarnwick: cannot take the lock in %s; running without the one-copy guard",
               qPrintable(folder));
      ::close(lock);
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
    if (socket.canReadLine() && socket.readLine() == kShownAnswer) {
      ::close(lock);
      return Role::handedOver;
    }
    // A copy that is ending closes the connection unanswered as it gives the
    // claim up: the lock is tried again.
    if (socket.state() == QLocalSocket::UnconnectedState) continue;
    ::close(lock);
    return Role::unreachable;
  }
  ::close(lock);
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
