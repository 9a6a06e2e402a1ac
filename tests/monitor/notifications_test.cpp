/*
 * Tests the store's notifications: registering the warning category and its three buttons,
 * switching the buttons on and off, the content of the high-load warning, and the handling of a
 * response, where the window is brought forward, then the page is selected, then any operation is
 * handed over. The first tests run against the fake notification centre from MonitorDoubles and
 * fire responses on it directly. The DesktopNotifications tests put a FakeNotificationService
 * daemon on the D-Bus session bus and drive the store through FreedesktopNotificationCenter
 * instead; without a session bus they are skipped.
 */
#include "model/values.h"
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "platform/freedesktop_notification_center.h"
#include "support/fake_notification_service.h"

#include <QDBusConnection>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Placed first in each D-Bus test, so that the test skips before any service is created when there
// is no session bus to reach.
#define SKIP_WITHOUT_SESSION_BUS()                                                                 \
  if (!QDBusConnection::sessionBus().isConnected())                                                \
  GTEST_SKIP() << "No D-Bus session bus: run through ./scripts/test.sh, which provides a "         \
                  "private one with dbus-run-session."

// The one category registered while buttons are on: its identifier, then pairs of action
// identifier and button label, in the order the daemon later receives them.
const QList<NotificationCategory> warningCategories{{"TARNWICK_WARNING",
                                                     {{"OPEN_OPTIMIZE", "Review Cleanup"},
                                                      {"OPEN_AI", "AI Analyze"},
                                                      {"SCAN_REMOTES", "Scan Remotes"}}}};

// CPU 95 with memory pressure at only 40; with no processes passed, the warning names the top
// process "Unknown".
SystemSnapshot highLoad(QList<ProcessSample> top = {}) {
  SystemSnapshot snapshot;
  snapshot.cpuPercent = 95;
  snapshot.memory.pressure = 40;
  snapshot.topProcesses = std::move(top);
  return snapshot;
}

// What a store did when a notification was answered: whether the window came
// forward before the page changed, the page, and what it started.
struct Routed {
  // The page selected at the moment the window activator runs; it still reads the page set before
  // the response only if the window came forward before the route changed.
  std::optional<AppRoute> routeWhenActivated;
  QStringList handOvers;

  // Both hooks capture this, so a Routed must stay where it was constructed for as long as the
  // store can call them.
  explicit Routed(SystemMonitor &monitor) {
    monitor.setMainWindowActivator(
        [this, &monitor] { routeWhenActivated = monitor.selectedRoute(); });
    monitor.setHandOverObserver([this](const QString &operation) { handOvers.append(operation); });
  }
};

// Each response identifier, the page it must leave selected and the operations it must hand over;
// shared by the fake-centre test and the D-Bus test.
const struct RouteCase {
  QString identifier;
  AppRoute route;
  QStringList handOvers;
} routeCases[] = {
    {"OPEN_OPTIMIZE", AppRoute::optimizationSuggestions, {}},
    {"OPEN_AI", AppRoute::aiAdvisor, {"analyzeWithAI"}},
    {"SCAN_REMOTES", AppRoute::remoteMacs, {"scanRemoteMacs"}},
    // A click on the banner itself.
    {QString(NotificationCenter::defaultActionIdentifier), AppRoute::overview, {}},
};

// Registering categories asks for authorisation once; each later change of the setting registers
// again and asks again, hence 1 + 3 = 4 requests. Turning buttons off registers an empty list in
// place of the warning category.
TEST(NotificationCategories, ButtonsFollowTheSettingOnEveryChange) {
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());
  monitor.configureNotificationCategories();
  EXPECT_EQ(doubles.notifications->authorizationRequests(), 1);

  // Registered again each time, also when the value does not change.
  const bool settings[] = {false, false, true};
  for (const bool enabled : settings) {
    monitor.setNotificationsIncludeActions(enabled);
    EXPECT_EQ(monitor.notificationsIncludeActions(), enabled);
    // The setting is persisted under notificationActionsKey as a plain bool.
    EXPECT_EQ(doubles.preferences->value(SystemMonitor::notificationActionsKey()),
              QVariant(enabled));
    const QString sentence =
        enabled ? "Notification action buttons enabled." : "Notification action buttons disabled.";
    EXPECT_EQ(monitor.lastAction(), sentence);
    EXPECT_EQ(monitor.activityLog().first().title, "Action");
    EXPECT_EQ(monitor.activityLog().first().detail, sentence);
  }
  EXPECT_EQ(doubles.notifications->categoryRegistrations(),
            (QList<QList<NotificationCategory>>{warningCategories, {}, {}, warningCategories}));
  EXPECT_EQ(doubles.notifications->authorizationRequests(), 4);
}

TEST(HighLoadWarningNotification, CarriesTheButtonsOnlyWhileTheyAreOn) {
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());
  monitor.sendHighLoadWarningIfNeeded(highLoad());
  monitor.setNotificationsIncludeActions(false);
  doubles.clock->advance(180);
  // The top process is named by the last part of its path, and "<b>Tool" is expected in the body
  // exactly as written.
  monitor.sendHighLoadWarningIfNeeded(
      highLoad({ProcessSample(7, 90, 1, 10, "/opt/a/<b>Tool", "")}));

  const QList<NotificationContent> &sent = doubles.notifications->added();
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent[0].title, "Tarnwick warning");
  EXPECT_EQ(sent[0].body,
            "System load is high. Top process: Unknown. Open Tarnwick to review optimization "
            "options.");
  EXPECT_EQ(sent[0].categoryIdentifier, "TARNWICK_WARNING");
  EXPECT_TRUE(sent[0].defaultSound);
  EXPECT_EQ(sent[1].body,
            "System load is high. Top process: <b>Tool. Open Tarnwick to review optimization "
            "options.");
  // With buttons off the warning carries no category, so no buttons are attached to it.
  EXPECT_EQ(sent[1].categoryIdentifier, "");
  // Each warning is a request of its own, so none replaces another.
  EXPECT_NE(sent[0].requestIdentifier, sent[1].requestIdentifier);
  // Request identifiers must also parse as UUIDs.
  for (const NotificationContent &content : sent)
    EXPECT_EQ(parseUuid(content.requestIdentifier).has_value(), true)
        << content.requestIdentifier.toStdString();
}

// A fresh store for each case starts on the settings page, so routeWhenActivated reading settings
// proves the window came forward before the page changed.
TEST(NotificationResponses, RouteToAPageAfterBringingTheWindowForward) {
  for (const RouteCase &c : routeCases) {
    SCOPED_TRACE(c.identifier.toStdString());
    MonitorDoubles doubles;
    SystemMonitor monitor(doubles.services());
    Routed routed(monitor);
    monitor.assignSelectedRoute(AppRoute::settings);
    monitor.configureNotificationCategories();

    doubles.notifications->fire(c.identifier);

    EXPECT_EQ(routed.routeWhenActivated, AppRoute::settings);
    EXPECT_EQ(monitor.selectedRoute(), c.route);
    EXPECT_EQ(routed.handOvers, c.handOvers);
  }
}

// The store is destroyed in the inner scope while the doubles, and so the notification centre,
// live on; firing afterwards must neither crash nor reach the destroyed store.
TEST(NotificationResponses, AreNotRoutedToAStoreThatIsGone) {
  MonitorDoubles doubles;
  {
    SystemMonitor monitor(doubles.services());
    monitor.configureNotificationCategories();
  }
  // The centre is shared and outlives the store; a late click must go nowhere.
  doubles.notifications->fire("OPEN_AI");
  SUCCEED();
}

// The store against a notification daemon on the session bus, as on a desktop.
TEST(DesktopNotifications, WarningButtonsReachTheStore) {
  SKIP_WITHOUT_SESSION_BUS();
  // A unique name keeps this daemon apart from any other notification service on the same bus.
  const QString name = FakeNotificationService::uniqueServiceName();
  FakeNotificationService daemon(name);
  ASSERT_TRUE(daemon.registered());
  MonitorDoubles doubles;
  MonitorServices services = doubles.services();
  // Only the notification service is swapped; everything else stays on the doubles.
  services.notifications = std::make_shared<FreedesktopNotificationCenter>(name);
  SystemMonitor monitor(services);
  Routed routed(monitor);
  monitor.configureNotificationCategories();

  monitor.sendHighLoadWarningIfNeeded(highLoad({ProcessSample(7, 90, 1, 10, "/opt/x/Xcode", "")}));
  // Delivery over D-Bus is asynchronous, so the test waits up to 20 seconds for the daemon to
  // receive the warning.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !daemon.received().isEmpty(); }, 20000));
  const FakeNotificationService::Received &shown = daemon.received().first();
  EXPECT_EQ(shown.summary, "Tarnwick warning");
  EXPECT_EQ(shown.body, "System load is high. Top process: Xcode. Open Tarnwick to review "
                        "optimization options.");
  // Actions alternate identifier and label; the store appends "default" with "Open Tarnwick" for a
  // click on the banner itself.
  EXPECT_EQ(shown.actions,
            (QStringList{"OPEN_OPTIMIZE", "Review Cleanup", "OPEN_AI", "AI Analyze", "SCAN_REMOTES",
                         "Scan Remotes", "default", "Open Tarnwick"}));

  for (const RouteCase &c : routeCases) {
    // The centre's default action identifier travels over D-Bus as "default".
    const QString key = c.identifier == NotificationCenter::defaultActionIdentifier
                            ? QStringLiteral("default")
                            : c.identifier;
    SCOPED_TRACE(key.toStdString());
    // One store and one Routed serve every case, so the page and both records are reset before
    // each invocation.
    monitor.assignSelectedRoute(AppRoute::settings);
    routed.routeWhenActivated.reset();
    routed.handOvers.clear();

    // firstId is the id the daemon gives the first notification it shows, which is the warning
    // just sent.
    daemon.invoke(FakeNotificationService::firstId, key);

    // Activation is the first thing a response triggers, so waiting for it makes sure the response
    // has come through before the page and the hand-overs are checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return routed.routeWhenActivated.has_value(); }, 20000));
    EXPECT_EQ(routed.routeWhenActivated, AppRoute::settings);
    EXPECT_EQ(monitor.selectedRoute(), c.route);
    EXPECT_EQ(routed.handOvers, c.handOvers);
  }
}

// No daemon is registered under the unique name, so delivery fails, yet the warning must still
// reach the activity log.
TEST(DesktopNotifications, WithoutADaemonTheWarningIsStillLogged) {
  SKIP_WITHOUT_SESSION_BUS();
  MonitorDoubles doubles;
  MonitorServices services = doubles.services();
  auto center =
      std::make_shared<FreedesktopNotificationCenter>(FakeNotificationService::uniqueServiceName());
  services.notifications = center;
  SystemMonitor monitor(services);
  monitor.configureNotificationCategories();

  monitor.sendHighLoadWarningIfNeeded(highLoad());

  ASSERT_FALSE(monitor.activityLog().isEmpty());
  EXPECT_EQ(monitor.activityLog().first().title, "Warning");
  EXPECT_EQ(monitor.activityLog().first().detail,
            "High load detected. CPU 95%, memory 40%. Top process: Unknown.");
  // The failed delivery comes back later and changes nothing in the store.
  bool delivered = true;
  // Added directly on the centre to wait for a delivery failure; the callback reports false once
  // D-Bus answers with an error.
  center->add(NotificationContent{}, [&](bool ok) { delivered = ok; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !delivered; }, 20000));
  // The failure adds no activity entry and leaves the page on its default, the overview.
  EXPECT_EQ(monitor.activityLog().size(), 1);
  EXPECT_EQ(monitor.selectedRoute(), AppRoute::overview);
}

} // namespace
