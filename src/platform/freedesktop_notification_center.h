#pragma once

#include "platform/notification_center.h"

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <optional>

// Notifications through the freedesktop Notifications service on the session
// bus. Every call is asynchronous, so a missing or hung service never stalls
// the caller; such a delivery is reported as not delivered and logged.
//
// Only notifications this object sent are answered: the ids the service
// returned are kept until it reports them closed, and signals are accepted only
// from the current owner of the service name. Lives on the main thread, where
// responses are routed.
class FreedesktopNotificationCenter final : public QObject, public NotificationCenter {
  Q_OBJECT
public:
  static constexpr QLatin1String wellKnownService{"org.freedesktop.Notifications"};

  // `service` is the bus name to talk to; tests give a private one.
  explicit FreedesktopNotificationCenter(QString service = QString(wellKnownService),
                                         QObject *parent = nullptr);

  void setCategories(const QList<NotificationCategory> &categories) override;
  void requestAuthorization() override;

protected:
  void deliver(const NotificationContent &content, DeliveryHandler onDelivery) override;

private slots:
  void onActionInvoked(uint id, const QString &actionKey);
  void onNotificationClosed(uint id, uint reason);

private:
  struct Outgoing {
    NotificationContent content;
    QStringList actions; // key, label, key, label... as the service expects
    DeliveryHandler onDelivery;
  };

  QStringList actionsFor(const NotificationContent &content) const;
  void queryCapabilities();
  void sendPending();
  void send(const Outgoing &outgoing);

  QDBusConnection bus_;
  QString service_;
  QHash<QString, QList<NotificationAction>> categories_;
  // Server capabilities decide whether the body must be escaped as markup;
  // unknown until the service answered once.
  std::optional<bool> bodyMarkup_;
  bool capabilitiesInFlight_ = false;
  QList<Outgoing> pending_;
  // Live notifications by server id, with the action keys each one offered.
  QHash<uint, QStringList> live_;
};
