#include "ai/ai_text_bounds.h"
#include "ai/event_loop_turns.h"
#include "ai/flooding_reply_server.h"
#include "model/stored_json.h"
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "support/local_http_server.h"
#include "support/store_steps.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

// AI replies and the chat kept from them are bounded: an endless or huge
// reply neither fills the memory nor freezes the window, nor bloats the
// settings file.

namespace {

const QString kShortened = QStringLiteral("\n\n(Shortened to its first 10000 characters.)");

SystemSnapshot sample() {
  return SystemSnapshot(MemorySnapshot(16.0, 10.0, 2.0, 3.0, 1.0, 40.0), DiskSnapshot(500.0, 100.0),
                        20.0, {ProcessSample(4242, 30.0, 5.0, 800.0, "/usr/bin/stress-ng", "")},
                        {AppImpact("Stress Tools", 2, 31.0, 900.0, 4242, 0)}, "warn", 1000.0);
}

std::unique_ptr<SystemMonitor> storeWithKey(MonitorDoubles &doubles, const QUrl &server,
                                            std::chrono::milliseconds wait = 5s) {
  doubles.openAI = std::make_shared<OpenAIClient>(server, wait);
  doubles.secrets->save(SystemMonitor::keychainService(), SystemMonitor::openAIKeyAccount(),
                        "sk-reply-limits");
  auto monitor = std::make_unique<SystemMonitor>(doubles.services());
  QCoreApplication::sendPostedEvents(); // the start-up check for the key
  monitor->assignSnapshot(sample());
  monitor->setAIRequirePreview(false);
  return monitor;
}

QByteArray replyWith(const QString &text) {
  return QJsonDocument(QJsonObject{{"output_text", text}}).toJson(QJsonDocument::Compact);
}

TEST(AIReplyLimits, AnEndlessReplyFailsAtTheCapWithoutFillingMemoryOrStallingTheWindow) {
  struct Case {
    const char *name;
    qint64 declaredLength;
  };
  for (const Case &c : {Case{"no length", -1}, Case{"a 50 MB length", 50LL << 20}}) {
    SCOPED_TRACE(c.name);
    // About 50 MB a second, far more than any answer.
    FloodingReplyServer server(512 << 10, c.declaredLength);
    MonitorDoubles doubles;
    auto monitor = storeWithKey(doubles, server.baseUrl(), 3s);
    const qint64 baseline = EventLoopTurns::heldBytes();
    EventLoopTurns turns;

    QTimer::singleShot(0, monitor.get(), [&] { monitor->askAIChat("why is it slow?"); });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return monitor->aiChatMessages().size() == 3 && !monitor->aiChatBusy(); }, 20000));

    EXPECT_LT(turns.peakHeldBytes() - baseline, 100LL << 20);
    // Reading the reply on the main thread would freeze the window until the
    // 3 s deadline; a loaded machine alone stays well under a second.
    EXPECT_LT(turns.longestGap(), 1000);
    EXPECT_TRUE(monitor->aiChatMessages().last().text.startsWith(
        "Paid AI is currently unavailable, so here is the on-device answer:"));
    EXPECT_EQ(eventDetails(*monitor, "Local Guidance"),
              QStringList{"Paid AI fallback: OpenAI reply was larger than 4 MiB, so it was not "
                          "read."});
    monitor->waitForBackgroundWork();
  }
}

TEST(AIReplyLimits, LongRepliesQuestionsAndStoredMessagesAreKeptShortened) {
  const QString longReply = QString(1'000'000, u'r');
  LocalHttpServer server;
  server.setReply(CannedReply{200, "OK", {}, replyWith(longReply)});
  MonitorDoubles doubles;
  // An older version saved a 5 MB answer whole.
  doubles.preferences->setValue(
      SystemMonitor::aiChatMessagesKey(),
      *encodeAIChatMessages(
          {AIChatMessage(QUuid::createUuid(), "Tarnwick", QString(5'000'000, u'o'), 100.0)}));
  auto monitor = storeWithKey(doubles, server.baseUrl());
  const auto saved = [&] {
    return decodeAIChatMessages(
               doubles.preferences->value(SystemMonitor::aiChatMessagesKey()).toByteArray())
        .value_or(QList<AIChatMessage>{});
  };

  ASSERT_EQ(monitor->aiChatMessages().size(), 1);
  EXPECT_EQ(monitor->aiChatMessages()[0].text, QString(10'000, u'o') + kShortened);
  EXPECT_EQ(saved(), monitor->aiChatMessages()) << "the settings file shrinks back";

  const QString question = QString(50'000, u'q');
  monitor->askAIChat(question);
  settleStore(*monitor, 1);
  ASSERT_EQ(monitor->aiChatMessages().size(), 3);
  EXPECT_EQ(monitor->aiChatMessages()[1].text, QString(10'000, u'q') + kShortened);
  EXPECT_EQ(monitor->aiChatMessages()[2].text, QString(10'000, u'r') + kShortened);
  EXPECT_EQ(saved(), monitor->aiChatMessages());
  const QByteArray sent = server.requests().at(0).body;
  EXPECT_FALSE(sent.contains(QString(10'001, u'q').toUtf8()));

  // An analysis keeps its summary and suggestions to the same length.
  server.setReply(CannedReply{
      200,
      "OK",
      {},
      replyWith(QString::fromUtf8(
          QJsonDocument(
              QJsonObject{{"summary", QString(200'000, u's')},
                          {"actions", QJsonArray{QJsonObject{{"type", "select_top"},
                                                             {"title", QString(20'000, u't')},
                                                             {"detail", QString(20'000, u'd')}}}}})
              .toJson(QJsonDocument::Compact)))});
  monitor->analyzeWithAI();
  settleStore(*monitor, 1);
  EXPECT_EQ(monitor->aiInsight(), QString(10'000, u's') + kShortened);
  ASSERT_EQ(monitor->aiActions().size(), 1);
  EXPECT_EQ(monitor->aiActions()[0].title, QString(10'000, u't') + kShortened);
  EXPECT_EQ(monitor->aiActions()[0].detail, QString(10'000, u'd') + kShortened);

  // Short texts are kept as they are.
  EXPECT_EQ(boundedAIText(QString(10'000, u'k')), QString(10'000, u'k'));
}

} // namespace
