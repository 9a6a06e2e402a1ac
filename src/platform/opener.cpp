#include "platform/opener.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLoggingCategory>
#include <utility>

Q_LOGGING_CATEGORY(openerLog, "tarnwick.opener")

namespace {

const QString objectPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString interfaceName = QStringLiteral("org.freedesktop.FileManager1");
// Starting a file manager through bus activation can take a few seconds.
constexpr int callTimeoutMs = 15000;

} // namespace

DesktopOpener::DesktopOpener(QString service, QObject *parent)
    : QObject(parent), bus_(QDBusConnection::sessionBus()), service_(std::move(service)) {}

bool DesktopOpener::open(const QUrl &url) {
  if (!url.isValid() || url.isEmpty()) return false;
  return QDesktopServices::openUrl(url);
}

bool DesktopOpener::reveal(const QString &filePath) {
  if (filePath.isEmpty() || !fileManagerAvailable()) return false;
  // A fully encoded URI: a '#' or '?' in a file name must not turn into a
  // fragment or query on the other side.
  const QString uri =
      QUrl::fromLocalFile(QFileInfo(filePath).absoluteFilePath()).toString(QUrl::FullyEncoded);
  QDBusMessage call = QDBusMessage::createMethodCall(service_, objectPath, interfaceName,
                                                     QStringLiteral("ShowItems"));
  call << QStringList{uri} << QString();
  // Asynchronous: a file manager that is slow to start must not freeze the
  // window. A later refusal can only be logged.
  auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [uri](QDBusPendingCallWatcher *w) {
    w->deleteLater();
    const QDBusPendingReply<> reply = *w;
    if (reply.isError())
      qCWarning(openerLog).noquote() << "The file manager did not show" << uri << ":"
                                     << reply.error().name() << reply.error().message();
  });
  return true;
}

bool DesktopOpener::fileManagerAvailable() const {
  if (!bus_.isConnected()) return false;
  QDBusConnectionInterface *daemon = bus_.interface();
  if (!daemon) return false;
  // The bus daemon answers these at once; a file manager that is not running
  // yet but can be started by the bus counts as available.
  const QDBusReply<bool> running = daemon->isServiceRegistered(service_);
  if (running.isValid() && running.value()) return true;
  const QDBusReply<QStringList> startable = daemon->activatableServiceNames();
  return startable.isValid() && startable.value().contains(service_);
}
