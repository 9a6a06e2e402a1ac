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
  std::optional<SecretRead> answered;
  QObject context;
  store.readInBackground(service, account, &context,
                         [&](const SecretRead &read) { answered = read; });
  EXPECT_FALSE(answered.has_value());
  ASSERT_TRUE(QTest::qWaitFor([&] { return answered.has_value(); }, 20000));
  EXPECT_EQ(answered->status, SecretRead::Status::found);
  EXPECT_EQ(answered->secret, second);

  EXPECT_TRUE(store.remove(service, account, &error)) << error.toStdString();
  EXPECT_EQ(store.read(service, account), std::nullopt);
  EXPECT_TRUE(store.remove(service, account, &error)) << error.toStdString();
  // A missing item is told apart from a keyring that could not say.
  answered.reset();
  store.readInBackground(service, account, &context,
                         [&](const SecretRead &read) { answered = read; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return answered.has_value(); }, 20000));
  EXPECT_EQ(answered->status, SecretRead::Status::missing);

  // Changes without blocking: asked back to back, made and answered in the
  // order asked, each on a later turn.
  QStringList answers;
  store.saveInBackground(service, account, first, &context, [&](const SecretChange &change) {
    answers << (change.done ? "saved" : "save failed: " + change.error);
  });
  store.removeInBackground(service, account, &context, [&](const SecretChange &change) {
    answers << (change.done ? "removed" : "remove failed: " + change.error);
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
                           [&](const SecretChange &) { heard = true; });
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.read(service, account).has_value(); }, 20000));
  QTest::qWait(50);
  EXPECT_FALSE(heard);
  EXPECT_TRUE(store.remove(service, account, &error)) << error.toStdString();
}

// A store that gave up waiting tells the caller so, never that the change
// failed or that the item is missing, and then tells what the keyring did
// when it answers after all. `reader` reads without giving up.
void expectLateAnswersAfterTheLimit(SecretStore &store, SecretStore &reader, const QString &service,
                                    const QString &account) {
  ASSERT_TRUE(reader.remove(service, account));
  QObject context;
  QList<SecretChange> answers;
  QList<SecretChange> late;
  store.saveInBackground(
      service, account, QStringLiteral("sk-late-secret"), &context,
      [&](const SecretChange &change) { answers << change; },
      [&](const SecretChange &change) { late << change; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !late.isEmpty(); }, 20000));
  ASSERT_EQ(answers.size(), 1);
  EXPECT_FALSE(answers[0].answered);
  EXPECT_FALSE(answers[0].done);
  EXPECT_FALSE(answers[0].error.contains("sk-late-secret"));
  EXPECT_TRUE(late[0].done);
  EXPECT_EQ(reader.read(service, account), QString("sk-late-secret"));

  std::optional<SecretRead> read;
  store.readInBackground(service, account, &context, [&](const SecretRead &r) { read = r; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return read.has_value(); }, 20000));
  EXPECT_EQ(read->status, SecretRead::Status::unanswered);

  late.clear();
  store.removeInBackground(
      service, account, &context, [&](const SecretChange &change) { answers << change; },
      [&](const SecretChange &change) { late << change; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !late.isEmpty(); }, 20000));
  EXPECT_FALSE(answers.last().answered);
  EXPECT_TRUE(late[0].done);
  EXPECT_EQ(reader.read(service, account), std::nullopt);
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

TEST(KeychainSecretStore, ChangesAnsweredAfterTheLimitAreToldLate) {
  if (!QDBusConnection::sessionBus().isConnected())
    GTEST_SKIP() << "No D-Bus session bus: run under ./scripts/test.sh, which starts a private "
                    "bus with an unlocked keyring.";
  // No keyring answers within no time at all.
  KeychainSecretStore impatient(std::chrono::milliseconds(0));
  KeychainSecretStore patient;
  const QString account = QUuid::createUuid().toString(QUuid::WithoutBraces);
  expectLateAnswersAfterTheLimit(impatient, patient, QStringLiteral("local.pellix.tarnwick.test"),
                                 account);
}

TEST(MemorySecretStore, KeepsTheSameContract) {
  MemorySecretStore store;
  expectSaveReadRemoveCycle(store, QStringLiteral("local.pellix.tarnwick"),
                            QStringLiteral("OPENAI_API_KEY"));
  EXPECT_EQ(store.itemCount(), 0);
}

// The items of the double, read and removed without its delay.
class DoubleItems final : public SecretStore {
public:
  explicit DoubleItems(MemorySecretStore &store) : store_(store) {}
  std::optional<QString> read(const QString &service, const QString &account) override {
    return store_.item(service, account);
  }
  bool save(const QString &, const QString &, const QString &, QString *) override { return false; }
  bool remove(const QString &service, const QString &account, QString *) override {
    store_.removeItem(service, account);
    return true;
  }

private:
  MemorySecretStore &store_;
};

TEST(MemorySecretStore, AnswersLateLikeTheKeychain) {
  MemorySecretStore store;
  store.setAnswerDelay(std::chrono::milliseconds(200), std::chrono::milliseconds(0));
  DoubleItems reader(store);
  expectLateAnswersAfterTheLimit(store, reader, QStringLiteral("local.pellix.tarnwick"),
                                 QStringLiteral("OPENAI_API_KEY"));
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
