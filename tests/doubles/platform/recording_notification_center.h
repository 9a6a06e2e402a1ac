#pragma once

#include "platform/notification_center.h"

#include <QList>

// The test double: records what was asked of the desktop and lets a test press
// a button as the user would.
class RecordingNotificationCenter final : public NotificationCenter {
public:
  void setCategories(const QList<NotificationCategory> &categories) override;
  void requestAuthorization() override;

  // Routes a response as the desktop would; use defaultActionIdentifier for a
  // click on the notification itself.
  void fire(const QString &actionIdentifier) const;
  // Whether later notifications are reported as delivered (they are unless told).
  void setDelivers(bool delivers) { delivers_ = delivers; }

  // Every setCategories call, in order, so a test can see re-registrations.
  const QList<QList<NotificationCategory>> &categoryRegistrations() const {
    return categoryRegistrations_;
  }
  int authorizationRequests() const { return authorizationRequests_; }
  const QList<NotificationContent> &added() const { return added_; }

protected:
  void deliver(const NotificationContent &content, DeliveryHandler onDelivery) override;

private:
  QList<QList<NotificationCategory>> categoryRegistrations_;
  int authorizationRequests_ = 0;
  QList<NotificationContent> added_;
  bool delivers_ = true;
};
