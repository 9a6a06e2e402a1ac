#include "monitor/system_monitor.h"

#include <QMetaObject>
#include <QPointer>

namespace {

const QString kOpenOptimize = QStringLiteral("OPEN_OPTIMIZE");
const QString kOpenAI = QStringLiteral("OPEN_AI");
const QString kScanRemotes = QStringLiteral("SCAN_REMOTES");

QList<NotificationCategory> warningCategories() {
  return {{SystemMonitor::warningCategoryIdentifier(),
           {{kOpenOptimize, QStringLiteral("Review Cleanup")},
            {kOpenAI, QStringLiteral("AI Analyze")},
            {kScanRemotes, QStringLiteral("Scan Remotes")}}}};
}

} // namespace

void SystemMonitor::configureNotificationCategories() {
  NotificationCenter &center = *services_.notifications;
  // Installed here rather than at construction so a store that never starts
  // (a test, a one-shot export) never claims the desktop's responses; once is
  // enough, as later calls only change the buttons.
  if (!notificationResponsesRouted_) {
    notificationResponsesRouted_ = true;
    // The centre may outlive the store (it is shared), so the handler holds
    // the store weakly. Routing writes published state, which belongs to the
    // main thread: a response from any other thread is queued there.
    QPointer<SystemMonitor> store(this);
    center.setResponseHandler([store](const QString &identifier) {
      if (!store) return;
      QMetaObject::invokeMethod(
          store.data(),
          [store, identifier] {
            if (store) store->handleNotificationAction(identifier);
          },
          Qt::AutoConnection);
    });
  }
  center.setCategories(notificationsIncludeActions() ? warningCategories()
                                                     : QList<NotificationCategory>{});
  center.requestAuthorization();
}

void SystemMonitor::setNotificationsIncludeActions(bool enabled) {
  assignNotificationsIncludeActions(enabled);
  services_.preferences->setValue(notificationActionsKey(), enabled);
  // Registered on every call, changed or not, so the buttons always match
  // the flag just saved.
  configureNotificationCategories();
  report(enabled ? QStringLiteral("Notification action buttons enabled.")
                 : QStringLiteral("Notification action buttons disabled."));
}

void SystemMonitor::handleNotificationAction(const QString &identifier) {
  bringMainWindowToFront();
  if (identifier == kOpenOptimize) {
    assignSelectedRoute(AppRoute::optimizationSuggestions);
  } else if (identifier == kOpenAI) {
    assignSelectedRoute(AppRoute::aiAdvisor);
    handOver(QStringLiteral("analyzeWithAI"));
    analyzeWithAI();
  } else if (identifier == kScanRemotes) {
    assignSelectedRoute(AppRoute::remoteMacs);
    handOver(QStringLiteral("scanRemoteMacs"));
    scanRemoteMacs();
  } else {
    assignSelectedRoute(AppRoute::overview);
  }
}
