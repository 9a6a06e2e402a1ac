/*
 * Records category registrations, authorization requests and delivered content, and reports
 * delivery at once using the delivers_ flag.
 */
#include "platform/recording_notification_center.h"

void RecordingNotificationCenter::setCategories(const QList<NotificationCategory> &categories) {
  categoryRegistrations_.append(categories);
}

void RecordingNotificationCenter::requestAuthorization() {
  ++authorizationRequests_;
}

// Hands the identifier to respond, as a click on the desktop would.
void RecordingNotificationCenter::fire(const QString &actionIdentifier) const {
  respond(actionIdentifier);
}

void RecordingNotificationCenter::deliver(const NotificationContent &content,
                                          DeliveryHandler onDelivery) {
  added_.append(content);
  // Synchronous on purpose: store tests then need no event loop.
  if (onDelivery) onDelivery(delivers_);
}
