#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"

#include <gtest/gtest.h>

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
  ASSERT_TRUE(monitor.openAIKeySaved());
  monitor.assignOpenAIKeyInput("sk-new");

  doubles.secrets->setFailing(true);
  monitor.saveOpenAIKey();
  doubles.secrets->setFailing(false);

  EXPECT_EQ(monitor.aiInsight(), "Could not save the key in Keychain.");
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

  doubles.secrets->setFailing(true);
  monitor.removeOpenAIKey();

  EXPECT_TRUE(monitor.openAIKeySaved());
  EXPECT_EQ(monitor.aiInsight(), "Could not remove the key from Keychain.");
  EXPECT_EQ(monitor.lastAction(), "Monitoring started.");
  EXPECT_TRUE(monitor.activityLog().isEmpty());
}

} // namespace
