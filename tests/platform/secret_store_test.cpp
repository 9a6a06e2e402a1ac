#include "platform/keychain_secret_store.h"
#include "platform/memory_secret_store.h"

#include <QDBusConnection>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// The same contract for the real keychain and its double.
void expectSaveReadRemoveCycle(SecretStore &store, const QString &service, const QString &account) {
  const QString first = QString::fromUtf8("sk-test-first-\xc3\xbc-key");
  const QString second = QStringLiteral("sk-test-second");
  QString error;

  EXPECT_TRUE(store.remove(service, account, &error)) << error.toStdString(); // missing is fine
  EXPECT_EQ(store.read(service, account), std::nullopt);

  ASSERT_TRUE(store.save(service, account, first, &error)) << error.toStdString();
  EXPECT_EQ(store.read(service, account), first);
  EXPECT_EQ(store.read(service, account + "-other"), std::nullopt);

  ASSERT_TRUE(store.save(service, account, second, &error)) << error.toStdString();
  EXPECT_EQ(store.read(service, account), second); // saving replaces

  // The same answer without blocking, on a later turn of the event loop.
  std::optional<std::optional<QString>> answered;
  QObject context;
  store.readInBackground(service, account, &context,
                         [&](const std::optional<QString> &secret) { answered = secret; });
  EXPECT_FALSE(answered.has_value());
  ASSERT_TRUE(QTest::qWaitFor([&] { return answered.has_value(); }, 20000));
  EXPECT_EQ(*answered, second);

  EXPECT_TRUE(store.remove(service, account, &error)) << error.toStdString();
  EXPECT_EQ(store.read(service, account), std::nullopt);
  EXPECT_TRUE(store.remove(service, account, &error)) << error.toStdString();

  // Changes without blocking: asked back to back, made and answered in the
  // order asked, each on a later turn.
  QStringList answers;
  store.saveInBackground(service, account, first, &context, [&](bool done, const QString &why) {
    answers << (done ? "saved" : "save failed: " + why);
  });
  store.removeInBackground(service, account, &context, [&](bool done, const QString &why) {
    answers << (done ? "removed" : "remove failed: " + why);
  });
  EXPECT_TRUE(answers.isEmpty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, 40000));
  EXPECT_EQ(answers, QStringList({"saved", "removed"}));
  EXPECT_EQ(store.read(service, account), std::nullopt);

  // A receiver gone before the answer hears nothing, and the change is made.
  bool heard = false;
  {
    QObject gone;
    store.saveInBackground(service, account, second, &gone,
                           [&](bool, const QString &) { heard = true; });
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.read(service, account).has_value(); }, 20000));
  QTest::qWait(50);
  EXPECT_FALSE(heard);
  EXPECT_TRUE(store.remove(service, account, &error)) << error.toStdString();
}

TEST(KeychainSecretStore, SavesReadsAndRemovesThroughTheSecretService) {
  if (!QDBusConnection::sessionBus().isConnected())
    GTEST_SKIP() << "No D-Bus session bus: run under ./scripts/test.sh, which starts a private "
                    "bus with an unlocked keyring.";
  KeychainSecretStore store;
  // A service and account of the tests' own, so a developer's real item is never touched.
  const QString account = QUuid::createUuid().toString(QUuid::WithoutBraces);
  expectSaveReadRemoveCycle(store, QStringLiteral("local.pellix.tarnwick.test"), account);
}

TEST(MemorySecretStore, KeepsTheSameContract) {
  MemorySecretStore store;
  expectSaveReadRemoveCycle(store, QStringLiteral("local.pellix.tarnwick"),
                            QStringLiteral("OPENAI_API_KEY"));
  EXPECT_EQ(store.itemCount(), 0);
}

TEST(MemorySecretStore, FailsLikeAnUnavailableKeychainWithoutEchoingTheSecret) {
  MemorySecretStore store;
  ASSERT_TRUE(store.save("service", "account", "sk-kept"));
  store.setFailing(true);
  QString error;
  EXPECT_FALSE(store.save("service", "account", "sk-new-secret", &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(error.contains("sk-new-secret"));
  EXPECT_EQ(store.read("service", "account"), std::nullopt);
  EXPECT_FALSE(store.remove("service", "account"));
  store.setFailing(false);
  EXPECT_EQ(store.read("service", "account"), QString("sk-kept"));
}

} // namespace
