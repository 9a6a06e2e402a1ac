#include "ai/event_loop_turns.h"
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "support/local_http_server.h"
#include "support/store_steps.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

// A keyring that answers late or not at all: the window keeps turning, the
// screens and the requests agree on whether a key is saved, and what the
// user reads says the keyring did not answer rather than that no key is
// saved.

namespace {

SystemSnapshot sample() {
  return SystemSnapshot(MemorySnapshot(16.0, 10.0, 2.0, 3.0, 1.0, 90.0), DiskSnapshot(500.0, 5.0),
                        95.0, {ProcessSample(4242, 30.0, 5.0, 800.0, "/usr/bin/stress-ng", "")},
                        {AppImpact("Stress Tools", 2, 31.0, 900.0, 4242, 0)}, "warn", 1000.0);
}

struct SlowKeyringStore {
  MonitorDoubles doubles;
  LocalHttpServer server;
  std::unique_ptr<SystemMonitor> monitor;

  SlowKeyringStore() {
    server.setReply(CannedReply{200, "OK", {}, R"({"output_text":"From the model."})"});
    doubles.openAI = std::make_shared<OpenAIClient>(server.baseUrl(), 5s);
    doubles.clock->set(5000.0);
  }
  SystemMonitor &make() {
    monitor = std::make_unique<SystemMonitor>(doubles.services());
    monitor->assignSnapshot(sample());
    monitor->setAIRequirePreview(false);
    return *monitor;
  }
  std::optional<QString> keyringItem() const {
    return doubles.secrets->item(SystemMonitor::keychainService(),
                                 SystemMonitor::openAIKeyAccount());
  }
  // Asks from inside the event loop, as a click would, and waits for the answer.
  QString ask(const QString &question) {
    const qsizetype before = monitor->aiChatMessages().size();
    QTimer::singleShot(0, monitor.get(), [this, question] { monitor->askAIChat(question); });
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return monitor->aiChatMessages().size() >= before + 2 && !monitor->aiChatBusy(); },
        20000));
    settleStore(*monitor, 1);
    return monitor->aiChatMessages().last().text;
  }
  QString analyze() {
    QTimer::singleShot(0, monitor.get(), [this] { monitor->analyzeWithAI(); });
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return !monitor->aiBusy() &&
                 monitor->aiInsight() != QLatin1String("Local recommendations are active. Connect "
                                                       "paid AI for deeper explanations and "
                                                       "follow-up questions.");
        },
        20000));
    settleStore(*monitor, 1);
    return monitor->aiInsight();
  }
  // Whether the last request carried this key.
  bool sent(const QString &key) const {
    const QList<RecordedRequest> requests = server.requests();
    return !requests.isEmpty() &&
           requests.last().headers.value("authorization") == "Bearer " + key.toUtf8();
  }
};

TEST(SlowKeyring, ChatAndAnalyzeNeverWaitOnTheKeyringAndSayItDidNotAnswer) {
  SlowKeyringStore store;
  store.doubles.secrets->save(SystemMonitor::keychainService(), SystemMonitor::openAIKeyAccount(),
                              "sk-behind-a-hung-keyring");
  // The keyring answers after 20 seconds; the store stops waiting long before.
  // A wait on it would freeze the window for that whole limit, far longer
  // than what a busy machine's scheduler alone keeps the event loop from turning.
  store.doubles.secrets->setAnswerDelay(20s, 1500ms);
  const int blockingBefore = store.doubles.secrets->blockingCalls();
  EventLoopTurns turns;
  SystemMonitor &monitor = store.make();

  const QString answer = store.ask("Why is this machine slow?");
  EXPECT_TRUE(answer.startsWith("The keyring did not answer, so here is the on-device answer:\n\n"))
      << answer.toStdString();
  EXPECT_TRUE(answer.endsWith(monitor.onDeviceChatAnswer("Why is this machine slow?")));

  const QString insight = store.analyze();
  EXPECT_TRUE(insight.startsWith(
      "The keyring did not answer, so Tarnwick used on-device analysis instead. Memory pressure"))
      << insight.toStdString();

  EXPECT_LT(turns.longestGap(), 1000);
  EXPECT_EQ(store.doubles.secrets->blockingCalls(), blockingBefore);
  EXPECT_TRUE(store.server.requests().isEmpty());
  EXPECT_FALSE(monitor.openAIKeySaved());
  EXPECT_EQ(monitor.openAIKeyProblem(), "The keyring did not answer");
}

TEST(SlowKeyring, ASaveTheKeyringAnswersLateIsReportedWhenItLandsAndOnlyThenUsed) {
  struct Case {
    const char *name;
    bool removeMeanwhile; // the user removes the key before the save lands
  };
  for (const Case &c : {Case{"save alone", false}, Case{"removed meanwhile", true}}) {
    SCOPED_TRACE(c.name);
    SlowKeyringStore store;
    SystemMonitor &monitor = store.make();
    settleStore(monitor, 1);
    QTest::qWait(10); // the start-up check: no key
    ASSERT_FALSE(monitor.openAIKeySaved());

    // The save lands after 600 ms; the store stops waiting after 150 ms.
    store.doubles.secrets->setAnswerDelay(600ms, 150ms);
    monitor.assignOpenAIKeyInput("sk-landing-late");
    monitor.saveOpenAIKey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !monitor.openAIKeyBusy(); }, 5000));
    EXPECT_FALSE(monitor.openAIKeySaved());
    EXPECT_EQ(monitor.aiInsight(), "Could not save the key in the keyring.");
    // The keyring is quick again, but still finishing the save.
    store.doubles.secrets->setAnswerDelay(0ms, 150ms);
    if (c.removeMeanwhile) monitor.removeOpenAIKey();

    // Until the keyring says so, no request carries the key.
    store.ask("memory?");
    EXPECT_FALSE(store.sent("sk-landing-late"));
    EXPECT_FALSE(monitor.openAIKeySaved());

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return store.keyringItem().has_value() == !c.removeMeanwhile && !monitor.openAIKeyBusy();
        },
        5000));
    QTest::qWait(300); // every late answer is in
    store.ask("and now?");
    // The screens and the requests agree, whatever the keyring did.
    EXPECT_EQ(monitor.openAIKeySaved(), store.keyringItem().has_value());
    EXPECT_EQ(store.sent("sk-landing-late"), monitor.openAIKeySaved());
    if (c.removeMeanwhile) {
      EXPECT_EQ(monitor.aiInsight(), "OpenAI key removed from the keyring.");
    } else {
      EXPECT_TRUE(monitor.openAIKeySaved());
      EXPECT_EQ(monitor.aiInsight(),
                "OpenAI key saved in the keyring. AI recommendations are ready.");
      EXPECT_TRUE(monitor.openAIKeyInput().isEmpty());
      EXPECT_TRUE(eventDetails(monitor, "Action").contains("Saved OpenAI API key in the keyring."));
    }
  }
}

} // namespace
