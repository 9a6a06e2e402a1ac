#include "platform/freedesktop_notification_center.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QVariantMap>
#include <utility>

Q_LOGGING_CATEGORY(notificationLog, "tarnwick.notifications")

namespace {

const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");
// The service's name for a click on the notification itself.
const QString serviceDefaultKey = QStringLiteral("default");
const QString applicationName = QStringLiteral("Tarnwick");
const QString defaultActionLabel = QStringLiteral("Open Tarnwick");
// Long enough for the bus to start an activatable service, short enough that a
// hung one does not keep callbacks pending for minutes.
constexpr int callTimeoutMs = 10000;

} // namespace

FreedesktopNotificationCenter::FreedesktopNotificationCenter(QString service, QObject *parent)
    : QObject(parent), bus_(QDBusConnection::sessionBus()), service_(std::move(service)) {
  if (!bus_.isConnected()) {
    qCWarning(notificationLog) << "No session bus; notifications will not be shown.";
    return;
  }
  // Naming the service makes the bus and QtDBus drop these signals from any
  // sender other than the name's current owner.
  bus_.connect(service_, objectPath, interfaceName, QStringLiteral("ActionInvoked"), this,
               SLOT(onActionInvoked(uint, QString)));
  bus_.connect(service_, objectPath, interfaceName, QStringLiteral("NotificationClosed"), this,
               SLOT(onNotificationClosed(uint, uint)));
}

void FreedesktopNotificationCenter::setCategories(const QList<NotificationCategory> &categories) {
  categories_.clear();
  for (const NotificationCategory &category : categories)
    categories_.insert(category.identifier, category.actions);
}

void FreedesktopNotificationCenter::requestAuthorization() {
  // The service asks for no permission; learning its capabilities early is
  // the closest step and saves a round trip on the first notification.
  if (bus_.isConnected() && !bodyMarkup_ && !capabilitiesInFlight_) queryCapabilities();
}

void FreedesktopNotificationCenter::deliver(const NotificationContent &content,
                                            DeliveryHandler onDelivery) {
  if (!bus_.isConnected()) {
    if (onDelivery)
      QMetaObject::invokeMethod(
          this, [onDelivery = std::move(onDelivery)] { onDelivery(false); }, Qt::QueuedConnection);
    return;
  }
  // The buttons are fixed now: a category changed later does not alter a
  // notification already added.
  pending_.append(Outgoing{content, actionsFor(content), std::move(onDelivery)});
  if (bodyMarkup_)
    sendPending();
  else if (!capabilitiesInFlight_)
    queryCapabilities();
}

QStringList FreedesktopNotificationCenter::actionsFor(const NotificationContent &content) const {
  QStringList actions;
  if (!content.categoryIdentifier.isEmpty()) {
    const auto category = categories_.constFind(content.categoryIdentifier);
    if (category != categories_.cend()) {
      for (const NotificationAction &action : *category) {
        // "default" is the service's key for a click on the notification.
        if (action.identifier == serviceDefaultKey) continue;
        actions << action.identifier << action.title;
      }
    }
  }
  actions << serviceDefaultKey << defaultActionLabel;
  return actions;
}

void FreedesktopNotificationCenter::queryCapabilities() {
  capabilitiesInFlight_ = true;
  const QDBusMessage call = QDBusMessage::createMethodCall(service_, objectPath, interfaceName,
                                                           QStringLiteral("GetCapabilities"));
  auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
    w->deleteLater();
    capabilitiesInFlight_ = false;
    const QDBusPendingReply<QStringList> reply = *w;
    if (!reply.isError()) bodyMarkup_ = reply.value().contains(QStringLiteral("body-markup"));
    sendPending();
  });
}

void FreedesktopNotificationCenter::sendPending() {
  const QList<Outgoing> outgoing = std::exchange(pending_, {});
  for (const Outgoing &item : outgoing)
    send(item);
}

void FreedesktopNotificationCenter::send(const Outgoing &outgoing) {
  const NotificationContent &content = outgoing.content;
  // Bodies carry process names and other outside text; where the service reads
  // markup it must stay literal. When the capabilities are unknown, escaping is
  // the safe side.
  const QString body = bodyMarkup_.value_or(true) ? content.body.toHtmlEscaped() : content.body;
  QVariantMap hints;
  if (!content.defaultSound) hints.insert(QStringLiteral("suppress-sound"), true);

  QDBusMessage call =
      QDBusMessage::createMethodCall(service_, objectPath, interfaceName, QStringLiteral("Notify"));
  call << applicationName << uint(0) << QString() << content.title << body << outgoing.actions
       << hints << int(-1);

  QStringList keys;
  for (qsizetype i = 0; i < outgoing.actions.size(); i += 2)
    keys << outgoing.actions.at(i);

  auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, keys, onDelivery = outgoing.onDelivery,
           request = content.requestIdentifier](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            const QDBusPendingReply<uint> reply = *w;
            const bool delivered = !reply.isError();
            if (delivered)
              live_.insert(reply.value(), keys);
            else
              qCWarning(notificationLog).noquote()
                  << "Notification" << request << "was not shown:" << reply.error().name()
                  << reply.error().message();
            if (onDelivery) onDelivery(delivered);
          });
}

void FreedesktopNotificationCenter::onActionInvoked(uint id, const QString &actionKey) {
  const auto notification = live_.constFind(id);
  if (notification == live_.cend() || !notification->contains(actionKey)) return;
  respond(actionKey == serviceDefaultKey ? QString(defaultActionIdentifier) : actionKey);
}

void FreedesktopNotificationCenter::onNotificationClosed(uint id, uint) {
  live_.remove(id);
}
