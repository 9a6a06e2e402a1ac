/*
 * Tests FreedesktopNotificationCenter against FakeNotificationService registered on the session
 * bus. Each test sends notifications with add and waits for the delivery callback. It then has the
 * service invoke actions or emit signals, and checks which identifiers reach the response handler
 * and on which thread. Most tests register the service under a unique name and pass that name to
 * the center; the first uses the well-known name. Without a session bus every test is skipped.
 */
#include "platform/freedesktop_notification_center.h"
#include "support/fake_notification_service.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTest>
#include <QThread>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");

#define SKIP_WITHOUT_SESSION_BUS()                                                                 \
  if (!QDBusConnection::sessionBus().isConnected())                                                \
  GTEST_SKIP() << "No D-Bus session bus: run through ./scripts/test.sh, which provides a "         \
                  "private one with dbus-run-session."

NotificationCategory warningCategory() {
  return {QStringLiteral("TARNWICK_WARNING"),
          {{QStringLiteral("OPEN_OPTIMIZE"), QStringLiteral("Review Cleanup")},
           {QStringLiteral("OPEN_AI"), QStringLiteral("AI Analyze")},
           {QStringLiteral("SCAN_REMOTES"), QStringLiteral("Scan Remotes")}}};
}

NotificationContent warning(const QString &category = QStringLiteral("TARNWICK_WARNING")) {
  NotificationContent content;
  content.requestIdentifier = QStringLiteral("0F4C3E1A-2B6D-4E8F-9A1B-3C5D7E9F1A2B");
  content.title = QStringLiteral("Tarnwick warning");
  content.body = QStringLiteral("System load is high. Top process: Xcode. Open Tarnwick to review "
                                "optimization options.");
  content.categoryIdentifier = category;
  return content;
}

// Identifier and label pairs in the order the service receives them, ending with a default pair
// for a click on the notification itself.
const QStringList warningActions{"OPEN_OPTIMIZE", "Review Cleanup", "OPEN_AI", "AI Analyze",
                                 "SCAN_REMOTES",  "Scan Remotes",   "default", "Open Tarnwick"};
const QStringList clickOnlyActions{"default", "Open Tarnwick"};

struct Response {
  QString identifier;
  bool onMainThread = false;
};

void recordResponses(NotificationCenter &center, QList<Response> &responses) {
  center.setResponseHandler([&responses](const QString &identifier) {
    // Also records whether the handler ran on the application's main thread.
    responses.append({identifier, QThread::currentThread() == qApp->thread()});
  });
}

// Waits up to 20 seconds with the event loop running, so the D-Bus reply can arrive.
std::optional<bool> addAndWait(NotificationCenter &center, const NotificationContent &content) {
  std::optional<bool> delivered;
  center.add(content, [&delivered](bool ok) { delivered = ok; });
  // A missing answer shows up as no value.
  (void)QTest::qWaitFor([&] { return delivered.has_value(); }, 20000);
  return delivered;
}

} // namespace

TEST(FreedesktopNotificationCenterTest, RoutesEveryButtonOfTheWarningOnTheMainThread) {
  SKIP_WITHOUT_SESSION_BUS();
  FakeNotificationService daemon{QString(FreedesktopNotificationCenter::wellKnownService)};
  ASSERT_TRUE(daemon.registered());
  FreedesktopNotificationCenter center;
  center.setCategories({warningCategory()});
  center.requestAuthorization();
  QList<Response> responses;
  recordResponses(center, responses);

  ASSERT_EQ(addAndWait(center, warning()), true);
  ASSERT_EQ(daemon.received().size(), 1);
  const auto &sent = daemon.received().first();
  EXPECT_EQ(sent.appName, "Tarnwick");
  EXPECT_EQ(sent.summary, warning().title);
  EXPECT_EQ(sent.body, warning().body);
  EXPECT_EQ(sent.actions, warningActions);
  // No hints are sent when the default sound is wanted.
  EXPECT_TRUE(sent.hints.isEmpty());

  const struct {
    QString key;
    QString routed;
  } presses[] = {{"OPEN_OPTIMIZE", "OPEN_OPTIMIZE"},
                 {"OPEN_AI", "OPEN_AI"},
                 {"SCAN_REMOTES", "SCAN_REMOTES"},
                 {"default", QString(NotificationCenter::defaultActionIdentifier)}};
  for (const auto &press : presses) {
    const qsizetype before = responses.size();
    // 41 is the id the fake service gives the first notification.
    daemon.invoke(41, press.key);
    ASSERT_TRUE(QTest::qWaitFor([&] { return responses.size() > before; }, 20000))
        << press.key.toStdString();
    EXPECT_EQ(responses.last().identifier, press.routed);
    EXPECT_TRUE(responses.last().onMainThread);
  }
}

// Only SCAN_REMOTES on id 43 may reach the handler. An unknown id, a button on a notification that
// had none, a press on a closed notification and a signal from another connection are all dropped.
TEST(FreedesktopNotificationCenterTest, AnswersOnlyLiveNotificationsItSentAndTheirOwnButtons) {
  SKIP_WITHOUT_SESSION_BUS();
  const QString name = FakeNotificationService::uniqueServiceName();
  FakeNotificationService daemon{name};
  ASSERT_TRUE(daemon.registered());
  FreedesktopNotificationCenter center{name};
  center.setCategories({warningCategory()});
  QList<Response> responses;
  recordResponses(center, responses);
  ASSERT_EQ(addAndWait(center, warning()), true);          // id 41
  // An empty category sends only the default pair, so OPEN_AI on this id was never offered.
  ASSERT_EQ(addAndWait(center, warning(QString())), true); // id 42, no buttons
  ASSERT_EQ(addAndWait(center, warning()), true);          // id 43

  daemon.invoke(99, "OPEN_AI");                       // not ours
  daemon.invoke(42, "OPEN_AI");                       // a button it never offered
  // The id, then a reason code, both as unsigned ints, the signal's two arguments.
  daemon.emitSignal("NotificationClosed", {41u, 2u}); // dismissed...
  daemon.invoke(41, "OPEN_AI");                       // ...so no longer answered

  // Any other client on the bus may emit the same signal for a live id.
  const QString impostorName = name + QStringLiteral(".impostor");
  {
    QDBusConnection impostor =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, impostorName);
    QDBusMessage forged = QDBusMessage::createSignal(objectPath, interfaceName, "ActionInvoked");
    forged << 43u << QStringLiteral("OPEN_AI");
    impostor.send(forged);
    // A round trip through the bus daemon puts the forged signal ahead of the
    // marker below.
    impostor.interface()->isServiceRegistered(name);
  }
  QDBusConnection::disconnectFromBus(impostorName);

  // The genuine press acts as a marker: once it arrives, the earlier signals have been handled, so
  // a count of one shows they were all dropped.
  daemon.invoke(43, "SCAN_REMOTES");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !responses.isEmpty() && responses.last().identifier == "SCAN_REMOTES"; },
      20000));
  EXPECT_EQ(responses.size(), 1);
}

// setCategories is given the warning category and then the case's list, so the second call must
// replace the first; the cleared case shows that the empty list wins.
TEST(FreedesktopNotificationCenterTest, OffersButtonsOnlyForARegisteredCategory) {
  SKIP_WITHOUT_SESSION_BUS();
  const struct {
    const char *name;
    QList<NotificationCategory> categories;
    QString contentCategory;
    bool defaultSound;
    QStringList expectedActions;
  } cases[] = {
      {"registered category", {warningCategory()}, "TARNWICK_WARNING", true, warningActions},
      {"no category", {warningCategory()}, "", true, clickOnlyActions},
      {"categories cleared", {}, "TARNWICK_WARNING", true, clickOnlyActions},
      {"unknown category", {warningCategory()}, "OTHER", true, clickOnlyActions},
      {"silent", {warningCategory()}, "TARNWICK_WARNING", false, warningActions},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = FakeNotificationService::uniqueServiceName();
    FakeNotificationService daemon{name};
    ASSERT_TRUE(daemon.registered());
    FreedesktopNotificationCenter center{name};
    center.setCategories({warningCategory()});
    center.setCategories(c.categories);
    NotificationContent content = warning(c.contentCategory);
    content.defaultSound = c.defaultSound;
    ASSERT_EQ(addAndWait(center, content), true);
    ASSERT_EQ(daemon.received().size(), 1);
    EXPECT_EQ(daemon.received().first().actions, c.expectedActions);
    // defaultSound false must send suppress-sound true; with the default sound no hint is sent,
    // and a missing hint reads as false.
    EXPECT_EQ(daemon.received().first().hints.value("suppress-sound").toBool(), !c.defaultSound);
  }
}

// Where the service lists body-markup, the body's markup characters are escaped as entities so the
// text shows as typed; without body-markup the body is sent unchanged.
TEST(FreedesktopNotificationCenterTest, KeepsBodyTextLiteralWhereTheServiceReadsMarkup) {
  SKIP_WITHOUT_SESSION_BUS();
  const QString body = QStringLiteral("Top process: <b>evil</b> & \"co\".");
  const struct {
    QStringList capabilities;
    QString expectedBody;
  } cases[] = {
      {{"actions", "body", "body-markup"},
       "Top process: &lt;b&gt;evil&lt;/b&gt; &amp; &quot;co&quot;."},
      {{"actions", "body"}, body},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.capabilities.join(' ').toStdString());
    const QString name = FakeNotificationService::uniqueServiceName();
    FakeNotificationService daemon{name};
    ASSERT_TRUE(daemon.registered());
    daemon.setCapabilities(c.capabilities);
    FreedesktopNotificationCenter center{name};
    NotificationContent content = warning();
    content.body = body;
    ASSERT_EQ(addAndWait(center, content), true);
    ASSERT_EQ(daemon.received().size(), 1);
    EXPECT_EQ(daemon.received().first().body, c.expectedBody);
  }
}

// No service holds the name, so delivery reports false and no response arrives.
TEST(FreedesktopNotificationCenterTest, WithoutAServiceReportsNothingDelivered) {
  SKIP_WITHOUT_SESSION_BUS();
  const QString absent = FakeNotificationService::uniqueServiceName();
  FreedesktopNotificationCenter center{absent};
  center.setCategories({warningCategory()});
  center.requestAuthorization();
  QList<Response> responses;
  recordResponses(center, responses);

  bool abandonedCalledBack = false;
  {
    // Destroyed with its calls still on the bus: their answers must go nowhere.
    FreedesktopNotificationCenter abandoned{absent};
    abandoned.add(warning(), [&](bool) { abandonedCalledBack = true; });
  }
  // The delivery check on center runs the event loop long enough for the abandoned call's answer
  // to arrive, if it were ever passed on.
  EXPECT_EQ(addAndWait(center, warning()), false);
  EXPECT_FALSE(abandonedCalledBack);
  EXPECT_TRUE(responses.isEmpty());
}
