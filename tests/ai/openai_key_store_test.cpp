#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <functional>

namespace {

std::optional<QString> storedKey(MemorySecretStore &secrets) {
  return secrets.read(SystemMonitor::keychainService(), SystemMonitor::openAIKeyAccount());
}

TEST(OpenAIKeyStore, SavesTheTrimmedKeyAndForgetsTheInput) {
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());
  monitor.assignOpenAIKeyInput("  sk-abc123\n");

  monitor.saveOpenAIKey();

  EXPECT_EQ(storedKey(*doubles.secrets), QString("sk-abc123"));
  EXPECT_EQ(monitor.readOpenAIKey(), QString("sk-abc123"));
  EXPECT_TRUE(monitor.openAIKeyInput().isEmpty());
  EXPECT_TRUE(monitor.openAIKeySaved());
  EXPECT_EQ(monitor.aiInsight(), "OpenAI key saved in Keychain. AI recommendations are ready.");
  EXPECT_EQ(monitor.lastAction(), "Saved OpenAI API key in Keychain.");
  ASSERT_EQ(monitor.activityLog().size(), 1);
  EXPECT_EQ(monitor.activityLog().first().detail, "Saved OpenAI API key in Keychain.");
  // The key itself goes nowhere but the secret store.
  EXPECT_FALSE(doubles.preferences->values().contains("sk-abc123"));
  for (const QVariant &value : doubles.preferences->values())
    EXPECT_FALSE(value.toByteArray().contains("sk-abc123"));
}

TEST(OpenAIKeyStore, RefusesAKeyWithoutTheVendorPrefixWithoutTouchingTheStore) {
  MonitorDoubles doubles;
  doubles.secrets->save(SystemMonitor::keychainService(), SystemMonitor::openAIKeyAccount(),
                        "sk-earlier");
  SystemMonitor monitor(doubles.services());
  monitor.assignOpenAIKeyInput("pk-abc123");

  monitor.saveOpenAIKey();

  EXPECT_EQ(monitor.aiInsight(), "That does not look like an OpenAI API key.");
  EXPECT_EQ(monitor.openAIKeyInput(), "pk-abc123");
  EXPECT_EQ(storedKey(*doubles.secrets), QString("sk-earlier"));
  EXPECT_EQ(monitor.lastAction(), "Monitoring started.");
}

TEST(OpenAIKeyStore, AFailedSaveKeepsTheEarlierKeyAndState) {
  MonitorDoubles doubles;
  doubles.secrets->save(SystemMonitor::keychainService(), SystemMonitor::openAIKeyAccount(),
                        "sk-earlier");
  SystemMonitor monitor(doubles.services());
  QCoreApplication::sendPostedEvents(); // the keychain's answer
  ASSERT_TRUE(monitor.openAIKeySaved());
  monitor.assignOpenAIKeyInput("sk-new");

  doubles.secrets->setFailing(true);
  monitor.saveOpenAIKey();
  doubles.secrets->setFailing(false);

  EXPECT_EQ(monitor.aiInsight(), "Could not save the key in Keychain.");
  // The backend's reason is kept, the key is not.
  ASSERT_EQ(monitor.activityLog().size(), 1);
  EXPECT_EQ(monitor.activityLog().first().detail,
            "Could not reach the keyring: it is unavailable.");
  EXPECT_EQ(monitor.openAIKeyInput(), "sk-new");
  EXPECT_TRUE(monitor.openAIKeySaved());
  EXPECT_EQ(storedKey(*doubles.secrets), QString("sk-earlier"));
}

TEST(OpenAIKeyStore, RemoveDeletesTheItemAndReports) {
  MonitorDoubles doubles;
  doubles.secrets->save(SystemMonitor::keychainService(), SystemMonitor::openAIKeyAccount(),
                        "sk-earlier");
  SystemMonitor monitor(doubles.services());
  monitor.assignOpenAIKeyInput("half typed");

  monitor.removeOpenAIKey();

  EXPECT_EQ(doubles.secrets->itemCount(), 0);
  EXPECT_FALSE(monitor.openAIKeySaved());
  EXPECT_TRUE(monitor.openAIKeyInput().isEmpty());
  EXPECT_EQ(monitor.aiInsight(), "OpenAI key removed from Keychain.");
  EXPECT_EQ(monitor.lastAction(), "Removed OpenAI API key.");

  // Removing again finds nothing to remove, which is not a failure.
  monitor.removeOpenAIKey();
  EXPECT_EQ(monitor.lastAction(), "Removed OpenAI API key.");
  EXPECT_EQ(monitor.activityLog().size(), 2);
}

TEST(OpenAIKeyStore, ARefusedRemovalIsNotReportedAsDone) {
  MonitorDoubles doubles;
  doubles.secrets->save(SystemMonitor::keychainService(), SystemMonitor::openAIKeyAccount(),
                        "sk-earlier");
  SystemMonitor monitor(doubles.services());
  QCoreApplication::sendPostedEvents(); // the keychain's answer

  doubles.secrets->setFailing(true);
  monitor.removeOpenAIKey();

  EXPECT_TRUE(monitor.openAIKeySaved());
  EXPECT_EQ(monitor.aiInsight(), "Could not remove the key from Keychain.");
  EXPECT_EQ(monitor.lastAction(), "Monitoring started.");
  ASSERT_EQ(monitor.activityLog().size(), 1);
  EXPECT_EQ(monitor.activityLog().first().detail,
            "Could not reach the keyring: it is unavailable.");
}

// A keychain that answers late, or never: the store is complete at once with
// no key assumed, and an answer that comes after the user saved or removed a
// key is older than that and changes nothing.
class LateSecretStore final : public SecretStore {
public:
  std::optional<QString> read(const QString &, const QString &) override { return std::nullopt; }
  void readInBackground(const QString &, const QString &, QObject *, ReadDone done) override {
    pending.append(std::move(done));
  }
  bool save(const QString &, const QString &, const QString &, QString *) override { return true; }
  bool remove(const QString &, const QString &, QString *) override { return true; }
  QList<ReadDone> pending;
};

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
       QString("sk-x"), false, "OpenAI key removed from Keychain."},
      {"answers nothing after a save",
       [](SystemMonitor &m) {
         m.assignOpenAIKeyInput("sk-new");
         m.saveOpenAIKey();
       },
       true, std::nullopt, true, "OpenAI key saved in Keychain. AI recommendations are ready."},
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

    c.meanwhile(monitor);
    if (c.answers) late->pending.first()(c.answer);
    EXPECT_EQ(monitor.openAIKeySaved(), c.saved);
    EXPECT_EQ(monitor.aiInsight(), c.insight);
  }
}

} // namespace
