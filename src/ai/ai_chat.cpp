/*
 * Runs the chat behind the AI advisor. askAIChat stores the question and looks up the OpenAI key.
 * answerAIChat then either answers on the device or sends the report, the recent messages and the
 * question to the model on a pool thread. handleAIChatReply appends the reply or a fallback, trims
 * the list and saves it. Every callback carries the value aiChatConversation_ had when it was made
 * and does nothing if clearAIChat has raised it since. aiChatBusy keeps a second question out
 * while an answer is pending.
 */
#include "ai/ai_text_bounds.h"
#include "model/values.h"
#include "monitor/report_redaction.h"
#include "monitor/system_monitor.h"

#include <QLocale>

namespace {

// Besides labelling messages, this text decides redaction: before sending, only messages whose
// role differs from it are redacted.
const QString kUserRole = QStringLiteral("You");
const QString kAssistantRole = QStringLiteral("Tarnwick");
const QString kNoSample =
    QStringLiteral("I do not have a diagnostic sample yet. Refresh once, then ask again.");

// Rounds half away from zero, so 72.5 gives "73".
QString rounded(double value) {
  return QString::number(roundHalfAwayToInt64(value));
}

// Uses the default locale, so 3.14159 gives "3.1", or "3,1" where the decimal separator is a
// comma.
QString oneDecimal(double value) {
  return QLocale().toString(value, 'f', 1);
}

// A plain case-sensitive substring test, so callers lower-case the text first; a keyword inside a
// longer word also matches, e.g. "spaceship" hits "space".
bool containsAny(const QString &text, std::initializer_list<const char *> keywords) {
  for (const char *keyword : keywords)
    if (text.contains(QLatin1String(keyword))) return true;
  return false;
}

// Log entries keep at most aiChatActivityQuestionLimit grapheme clusters of the question.
QString questionForLog(const QString &question) {
  return OpenAIClient::firstCharacters(question, SystemMonitor::aiChatActivityQuestionLimit);
}

} // namespace

// Goes through the input field, so a question given here is trimmed, bounded and refused when
// blank, exactly like a typed one.
void SystemMonitor::askAIChat(const QString &question) {
  assignAiChatInput(question);
  askAIChat();
}

void SystemMonitor::askAIChat() {
  // A question pasted megabytes long is kept, and sent, shortened.
  const QString question = boundedAIText(aiChatInput().trimmed());
  if (question.isEmpty()) return;
  // One answer at a time; the question waits in the field.
  if (aiChatBusy()) return;

  // The question is appended and saved before any answer exists, so it stays in the history even
  // if no answer ever arrives.
  QList<AIChatMessage> messages = aiChatMessages();
  messages.append(AIChatMessage(newUuid(), kUserRole, question, services_.clock->now()));
  assignAiChatMessages(messages);
  assignAiChatInput(QString());
  saveAIChatMessages();

  // While the keyring is asked, the question counts as under way.
  const bool waits = !openAIKeyAtHand();
  if (waits) assignAiChatBusy(true);
  // If the lookup ends after clearAIChat, the callback returns before lowering busy, because
  // clearAIChat has already lowered it.
  const std::uint64_t conversation = aiChatConversation_;
  lookUpOpenAIKey([this, question, waits, conversation](const OpenAIKeyLookup &lookup) {
    if (conversation != aiChatConversation_) return;
    if (waits) assignAiChatBusy(false);
    answerAIChat(question, lookup);
  });
}

void SystemMonitor::answerAIChat(const QString &question, const OpenAIKeyLookup &lookup) {
  QList<AIChatMessage> messages = aiChatMessages();
  // With no key, the answer is built on the device.
  if (!lookup.key) {
    // A keyring that could not say is not the same as no key: the answer
    // tells which.
    const bool keyringFailed = !lookup.problem.isEmpty();
    messages.append(AIChatMessage(
        newUuid(), kAssistantRole,
        keyringFailed ? lookup.problem + QStringLiteral(", so here is the on-device answer:\n\n") +
                            onDeviceChatAnswer(question)
                      : onDeviceChatAnswer(question),
        services_.clock->now()));
    assignAiChatMessages(messages);
    saveAIChatMessages();
    recordActivity(QStringLiteral("Local Guidance"),
                   QStringLiteral("Answered without paid AI: ") + questionForLog(question));
    // Only reached with a non-empty problem, so at(0) is valid; "Keyring locked" becomes
    // "...because keyring locked."
    report(keyringFailed ? QStringLiteral("Answered with on-device guidance because ") +
                               lookup.problem.at(0).toLower() + lookup.problem.mid(1) + u'.'
                         : QStringLiteral("Answered with on-device guidance."));
    return;
  }

  const std::optional<QString> payload = aiPayload();
  // With no report yet, the reply is the no-sample message. Busy is not raised and nothing is
  // logged.
  if (!payload) {
    messages.append(AIChatMessage(newUuid(), kAssistantRole, kNoSample, services_.clock->now()));
    assignAiChatMessages(messages);
    saveAIChatMessages();
    return;
  }

  // Stays raised until handleAIChatReply or clearAIChat lowers it.
  assignAiChatBusy(true);
  report(QStringLiteral("Asking Tarnwick Chat..."));
  const QString model = effectiveOpenAIModel();
  // Takes the last aiChatRecentCount messages, including the question just added; with 3 messages
  // and a count of 8, max gives mid(0), so all three. The redaction below changes these copies
  // only, never the stored messages.
  QList<AIChatMessage> recent =
      messages.mid(std::max<qsizetype>(0, messages.size() - aiChatRecentCount));
  // Tarnwick's own earlier answers may name a process number or a file (the
  // operation target's "PID 4242"); they are redacted like the report.
  if (aiRedactProcessDetails())
    for (AIChatMessage &message : recent)
      if (message.role != kUserRole)
        message.text = redactedFreeText(message.text,
                                        homeForRedaction(services_.homePath, services_.homeBytes));
  // The worker never reads the store: it gets the prompt and the client.
  longJobPool().start(
      [handback = handback_, client = services_.openAI, key = *lookup.key, model, question,
       prompt = chatPrompt(question, *payload, recent, services_.operatingSystemName),
       conversation = aiChatConversation_] {
        // Blocks this pool thread. stopRequested lets a quit abort the transfer instead of waiting
        // out the client's wait.
        const AIRequestResult result =
            client->send(key, model, prompt, OpenAIVerbosity::medium, handback->stopRequested());
        // The result reaches the store only through the handback's post, which hands it the
        // SystemMonitor; the lambda captures copies of the result and the question.
        handback->post([result, question, conversation](SystemMonitor &store) {
          // Cleared meanwhile: the answer belongs to a conversation that is gone.
          if (conversation != store.aiChatConversation_) return;
          store.handleAIChatReply(result, question);
        });
      });
}

void SystemMonitor::handleAIChatReply(const AIRequestResult &result, const QString &question) {
  // Lowered first, so busy ends on success and on failure alike.
  assignAiChatBusy(false);
  QList<AIChatMessage> messages = aiChatMessages();
  if (result.succeeded()) {
    messages.append(AIChatMessage(newUuid(), kAssistantRole, boundedAIText(*result.text),
                                  services_.clock->now()));
    recordActivity(QStringLiteral("Chat"), QStringLiteral("Answered: ") + questionForLog(question));
    report(QStringLiteral("Tarnwick Chat answered."));
  } else {
    // On failure the user still gets the on-device answer; the error text goes only to the
    // activity log.
    messages.append(AIChatMessage(
        newUuid(), kAssistantRole,
        QStringLiteral("Paid AI is currently unavailable, so here is the on-device answer:\n\n") +
            onDeviceChatAnswer(question),
        services_.clock->now()));
    recordActivity(QStringLiteral("Local Guidance"),
                   QStringLiteral("Paid AI fallback: ") + result.error.message);
    report(QStringLiteral("Answered with on-device fallback guidance."));
  }
  // Drops the oldest messages; with a capacity of 100 and 102 messages, the first 2 go.
  if (messages.size() > aiChatMessagesCapacity)
    messages.remove(0, messages.size() - aiChatMessagesCapacity);
  assignAiChatMessages(messages);
  saveAIChatMessages();
}

// With cpu 12.345 the sentence ends "at 12.3% CPU.".
QString SystemMonitor::leadingProcessSentence(const ProcessSample &process) {
  return process.displayName() + QStringLiteral(" is currently the leading sampled process at ") +
         oneDecimal(process.cpu) + QStringLiteral("% CPU.");
}

// Keywords are tested in a fixed order and the first match wins, so "is memory why the cpu is
// slow?" gets the memory answer.
QString SystemMonitor::onDeviceChatAnswer(const QString &question) const {
  if (!snapshot()) return kNoSample;
  const SystemSnapshot &sample = *snapshot();
  const double p = sample.memory.pressure;
  const double c = sample.cpuPercent;
  const double f = sample.disk.freeGB;
  const QString q = question.toLower();

  if (containsAny(q, {"memory"})) {
    // The name comes from the first app impact, else the first sampled process, else this generic
    // text.
    QString name = QStringLiteral("the first item in Processes");
    if (!sample.appImpacts.isEmpty())
      name = sample.appImpacts.first().name;
    else if (!sample.topProcesses.isEmpty())
      name = sample.topProcesses.first().displayName();
    return QStringLiteral("Memory pressure is ") + rounded(p) + QStringLiteral("%, with ") +
           oneDecimal(sample.memory.usedGB) + QStringLiteral(" GB used of ") +
           oneDecimal(sample.memory.totalGB) + QStringLiteral(" GB. Review ") + name +
           QStringLiteral(" first. If it is doing useful work, leave it alone; otherwise use "
                          "Optimize to inspect it before quitting anything.");
  }
  if (containsAny(q, {"cpu", "slow", "slowing"})) {
    const QString leading = sample.topProcesses.isEmpty()
                                ? QStringLiteral("No leading process has been sampled yet.")
                                : leadingProcessSentence(sample.topProcesses.first());
    return QStringLiteral("Overall CPU load is ") + rounded(c) + QStringLiteral("%. ") + leading +
           QStringLiteral(" Open Processes to compare CPU and memory impact before taking action.");
  }
  // The free space is the snapshot's free gigabytes with one decimal.
  if (containsAny(q, {"disk", "storage", "space"}))
    return QStringLiteral("This Mac has ") + oneDecimal(f) +
           QStringLiteral(
               " GB free. Use Storage Analyzer to inspect your personal folders, then back "
               "up important large files before moving reviewed items to Trash.");
  if (containsAny(q, {"selected", "target"})) {
    // With no operation target, the reply says so and points to Processes instead of naming
    // anything.
    const std::optional<OperationTargetDescription> target = operationTargetDescription();
    if (!target)
      return QStringLiteral("No operation target is selected. Open Processes and choose a row to "
                            "review it safely in Optimize.");
    return QStringLiteral("The selected target is ") + target->title + QStringLiteral(": ") +
           target->detail +
           QStringLiteral(". Open Optimize to review its impact and protections. Tarnwick will "
                          "not quit it automatically.");
  }
  // No keyword matched: all three figures are summed up in one sentence.
  return QStringLiteral("CPU is ") + rounded(c) + QStringLiteral("%, memory pressure is ") +
         rounded(p) + QStringLiteral("%, and free disk space is ") + oneDecimal(f) +
         QStringLiteral(" GB. Start with whichever signal exceeds its threshold, then review the "
                        "suggested target before changing anything. Connect paid AI for a more "
                        "detailed conversational answer.");
}

void SystemMonitor::clearAIChat() {
  // An answer still on its way belongs to the conversation being cleared.
  ++aiChatConversation_;
  assignAiChatBusy(false);
  // The empty list is saved too, so the old messages do not come back on the next load.
  assignAiChatMessages({});
  saveAIChatMessages();
  report(QStringLiteral("Cleared Tarnwick Chat."));
}

std::optional<QString> SystemMonitor::aiPayload() const {
  // When no report can be built, the same nothing is returned to the caller.
  std::optional<QString> report = buildReport(aiRedactProcessDetails());
  if (!report) return report;
  // The model is told which system the figures come from, right under the
  // report's title line.
  const qsizetype titleEnd = report->indexOf(u'\n');
  // The line goes in at the first line feed, so "Report\nCPU…" becomes "Report\nOperating system:
  // X\nCPU…"; a report with no line feed gets it at the end.
  report->insert(titleEnd < 0 ? report->size() : titleEnd,
                 QStringLiteral("\nOperating system: ") + services_.operatingSystemName);
  return report;
}

void SystemMonitor::copyAIPayloadPreview() {
  const std::optional<QString> payload = aiPayload();
  if (!payload) {
    report(QStringLiteral("No AI payload preview is available yet."));
    return;
  }
  // A clipboard that refused the text must not be reported as holding it.
  if (!services_.clipboard->setText(*payload)) {
    report(QStringLiteral("Could not copy the AI diagnostics preview to the clipboard."));
    return;
  }
  report(QStringLiteral("Copied the AI diagnostics preview."));
}
