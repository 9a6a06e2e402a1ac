/*
 * Exercises how SystemMonitor validates, saves, reads back and removes the OpenAI key through a
 * SecretStore. Most tests use the MemorySecretStore from MonitorDoubles and steer it with
 * setFailing, setHoldingAnswers and releaseAnswer; two classes below refuse writes or answer reads
 * late. Keychain results reach the monitor on later event-loop turns, so each test asks for a
 * change and then calls settle or sendPostedEvents before checking openAIKeySaved, aiInsight,
 * lastAction and the activity log. One test reaches the real Secret Service, and only inside a
 * throw-away keyring.
 */
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "platform/keychain_secret_store.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Reads the item straight from the memory store, bypassing SystemMonitor, so a test sees what was
// actually written.
std::optional<QString> storedKey(MemorySecretStore &secrets) {
  return secrets.read(SystemMonitor::keychainService(), SystemMonitor::openAIKeyAccount());
}

// Lets the keychain's answers, handed over on later turns, arrive.
void settle(SystemMonitor &monitor) {
  // Turns the event loop until openAIKeyBusy clears, for up to 40 s. An ASSERT inside a void
  // helper returns only from the helper, so the calling test goes on after a timeout.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !monitor.openAIKeyBusy(); }, 40000));
}

// Input with leading spaces and a trailing newline must be stored trimmed, with the field cleared
// and exactly one activity entry written.
TEST(OpenAIKeyStore, SavesTheTrimmedKeyAndForgetsTheInput) {
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());
  monitor.assignOpenAIKeyInput("  sk-abc123\n");

  monitor.saveOpenAIKey();
  settle(monitor);

  EXPECT_EQ(storedKey(*doubles.secrets), QString("sk-abc123"));
  EXPECT_TRUE(monitor.openAIKeyInput().isEmpty());
  EXPECT_TRUE(monitor.openAIKeySaved());
  EXPECT_EQ(monitor.aiInsight(), "OpenAI key saved in the keyring. AI recommendations are ready.");
  EXPECT_EQ(monitor.lastAction(), "Saved OpenAI API key in the keyring.");
  ASSERT_EQ(monitor.activityLog().size(), 1);
  EXPECT_EQ(monitor.activityLog().first().detail, "Saved OpenAI API key in the keyring.");
  // The key itself goes nowhere but the secret store.
  EXPECT_FALSE(doubles.preferences->values().contains("sk-abc123"));
  // Each value is also checked as bytes, so the key cannot hide inside a longer stored value.
  for (const QVariant &value : doubles.preferences->values())
    EXPECT_FALSE(value.toByteArray().contains("sk-abc123"));
}

// A prefix other than sk- is refused before any write: the earlier item stays, the input stays for
// correction, and lastAction is still the start-up entry.
TEST(OpenAIKeyStore, RefusesAKeyWithoutTheVendorPrefixWithoutTouchingTheStore) {
  MonitorDoubles doubles;
  doubles.secrets->save(SystemMonitor::keychainService(), SystemMonitor::openAIKeyAccount(),
                        "sk-earlier");
  SystemMonitor monitor(doubles.services());
  monitor.assignOpenAIKeyInput("pk-abc123");

  monitor.saveOpenAIKey();
  settle(monitor);

  EXPECT_EQ(monitor.aiInsight(), "That does not look like an OpenAI API key.");
  EXPECT_EQ(monitor.openAIKeyInput(), "pk-abc123");
  EXPECT_EQ(storedKey(*doubles.secrets), QString("sk-earlier"));
  EXPECT_EQ(monitor.lastAction(), "Monitoring started.");
}

// Each row is refused: a wrong prefix, whitespace, control characters, characters outside ASCII,
// invisible characters, or an overlong length.
TEST(OpenAIKeyStore, RefusesKeysThatCouldNotTravelInAHeader) {
  QStringList refused;
  for (const char *typed : {"pk-abc123", "sk-abc 123", "sk-abc\t123", "sk-abc\n123",
                            "sk-abc\x01"
                            "123",
                            "sk-abc\x7f"
                            "123",
                            "sk-abc\xc2\xa0"
                            "123",
                            // Invisible and direction-changing characters.
                            "sk-abc\xe2\x80\x8b"
                            "123",
                            "sk-abc\xe2\x80\xae"
                            "321",
                            "sk-abc\xef\xbb\xbf"
                            "123",
                            "sk-\xc3\xa9t\xc3\xa9"})
    refused << QString::fromUtf8(typed);
  // Longer than any key the service issues, and a paste the field cut short.
  refused << "sk-" + QString(398, u'a') << "sk-" + QString(32764, u'b');
  // The two long rows are 401 and 32767 characters; the next test saves a 400-character key, so
  // 401 is the shortest length refused here.
  for (const QString &typed : refused) {
    SCOPED_TRACE(typed.left(40).toStdString());
    // A fresh store for each row, so an item left by an earlier row cannot hide a refusal;
    // itemCount 0 shows that nothing was written.
    MonitorDoubles doubles;
    SystemMonitor monitor(doubles.services());
    monitor.assignOpenAIKeyInput(typed);

    monitor.saveOpenAIKey();
    settle(monitor);

    EXPECT_EQ(monitor.aiInsight(), "That does not look like an OpenAI API key.");
    EXPECT_EQ(monitor.openAIKeyInput(), typed);
    EXPECT_EQ(doubles.secrets->itemCount(), 0);
    EXPECT_FALSE(monitor.openAIKeySaved());
  }
}

// The accepted forms: a short sk- key, a 167-character project key with an underscore and a
// hyphen, and a 400-character service-account key.
TEST(OpenAIKeyStore, SavesKeysOfEveryFormTheServiceIssues) {
  for (const QString &key : {QStringLiteral("sk-abc123"), "sk-proj-" + QString(156, u'Z') + "_-9",
                             "sk-svcacct-" + QString(389, u'x')}) {
    SCOPED_TRACE(key.toStdString());
    MonitorDoubles doubles;
    SystemMonitor monitor(doubles.services());
    monitor.assignOpenAIKeyInput(key);
    monitor.saveOpenAIKey();
    settle(monitor);
    EXPECT_EQ(storedKey(*doubles.secrets), key);
  }
}

// After a failed save, the flag must reflect the store as it now is, not the true it held before
// the item was removed.
TEST(OpenAIKeyStore, AFailedSaveTellsWhetherAKeyIsStillStored) {
  MonitorDoubles doubles;
  doubles.secrets->save(SystemMonitor::keychainService(), SystemMonitor::openAIKeyAccount(),
                        "sk-earlier");
  SystemMonitor monitor(doubles.services());
  QCoreApplication::sendPostedEvents(); // the start-up check answers on the next turn
  ASSERT_TRUE(monitor.openAIKeySaved());
  // Removed behind the store's back, for example with a keyring manager.
  doubles.secrets->remove(SystemMonitor::keychainService(), SystemMonitor::openAIKeyAccount());
  monitor.assignOpenAIKeyInput("sk-new");

  // While failing is on, saves, removals and reads all fail; it is turned off only after settle,
  // so the monitor's follow-up calls fail too.
  doubles.secrets->setFailing(true);
  monitor.saveOpenAIKey();
  settle(monitor);
  doubles.secrets->setFailing(false);

  EXPECT_FALSE(monitor.openAIKeySaved());
  EXPECT_EQ(monitor.aiInsight(), "Could not save the key in the keyring.");
}

// The system keyring, except that every write fails: reads and removals
// reach the real Secret Service.
class WriteRefusingKeychain final : public SecretStore {
public:
  // Reads pass to the real keyring, so the monitor sees the item that a real save left.
  std::optional<QString> read(const QString &service, const QString &account) override {
    return real_.read(service, account);
  }
  // Fails every write with a fixed reason and leaves the keyring untouched.
  bool save(const QString &, const QString &, const QString &, QString *error) override {
    if (error) *error = QStringLiteral("Could not save the keyring item: refused.");
    return false;
  }
  bool remove(const QString &service, const QString &account, QString *error) override {
    return real_.remove(service, account, error);
  }

private:
  // The real store that reads and removals pass through.
  KeychainSecretStore real_;
};

TEST(OpenAIKeyStore, RoundTripsThroughTheSecretService) {
  // The item's service and account are fixed, so this runs only inside the
  // throw-away keyring of scripts/with-keyring.sh, never a developer's own.
  if (!QDBusConnection::sessionBus().isConnected() ||
      !qEnvironmentVariable("XDG_DATA_HOME").contains(QLatin1String("tarnwick-keyring.")))
    GTEST_SKIP() << "Run under ./scripts/test.sh, which starts a private bus with an unlocked "
                    "throw-away keyring.";
  MonitorDoubles doubles;
  MonitorServices services = doubles.services();
  // Only secrets is swapped for the real keychain; the other services stay those of the doubles.
  auto keychain = std::make_shared<KeychainSecretStore>();
  services.secrets = keychain;
  SystemMonitor monitor(services);
  // Starts from an empty keyring item, so an item left by an earlier run cannot decide the checks.
  ASSERT_TRUE(monitor.deleteOpenAIKeyFromKeychain());

  monitor.assignOpenAIKeyInput(" sk-real-round-trip\n");
  monitor.saveOpenAIKey();
  settle(monitor);
  EXPECT_TRUE(monitor.openAIKeySaved());
  EXPECT_EQ(keychain->read(SystemMonitor::keychainService(), SystemMonitor::openAIKeyAccount()),
            QString("sk-real-round-trip"));

  // A store whose writes fail keeps the key the keyring already holds.
  MonitorServices refusing = services;
  // A second monitor shares the keyring for reads but cannot write, so its start-up check finds
  // the saved key and its save must fail without clearing it.
  refusing.secrets = std::make_shared<WriteRefusingKeychain>();
  SystemMonitor failing(refusing);
  // Lets the start-up read's answer arrive, so openAIKeySaved reflects the keyring before the save
  // is tried.
  QCoreApplication::sendPostedEvents();
  ASSERT_TRUE(failing.openAIKeySaved());
  failing.assignOpenAIKeyInput("sk-replacement");
  failing.saveOpenAIKey();
  settle(failing);
  EXPECT_EQ(failing.aiInsight(), "Could not save the key in the keyring.");
  // Only the write failed, and the item is still readable, so the flag stays true.
  EXPECT_TRUE(failing.openAIKeySaved());
  EXPECT_EQ(keychain->read(SystemMonitor::keychainService(), SystemMonitor::openAIKeyAccount()),
            QString("sk-real-round-trip"));

  // Removal goes through the first monitor, whose store can delete.
  monitor.removeOpenAIKey();
  settle(monitor);
  EXPECT_FALSE(monitor.openAIKeySaved());
  EXPECT_EQ(keychain->read(SystemMonitor::keychainService(), SystemMonitor::openAIKeyAccount()),
            std::nullopt);
  EXPECT_EQ(monitor.lastAction(), "Removed OpenAI API key.");
}

// A failure keeps the typed input so the user can try again, while the stored item, read directly,
// still holds the earlier key.
TEST(OpenAIKeyStore, AFailedSaveKeepsTheEarlierKey) {
  MonitorDoubles doubles;
  doubles.secrets->save(SystemMonitor::keychainService(), SystemMonitor::openAIKeyAccount(),
                        "sk-earlier");
  SystemMonitor monitor(doubles.services());
  QCoreApplication::sendPostedEvents(); // the keychain's answer
  ASSERT_TRUE(monitor.openAIKeySaved());
  monitor.assignOpenAIKeyInput("sk-new");

  doubles.secrets->setFailing(true);
  monitor.saveOpenAIKey();
  settle(monitor);
  doubles.secrets->setFailing(false);

  EXPECT_EQ(monitor.aiInsight(), "Could not save the key in the keyring.");
  // The backend's reason is kept, the key is not.
  ASSERT_EQ(monitor.activityLog().size(), 1);
  EXPECT_EQ(monitor.activityLog().first().detail,
            "Could not reach the keyring: it is unavailable.");
  EXPECT_EQ(monitor.openAIKeyInput(), "sk-new");
  // A keychain that cannot be read counts as holding no key, as at start-up;
  // a save-only failure keeps the flag (RoundTripsThroughTheSecretService).
  EXPECT_FALSE(monitor.openAIKeySaved());
  EXPECT_EQ(storedKey(*doubles.secrets), QString("sk-earlier"));
}

// Removal clears the input field whatever it held, even a half-typed value.
TEST(OpenAIKeyStore, RemoveDeletesTheItemAndReports) {
  MonitorDoubles doubles;
  doubles.secrets->save(SystemMonitor::keychainService(), SystemMonitor::openAIKeyAccount(),
                        "sk-earlier");
  SystemMonitor monitor(doubles.services());
  monitor.assignOpenAIKeyInput("half typed");

  monitor.removeOpenAIKey();
  settle(monitor);

  EXPECT_EQ(doubles.secrets->itemCount(), 0);
  EXPECT_FALSE(monitor.openAIKeySaved());
  EXPECT_TRUE(monitor.openAIKeyInput().isEmpty());
  EXPECT_EQ(monitor.aiInsight(), "OpenAI key removed from the keyring.");
  EXPECT_EQ(monitor.lastAction(), "Removed OpenAI API key.");

  // Removing again finds nothing to remove, which is not a failure.
  monitor.removeOpenAIKey();
  settle(monitor);
  EXPECT_EQ(monitor.lastAction(), "Removed OpenAI API key.");
  // One entry for each removal.
  EXPECT_EQ(monitor.activityLog().size(), 2);
}

// A refused removal leaves the flag true and lastAction at the start-up entry; only the store's
// reason is logged.
TEST(OpenAIKeyStore, ARefusedRemovalIsNotReportedAsDone) {
  MonitorDoubles doubles;
  doubles.secrets->save(SystemMonitor::keychainService(), SystemMonitor::openAIKeyAccount(),
                        "sk-earlier");
  SystemMonitor monitor(doubles.services());
  QCoreApplication::sendPostedEvents(); // the keychain's answer

  doubles.secrets->setFailing(true);
  monitor.removeOpenAIKey();
  settle(monitor);

  EXPECT_TRUE(monitor.openAIKeySaved());
  EXPECT_EQ(monitor.aiInsight(), "Could not remove the key from the keyring.");
  EXPECT_EQ(monitor.lastAction(), "Monitoring started.");
  ASSERT_EQ(monitor.activityLog().size(), 1);
  EXPECT_EQ(monitor.activityLog().first().detail,
            "Could not reach the keyring: it is unavailable.");
}

// Both orders of keychain answers are tried. Either way, the outcomes apply save first, then
// removal, which ends with no key and two log entries, the newest first.
TEST(OpenAIKeyStore, ChangesWaitForTheKeychainAndApplyInTheOrderAsked) {
  for (const bool removalAnswersFirst : {false, true}) {
    SCOPED_TRACE(removalAnswersFirst ? "removal answers first" : "save answers first");
    MonitorDoubles doubles;
    SystemMonitor monitor(doubles.services());
    QCoreApplication::sendPostedEvents(); // the start-up check
    const QString insightBefore = monitor.aiInsight();
    doubles.secrets->setHoldingAnswers(true);
    monitor.assignOpenAIKeyInput("sk-abc123");

    monitor.saveOpenAIKey();
    monitor.removeOpenAIKey();
    QCoreApplication::processEvents();

    // Nothing is told before the keychain answers.
    ASSERT_EQ(doubles.secrets->heldAnswers(), 2);
    EXPECT_TRUE(monitor.openAIKeyBusy());
    EXPECT_FALSE(monitor.openAIKeySaved());
    EXPECT_EQ(monitor.aiInsight(), insightBefore);
    EXPECT_EQ(monitor.openAIKeyInput(), "sk-abc123");
    EXPECT_TRUE(monitor.activityLog().isEmpty());

    // Index 1 is the removal's held answer and index 0 the save's; after one is released, index 0
    // takes whichever remains.
    doubles.secrets->releaseAnswer(removalAnswersFirst ? 1 : 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(monitor.openAIKeyBusy());
    if (removalAnswersFirst) {
      // The removal's outcome waits for the save's.
      EXPECT_EQ(monitor.aiInsight(), insightBefore);
      EXPECT_TRUE(monitor.activityLog().isEmpty());
    } else {
      EXPECT_TRUE(monitor.openAIKeySaved());
      EXPECT_TRUE(monitor.openAIKeyInput().isEmpty());
    }

    doubles.secrets->releaseAnswer(0);
    settle(monitor);
    EXPECT_FALSE(monitor.openAIKeySaved());
    EXPECT_EQ(monitor.aiInsight(), "OpenAI key removed from the keyring.");
    EXPECT_EQ(monitor.lastAction(), "Removed OpenAI API key.");
    ASSERT_EQ(monitor.activityLog().size(), 2);
    // The log lists the newest entry first: the removal at 0, the save at 1.
    EXPECT_EQ(monitor.activityLog()[0].detail, "Removed OpenAI API key.");
    EXPECT_EQ(monitor.activityLog()[1].detail, "Saved OpenAI API key in the keyring.");
    EXPECT_EQ(storedKey(*doubles.secrets), std::nullopt);
  }
}

// The monitor is destroyed with two changes pending; the later releases and turns must run without
// it, and heldAnswers ends at 0.
TEST(OpenAIKeyStore, AnAnswerForAStoreThatIsGoneIsDropped) {
  struct Case {
    const char *name;
    bool held;    // answered only after the store is gone
    bool failing; // the save fails, so the key is read back
  };
  for (const Case &c : {Case{"held answer", true, false}, Case{"next-turn answer", false, false},
                        Case{"failed save", false, true}}) {
    SCOPED_TRACE(c.name);
    MonitorDoubles doubles;
    auto monitor = std::make_unique<SystemMonitor>(doubles.services());
    doubles.secrets->setHoldingAnswers(c.held);
    doubles.secrets->setFailing(c.failing);
    monitor->assignOpenAIKeyInput("sk-abc123");
    monitor->saveOpenAIKey();
    monitor->removeOpenAIKey();

    monitor.reset();
    doubles.secrets->releaseAnswer();
    doubles.secrets->releaseAnswer();
    // Two turns, because in the failed-save row the read-back is one more queued step.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(doubles.secrets->heldAnswers(), 0);
  }
}

// A keychain that answers late, or never: the store is complete at once with
// no key assumed, and an answer that comes after the user asked to save or
// remove a key is older than that and changes nothing.
class LateSecretStore final : public SecretStore {
public:
  // The blocking read reports no key, so only the background answer can mark a key as saved.
  std::optional<QString> read(const QString &, const QString &) override { return std::nullopt; }
  // Keeps each callback without calling it; the test decides if and when the probe answers.
  void readInBackground(const QString &, const QString &, QObject *, ReadDone done) override {
    pending.append(std::move(done));
  }
  bool save(const QString &, const QString &, const QString &, QString *) override { return true; }
  bool remove(const QString &, const QString &, QString *) override { return true; }
  QList<ReadDone> pending;
};

// The constructor must finish at once with the local insight and one pending probe. The probe then
// answers, or never does, after any change asked meanwhile, and that change wins over the probe's
// answer.
TEST(OpenAIKeyStore, TheKeychainProbeNeverHoldsUpTheStore) {
  const QString local = "Local recommendations are active. Connect paid AI for deeper "
                        "explanations and follow-up questions.";
  struct Case {
    const char *name;
    std::function<void(SystemMonitor &)> meanwhile;
    bool answers;
    std::optional<QString> answer;
    bool saved;
    QString insight;
  };
  const Case cases[] = {
      {"never answers", [](SystemMonitor &) {}, false, std::nullopt, false, local},
      {"answers with a key", [](SystemMonitor &) {}, true, QString("sk-x"), true,
       "Enhanced AI recommendations are ready."},
      {"answers after a removal", [](SystemMonitor &m) { m.removeOpenAIKey(); }, true,
       QString("sk-x"), false, "OpenAI key removed from the keyring."},
      {"answers nothing after a save",
       [](SystemMonitor &m) {
         m.assignOpenAIKeyInput("sk-new");
         m.saveOpenAIKey();
       },
       true, std::nullopt, true, "OpenAI key saved in the keyring. AI recommendations are ready."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MonitorDoubles doubles;
    MonitorServices services = doubles.services();
    auto late = std::make_shared<LateSecretStore>();
    services.secrets = late;
    SystemMonitor monitor(services);
    EXPECT_FALSE(monitor.openAIKeySaved());
    EXPECT_EQ(monitor.aiInsight(), local);
    ASSERT_EQ(late->pending.size(), 1);

    // The probe answers before the keychain has answered the change asked
    // meanwhile.
    c.meanwhile(monitor);
    // Runs the start-up probe's callback after the meanwhile step. After a removal, the key it
    // reports does not set the flag; after a save, its std::nullopt does not clear it.
    if (c.answers) late->pending.first()(SecretRead::of(c.answer));
    settle(monitor);
    EXPECT_EQ(monitor.openAIKeySaved(), c.saved);
    EXPECT_EQ(monitor.aiInsight(), c.insight);
  }
}

} // namespace
