/*
 * Tests the chat path. It covers keyword-based on-device answers, asking without a key, sending
 * the question with recent history and the diagnostics report to a local server, and falling back
 * on failure. It also covers dropping an answer that arrives after a clear, redaction, the privacy
 * switches and the model setting. ChatStore prepares the doubles, an optional server and an
 * optional key, but builds the monitor only in make(). That lets a test seed stored messages in
 * preferences first, which the monitor loads and caps at start-up.
 */
#include "model/stored_json.h"
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "support/local_http_server.h"
#include "support/store_steps.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The opening message a fresh conversation begins with. The fallback test checks that it is still
// first.
const QString kGreeting = QStringLiteral("Ask me what is slowing this Mac down, how to relieve "
                                         "memory pressure, or which action is safest to review "
                                         "first.");
const QString kNoSample =
    QStringLiteral("I do not have a diagnostic sample yet. Refresh once, then ask again.");

// The fractional values show the rounding in answers: 10.24 → 10.2 GB, 72.5 → 73%, 37.5 → 38%,
// 120.26 → 120.3 GB and 30.26 → 30.3%.
SystemSnapshot busyMac() {
  return SystemSnapshot(MemorySnapshot(16.0, 10.24, 2.0, 3.0, 1.0, 72.5),
                        DiskSnapshot(500.0, 120.26), 37.5,
                        {ProcessSample(4242, 30.26, 5.0, 800.0, "/usr/bin/stress-ng", "--cpu 4")},
                        {AppImpact("Stress Tools", 2, 31.0, 900.0, 4242, 0)}, "warn", 1000.0);
}

// Each message has a fresh id, the text "m<n>" and the date n, so tests can read order and
// trimming straight from the texts.
AIChatMessage message(int n, const QString &role = QStringLiteral("You")) {
  return AIChatMessage(QUuid::createUuid(), role, QStringLiteral("m%1").arg(n), n);
}

// A store on doubles whose chat requests go to a local server when it has one.
struct ChatStore {
  MonitorDoubles doubles;
  std::unique_ptr<LocalHttpServer> server;
  std::unique_ptr<SystemMonitor> monitor;

  // The key and the server are separate so a test can have a key with a server that is never
  // reached, or neither.
  explicit ChatStore(bool withKey, std::optional<CannedReply> reply = std::nullopt) {
    if (reply) {
      server = std::make_unique<LocalHttpServer>();
      server->setReply(*reply);
      doubles.openAI = std::make_shared<OpenAIClient>(server->baseUrl(), 5s);
    }
    if (withKey)
      doubles.secrets->save(SystemMonitor::keychainService(), SystemMonitor::openAIKeyAccount(),
                            "sk-chat-test");
    doubles.clock->set(5000.0);
  }
  // Must be called after any preferences are seeded. Posted events are drained so the start-up key
  // check has answered before the test asks.
  SystemMonitor &make() {
    monitor = std::make_unique<SystemMonitor>(doubles.services());
    // The start-up check for a saved key answers on the next turn.
    QCoreApplication::sendPostedEvents();
    return *monitor;
  }
  void settle() { settleStore(*monitor, 1); }
  // Decodes the saved conversation, giving an empty list when nothing is stored or it does not
  // decode.
  QList<AIChatMessage> saved() const {
    return decodeAIChatMessages(
               doubles.preferences->value(SystemMonitor::aiChatMessagesKey()).toByteArray())
        .value_or(QList<AIChatMessage>{});
  }
  // Assumes the conversation is not empty.
  QString lastAnswer() const { return monitor->aiChatMessages().last().text; }
  // The prompt of the n-th request the server received.
  QString sentPrompt(qsizetype n = 0) const {
    // Reads the content of the first "input" item of the n-th request body, which is where the
    // prompt travels.
    const QJsonObject body = QJsonDocument::fromJson(server->requests().at(n).body).object();
    return body["input"].toArray().first().toObject()["content"].toString();
  }
  QString sentModel(qsizetype n = 0) const {
    return QJsonDocument::fromJson(server->requests().at(n).body).object()["model"].toString();
  }
  // The event details under `title`, oldest first.
  QStringList events(const QString &title) const { return eventDetails(*monitor, title); }
};

TEST(AIChat, OnDeviceAnswersFollowTheKeywordOrder) {
  struct Case {
    const char *question;
    const char *answer;
  };
  // Keywords are checked in a fixed order and without regard to case. "MEMORY" wins over "slow" in
  // the first question, "slowdown" gets the CPU answer, the third question gets the storage
  // answer, "target" reports that nothing is selected, and anything else gets the general summary.
  const QList<Case> cases = {
      {"Is MEMORY why it is slow?",
       "Memory pressure is 73%, with 10.2 GB used of 16.0 GB. Review Stress Tools first. If it "
       "is doing useful work, leave it alone; otherwise use Optimize to inspect it before "
       "quitting anything."},
      {"why the slowdown",
       "Overall CPU load is 38%. stress-ng is currently the leading sampled process at 30.3% "
       "CPU. Open Processes to compare CPU and memory impact before taking action."},
      {"which namespace is big",
       // The analyzer searches the personal folders; no folder is chosen.
       "This Mac has 120.3 GB free. Use Storage Analyzer to inspect your personal folders, then "
       "back up important large files before moving reviewed items to Trash."},
      {"what is my target",
       "No operation target is selected. Open Processes and choose a row to review it safely in "
       "Optimize."},
      {"hello", "CPU is 38%, memory pressure is 73%, and free disk space is 120.3 GB. Start with "
                "whichever signal exceeds its threshold, then review the suggested target before "
                "changing anything. Connect paid AI for a more detailed conversational answer."},
  };
  ChatStore store(false);
  SystemMonitor &monitor = store.make();
  // Before any sample exists, every question gets the no-sample notice.
  EXPECT_EQ(monitor.onDeviceChatAnswer("memory"), kNoSample);
  monitor.assignSnapshot(busyMac());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.question);
    EXPECT_EQ(monitor.onDeviceChatAnswer(c.question), QString(c.answer));
  }

  // Without app groups the memory answer names the first process, then a
  // place to look.
  SystemSnapshot bare = busyMac();
  bare.appImpacts.clear();
  monitor.assignSnapshot(bare);
  EXPECT_TRUE(monitor.onDeviceChatAnswer("memory").contains("Review stress-ng first."));
  bare.topProcesses.clear();
  monitor.assignSnapshot(bare);
  EXPECT_TRUE(
      monitor.onDeviceChatAnswer("memory").contains("Review the first item in Processes first."));
  EXPECT_TRUE(monitor.onDeviceChatAnswer("cpu").contains(
      "38%. No leading process has been sampled yet. Open"));
}

TEST(AIChat, AnswersOnTheDeviceWithoutAKey) {
  ChatStore store(false);
  QList<AIChatMessage> forty;
  for (int n = 0; n < 40; ++n)
    forty.append(message(n));
  store.doubles.preferences->setValue(SystemMonitor::aiChatMessagesKey(),
                                      *encodeAIChatMessages(forty));
  SystemMonitor &monitor = store.make();
  monitor.assignSnapshot(busyMac());
  // 300 characters, with the keyword well past the 140-character cut used for the event detail, so
  // that detail holds only the leading a's.
  const QString question = QString(150, QChar('a')) + " memory " + QString(142, QChar('b'));

  // Spaces and the newline are trimmed before the question is stored.
  monitor.askAIChat("  " + question + "\n");

  // Appended without trimming the conversation; only the saved copy is capped.
  ASSERT_EQ(monitor.aiChatMessages().size(), 42);
  EXPECT_EQ(monitor.aiChatMessages()[40].role, "You");
  EXPECT_EQ(monitor.aiChatMessages()[40].text, question);
  EXPECT_EQ(monitor.aiChatMessages()[40].date, 5000.0);
  EXPECT_EQ(monitor.aiChatMessages()[41].role, "Tarnwick");
  EXPECT_TRUE(store.lastAnswer().startsWith("Memory pressure is 73%"));
  EXPECT_EQ(store.saved().size(), 40);
  EXPECT_EQ(store.saved().last().text, store.lastAnswer());
  EXPECT_TRUE(monitor.aiChatInput().isEmpty());
  EXPECT_FALSE(monitor.aiChatBusy());
  EXPECT_EQ(store.events("Local Guidance"),
            QStringList{"Answered without paid AI: " + question.left(140)});
  EXPECT_EQ(monitor.lastAction(), "Answered with on-device guidance.");
  EXPECT_EQ(store.events("Action"), QStringList{"Answered with on-device guidance."});
}

TEST(AIChat, IgnoresABlankQuestionAndKeepsAQuestionAskedWhileBusy) {
  ChatStore store(false);
  SystemMonitor &monitor = store.make();
  const QList<AIChatMessage> before = monitor.aiChatMessages();

  // Whitespace only counts as blank. The input is left as typed and nothing is added.
  monitor.assignAiChatInput(" \n\t ");
  monitor.askAIChat();
  EXPECT_EQ(monitor.aiChatInput(), " \n\t ");
  EXPECT_EQ(monitor.aiChatMessages(), before);

  // While busy, the question stays in the input box and is not added, and nothing is logged.
  monitor.assignAiChatBusy(true);
  monitor.askAIChat("is it slow?");
  EXPECT_EQ(monitor.aiChatInput(), "is it slow?");
  EXPECT_EQ(monitor.aiChatMessages(), before);
  EXPECT_TRUE(monitor.activityLog().isEmpty());
}

TEST(AIChat, SendsTheQuestionWithTheLastEightMessagesAndTheReport) {
  ChatStore store(true, CannedReply{200, "OK", {}, R"({"output_text":"Quit nothing yet."})"});
  QList<AIChatMessage> stored;
  for (int n = 0; n < 45; ++n)
    stored.append(message(n, n % 2 ? "Tarnwick" : "You"));
  store.doubles.preferences->setValue(SystemMonitor::aiChatMessagesKey(),
                                      *encodeAIChatMessages(stored));
  SystemMonitor &monitor = store.make();
  // 45 stored messages load as the newest 40, m5 to m44.
  ASSERT_EQ(monitor.aiChatMessages(), stored.mid(5)); // 45 stored load as 40
  monitor.assignSnapshot(busyMac());
  // The setter is used here so the report includes process details, making the sent prompt easy to
  // compare with the report.
  monitor.setAIRedactProcessDetails(false);

  // The report lists recent activity, so it is the one of the moment of asking.
  // It names the system right under its title.
  const QString report = *monitor.aiPayload();
  EXPECT_TRUE(report.startsWith(monitor.buildReport(false)->section(u'\n', 0, 0) +
                                "\nOperating system: Tarnwick Test Linux 1.0\nCPU: "));
  monitor.askAIChat("What now?");
  EXPECT_TRUE(monitor.aiChatBusy());
  EXPECT_EQ(monitor.lastAction(), "Asking Tarnwick Chat...");
  store.settle();

  // The recent chat is the last eight messages after the question is appended: m38 to m44, then
  // the question itself. m44 has role "You" because 44 is even.
  EXPECT_EQ(store.sentPrompt(),
            "You are Tarnwick Chat, a conservative Tarnwick Test Linux 1.0 performance assistant "
            "built into a CPU and memory monitor.\n"
            "Answer the user's question using the current diagnostics below.\n"
            "Be concise, specific, and practical. Prefer safe inspection steps first.\n"
            "Distinguish selection/review from actions that change the Mac.\n"
            "Never claim you performed an action. Instead, name the Tarnwick tab or button the "
            "user can use.\n"
            "Never ask for the API key.\n"
            "If memory pressure is high, explain the safest order: inspect top app, close unused "
            "app windows/tabs, use Optimize > Purge Caches only when appropriate, then review "
            "quit actions.\n"
            "\n"
            "Recent chat:\n"
            "You: m38\nTarnwick: m39\nYou: m40\nTarnwick: m41\nYou: m42\nTarnwick: m43\n"
            "You: m44\nYou: What now?\n\n"
            "User question:\nWhat now?\n\n"
            "Current diagnostics:\n" +
                report);
  // No model was set, so the default model is sent. Chat requests ask for "medium" verbosity,
  // unlike analysis requests.
  EXPECT_EQ(store.sentModel(), "gpt-5.6-luna");
  EXPECT_EQ(QJsonDocument::fromJson(store.server->requests().at(0).body)["text"]["verbosity"],
            QJsonValue("medium"));

  // 40 + question + answer, trimmed back to 40: the two oldest go.
  ASSERT_EQ(monitor.aiChatMessages().size(), 40);
  EXPECT_EQ(monitor.aiChatMessages().first().text, "m7");
  EXPECT_EQ(store.lastAnswer(), "Quit nothing yet.");
  EXPECT_EQ(store.saved(), monitor.aiChatMessages());
  EXPECT_FALSE(monitor.aiChatBusy());
  EXPECT_EQ(monitor.lastAction(), "Tarnwick Chat answered.");
  EXPECT_EQ(store.events("Chat"), QStringList{"Answered: What now?"});

  // After a clear the next request carries the question as its only line.
  monitor.clearAIChat();
  EXPECT_TRUE(monitor.aiChatMessages().isEmpty());
  EXPECT_TRUE(store.saved().isEmpty());
  EXPECT_EQ(monitor.lastAction(), "Cleared Tarnwick Chat.");
  monitor.askAIChat("And now?");
  store.settle();
  EXPECT_TRUE(store.sentPrompt(1).contains(
      "\nRecent chat:\nYou: And now?\n\nUser question:\nAnd now?\n\nCurrent diagnostics:\n"));
  EXPECT_EQ(monitor.aiChatMessages().size(), 2);
}

TEST(AIChat, FallsBackToTheOnDeviceAnswerWhenTheRequestFails) {
  // The 503 body is not valid UTF-8. The logged fallback names only the status, so the body text
  // is not used.
  ChatStore store(true, CannedReply{503, "Service Unavailable", {}, "\xff\xfe"});
  SystemMonitor &monitor = store.make();
  monitor.assignSnapshot(busyMac());

  monitor.askAIChat("why so slow");
  store.settle();

  EXPECT_EQ(store.lastAnswer(),
            "Paid AI is currently unavailable, so here is the on-device answer:\n\n" +
                monitor.onDeviceChatAnswer("why so slow"));
  EXPECT_EQ(store.events("Local Guidance"),
            QStringList{"Paid AI fallback: OpenAI error 503: HTTP 503"});
  EXPECT_EQ(monitor.lastAction(), "Answered with on-device fallback guidance.");
  EXPECT_FALSE(monitor.aiChatBusy());
  // The greeting, the question and the answer.
  EXPECT_EQ(monitor.aiChatMessages().first().text, kGreeting);
  // A fresh conversation with no stored messages starts with the greeting, then the question and
  // the fallback answer.
  EXPECT_EQ(monitor.aiChatMessages().size(), 3);
}

TEST(AIChat, AnAnswerArrivingAfterClearIsDropped) {
  // The reply is held back by the canned reply's last field, so the clear below lands while the
  // request is still out.
  ChatStore store(true, CannedReply{200, "OK", {}, R"({"output_text":"Late answer."})", 300});
  SystemMonitor &monitor = store.make();
  monitor.assignSnapshot(busyMac());

  monitor.askAIChat("first?");
  ASSERT_TRUE(monitor.aiChatBusy());
  // Clearing while busy ends the busy state at once. When the earlier reply arrives it adds no
  // message, logs no Chat event and leaves the last action as the clear.
  monitor.clearAIChat();
  // The question that follows the clear is its own; the late answer is not.
  EXPECT_FALSE(monitor.aiChatBusy());
  store.settle();
  EXPECT_TRUE(monitor.aiChatMessages().isEmpty());
  EXPECT_TRUE(store.saved().isEmpty());
  EXPECT_EQ(monitor.lastAction(), "Cleared Tarnwick Chat.");
  EXPECT_TRUE(store.events("Chat").isEmpty());

  // After the clear, a new question is answered normally into the emptied conversation, so it
  // holds exactly two messages.
  store.server->setReply(CannedReply{200, "OK", {}, R"({"output_text":"Fresh answer."})"});
  monitor.askAIChat("second?");
  store.settle();
  ASSERT_EQ(monitor.aiChatMessages().size(), 2);
  EXPECT_EQ(monitor.aiChatMessages()[0].text, "second?");
  EXPECT_EQ(store.lastAnswer(), "Fresh answer.");
}

TEST(AIChat, WithAKeyButNoSampleSaysSoWithoutAsking) {
  // With a key but no sample the no-sample notice is given at once. No request is sent and the
  // last action keeps its start-up value.
  ChatStore store(true, CannedReply{});
  SystemMonitor &monitor = store.make();

  monitor.askAIChat("memory?");

  EXPECT_EQ(store.lastAnswer(), kNoSample);
  EXPECT_FALSE(monitor.aiChatBusy());
  EXPECT_TRUE(store.server->requests().isEmpty());
  EXPECT_EQ(monitor.lastAction(), "Monitoring started.");
}

TEST(AIChat, RedactionKeepsProcessNumbersAndAddressesOnTheMachine) {
  ChatStore store(true, CannedReply{200, "OK", {}, R"({"output_text":"ok"})"});
  SystemMonitor &monitor = store.make();
  monitor.assignSnapshot(busyMac());
  // The address appears both as the remote's host and inside its hint, so redaction must replace
  // it in free text as well.
  monitor.assignRemoteHealth({RemoteHealth(
      "studio-id", "studio", "100.64.0.7", true, RemoteHealth::Status::reachable, 23.9, 61.2,
      QString("14.5"), QString("Xcode"), QString("Safari"),
      {RemoteProcess(7777, 23.9, 2048.6, "/Applications/Xcode.app/Contents/MacOS/Xcode")}, {},
      // The hint names the address as well.
      "Healthy", "Quiet", "Add the key, then retry 100.64.0.7.", 1000.0)});
  // Redaction is on by default, and the unredacted report does contain the address, so the checks
  // below prove the payload removed it.
  ASSERT_TRUE(monitor.aiRedactProcessDetails());
  ASSERT_TRUE(monitor.buildReport(false)->contains("100.64.0.7"));

  const QString redacted = *monitor.aiPayload();
  monitor.copyAIPayloadPreview();
  monitor.askAIChat("anything");
  store.settle();

  const QString preview = store.doubles.clipboard->text();
  EXPECT_EQ(monitor.lastAction(), "Tarnwick Chat answered.");
  EXPECT_EQ(store.events("Action").first(), "Copied the AI diagnostics preview.");
  EXPECT_EQ(preview, redacted);
  // Both the copied preview and the prompt actually sent replace pid 4242 and the address with
  // "redacted", and neither holds the saved key.
  for (const QString &sent : {preview, store.sentPrompt()}) {
    EXPECT_TRUE(sent.contains("redacted"));
    EXPECT_TRUE(sent.contains("then retry redacted."));
    for (const char *secret : {"4242", "100.64.0.7"})
      EXPECT_FALSE(sent.contains(secret)) << secret;
    EXPECT_FALSE(sent.contains("sk-chat-test"));
  }
}

TEST(AIChat, PayloadPreviewWithoutASampleSaysSo) {
  ChatStore store(false);
  SystemMonitor &monitor = store.make();
  // With no sample there is nothing to copy, so the clipboard is never written.
  monitor.copyAIPayloadPreview();
  EXPECT_EQ(monitor.lastAction(), "No AI payload preview is available yet.");
  EXPECT_EQ(store.doubles.clipboard->writes(), 0);
}

TEST(AIChat, PrivacySwitchesAreStored) {
  ChatStore store(false);
  SystemMonitor &monitor = store.make();
  // These setters store their values in preferences and leave the last action unchanged.
  monitor.setAIRedactProcessDetails(false);
  monitor.setAIRequirePreview(false);
  EXPECT_FALSE(monitor.aiRedactProcessDetails());
  EXPECT_FALSE(monitor.aiRequirePreview());
  EXPECT_EQ(store.doubles.preferences->value(SystemMonitor::aiRedactProcessDetailsKey()),
            QVariant(false));
  EXPECT_EQ(store.doubles.preferences->value(SystemMonitor::aiRequirePreviewKey()),
            QVariant(false));
  EXPECT_EQ(monitor.lastAction(), "Monitoring started.");
}

TEST(AIChat, AModelOfOnlySpacesIsStoredEmptyAndTheDefaultIsSent) {
  ChatStore store(true, CannedReply{200, "OK", {}, R"({"output_text":"ok"})"});
  SystemMonitor &monitor = store.make();
  monitor.assignSnapshot(busyMac());

  // A model of only spaces is stored as empty, and the request then uses the default model. A
  // padded name is trimmed before it is stored and sent.
  monitor.updateOpenAIModel("   ");
  EXPECT_EQ(monitor.openAIModel(), "");
  EXPECT_EQ(store.doubles.preferences->value(SystemMonitor::openAIModelKey()), QVariant(""));
  monitor.askAIChat("one");
  store.settle();
  monitor.updateOpenAIModel(" gpt-custom \n");
  monitor.askAIChat("two");
  store.settle();

  EXPECT_EQ(store.sentModel(0), "gpt-5.6-luna");
  EXPECT_EQ(store.sentModel(1), "gpt-custom");
  EXPECT_EQ(store.doubles.preferences->value(SystemMonitor::openAIModelKey()),
            QVariant("gpt-custom"));
}

TEST(AIChat, AnalysisRequestsAskForShortAnswers) {
  ChatStore store(true, CannedReply{200, "OK", {}, R"({"output_text":"{}"})"});
  SystemMonitor &monitor = store.make();
  // Called directly with a key, model and report, bypassing the confirmation and busy flow.
  // Analysis asks for "low" verbosity and reasoning effort.
  const AIRequestResult result =
      monitor.sendOpenAIAnalysisRequest("sk-chat-test", "gpt-a", "REPORT");
  EXPECT_EQ(result.text, QString("{}"));
  const QJsonObject body = QJsonDocument::fromJson(store.server->requests().at(0).body).object();
  EXPECT_EQ(body["text"]["verbosity"], QJsonValue("low"));
  EXPECT_EQ(body["reasoning"]["effort"], QJsonValue("low"));
  const QString prompt = store.sentPrompt();
  EXPECT_TRUE(prompt.startsWith(
      "You are Tarnwick, a conservative Tarnwick Test Linux 1.0 performance assistant."));
  // The report comes last, after the closing rule. The JSON layout the model must answer in
  // appears earlier in the prompt.
  EXPECT_TRUE(prompt.endsWith("Never ask for the API key.\n\nREPORT"));
  EXPECT_TRUE(prompt.contains("\n      \"risk\": \"low | medium\"\n    }\n  ]\n}\n"));
}

} // namespace
