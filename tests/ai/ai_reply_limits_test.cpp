#include "ai/ai_text_bounds.h"
#include "ai/event_loop_turns.h"
#include "ai/flooding_reply_server.h"
#include "ai/keyed_ai_store.h"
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
    auto monitor = storeWithAIKey(doubles, server.baseUrl(), 3s);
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
  auto monitor = storeWithAIKey(doubles, server.baseUrl(), 5s);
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
