#include "monitor/store_handback.h"

#include "monitor/system_monitor.h"

#include <QMetaObject>

void StoreHandback::post(std::function<void(SystemMonitor &)> apply) {
  // Held while posting, so the store cannot begin to go between the check
  // and the post; an event still queued when it is destroyed goes with it.
  QMutexLocker locked(&mutex_);
  if (!store_) return;
  SystemMonitor *const store = store_;
  QMetaObject::invokeMethod(
      store, [store, apply = std::move(apply)] { apply(*store); }, Qt::QueuedConnection);
}

void StoreHandback::end() {
  stopped_.store(true);
  QMutexLocker locked(&mutex_);
  store_ = nullptr;
}
