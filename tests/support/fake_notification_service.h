#pragma once

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <utility>

// Stands in for the desktop's notification daemon on the test's session bus,
// on a connection of its own as a separate daemon would be. Built on a
// virtual object so any test folder can include it without a moc step.
class FakeNotificationService final : public QDBusVirtualObject {
public:
  struct Received {
    QString appName;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
  };

  // A bus name of its own per call, so test processes that ctest runs side by
  // side on the same private bus never compete for a name.
  static QString uniqueServiceName() {
    static int counter = 0;
    return QStringLiteral("org.tarnwick.test.p%1.n%2")
        .arg(QCoreApplication::applicationPid())
        .arg(counter++);
  }

  explicit FakeNotificationService(QString serviceName)
      : serviceName_(std::move(serviceName)),
        connectionName_(serviceName_ + QStringLiteral(".host")),
        bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)) {
    registered_ =
        bus_.registerVirtualObject(objectPath(), this) && bus_.registerService(serviceName_);
  }

  ~FakeNotificationService() override {
    bus_.unregisterService(serviceName_);
    bus_.unregisterObject(objectPath());
    QDBusConnection::disconnectFromBus(connectionName_);
  }

  bool registered() const { return registered_; }
  const QList<Received> &received() const { return received_; }
  // What GetCapabilities answers; "body-markup" makes the service read
  // markup in bodies.
  void setCapabilities(QStringList capabilities) { capabilities_ = std::move(capabilities); }
  // Notify answers with these ids, the first notification getting firstId.
  static constexpr uint firstId = 41;

  // The user pressed a button (or, with "default", the notification itself).
  void invoke(uint id, const QString &actionKey) {
    emitSignal(QStringLiteral("ActionInvoked"), {id, actionKey});
  }
  // Any signal of the interface, sent from the service's own connection.
  void emitSignal(const QString &name, const QVariantList &arguments) {
    QDBusMessage signal = QDBusMessage::createSignal(objectPath(), interfaceName(), name);
    signal.setArguments(arguments);
    bus_.send(signal);
  }

  QString introspect(const QString &) const override { return QString(); }

  bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
    if (message.interface() != interfaceName()) return false;
    const QList<QVariant> args = message.arguments();
    if (message.member() == QLatin1String("Notify") && args.size() == 8) {
      received_.append({args.at(0).toString(), args.at(3).toString(), args.at(4).toString(),
                        args.at(5).toStringList(), qdbus_cast<QVariantMap>(args.at(6))});
      return connection.send(
          message.createReply(QVariant::fromValue(firstId - 1 + uint(received_.size()))));
    }
    if (message.member() == QLatin1String("GetCapabilities"))
      return connection.send(message.createReply(capabilities_));
    if (message.member() == QLatin1String("CloseNotification"))
      return connection.send(message.createReply());
    return false;
  }

private:
  static QString objectPath() { return QStringLiteral("/org/freedesktop/Notifications"); }
  static QString interfaceName() { return QStringLiteral("org.freedesktop.Notifications"); }

  QString serviceName_;
  QString connectionName_;
  QDBusConnection bus_;
  bool registered_ = false;
  QList<Received> received_;
  QStringList capabilities_{QStringLiteral("actions"), QStringLiteral("body")};
};
