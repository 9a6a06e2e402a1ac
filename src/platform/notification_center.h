#pragma once

#include <QLatin1String>
#include <QList>
#include <QString>
#include <functional>

// A button offered on a notification: the identifier comes back in the
// response, the title is what the user reads.
struct NotificationAction {
  QString identifier;
  QString title;
  friend bool operator==(const NotificationAction &, const NotificationAction &) = default;
};

// A named set of buttons; a notification that names a registered category
// carries its buttons in this order.
struct NotificationCategory {
  QString identifier;
  QList<NotificationAction> actions;
  friend bool operator==(const NotificationCategory &, const NotificationCategory &) = default;
};

struct NotificationContent {
  QString requestIdentifier;
  QString title;
  QString body;
  bool defaultSound = true;
  QString categoryIdentifier; // empty: no category, so no buttons
  friend bool operator==(const NotificationContent &, const NotificationContent &) = default;
};

// The desktop's notification service. Nothing here blocks: delivery happens
// later, and a refused or undeliverable notification is never reported as
// delivered. Responses (a pressed button or a click on the notification
// itself) reach the response handler on the main thread.
class NotificationCenter {
public:
  // Reported when the user clicks the notification itself rather than one of
  // its buttons. No category action may use this text.
  static constexpr QLatin1String defaultActionIdentifier{"Tarnwick.notification.default"};

  using ResponseHandler = std::function<void(const QString &actionIdentifier)>;
  using DeliveryHandler = std::function<void(bool delivered)>;

  virtual ~NotificationCenter() = default;

  // Replaces every registered category; an empty list removes all buttons
  // from notifications added afterwards.
  virtual void setCategories(const QList<NotificationCategory> &categories) = 0;
  // Asks for permission to alert with sound where the desktop asks for one.
  // The answer is not observed: a denied permission only means notifications
  // are dropped by the desktop.
  virtual void requestAuthorization() = 0;

  // Hands the notification to the desktop now. `onDelivery`, when given, is
  // called once on the main thread with whether the desktop accepted it.
  void add(const NotificationContent &content, DeliveryHandler onDelivery = {});

  void setResponseHandler(ResponseHandler handler);

protected:
  virtual void deliver(const NotificationContent &content, DeliveryHandler onDelivery) = 0;

  void respond(const QString &actionIdentifier) const;

private:
  ResponseHandler responseHandler_;
};
