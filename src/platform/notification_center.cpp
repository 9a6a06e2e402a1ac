/*
 * add only forwards to the subclass's deliver; respond passes an action identifier to the stored
 * handler and does nothing when none is set.
 */
#include "platform/notification_center.h"

#include <utility>

void NotificationCenter::add(const NotificationContent &content, DeliveryHandler onDelivery) {
  deliver(content, std::move(onDelivery));
}

void NotificationCenter::setResponseHandler(ResponseHandler handler) {
  responseHandler_ = std::move(handler);
}

void NotificationCenter::respond(const QString &actionIdentifier) const {
  if (responseHandler_) responseHandler_(actionIdentifier);
}
