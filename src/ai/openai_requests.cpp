/*
 * Builds the prompts sent to the OpenAI service and picks the model they go to. updateOpenAIModel
 * keeps the trimmed model name both in the store's property and in preferences, and
 * effectiveOpenAIModel reads that property back, falling to defaultOpenAIModel while it is empty.
 * analysisPrompt and chatPrompt take everything they need as arguments and put fixed instructions
 * ahead of the diagnostics report. The two send methods add the operating system name from
 * services_ to those prompts and return whatever services_.openAI->send answers, analysis at low
 * verbosity and chat at medium.
 */
#include "monitor/system_monitor.h"

// Surrounding whitespace goes, so "  m1 \n" is kept as "m1" and a blank field becomes the empty
// string.
void SystemMonitor::updateOpenAIModel(const QString &text) {
  const QString model = text.trimmed();
  assignOpenAIModel(model);
  // Stored even when empty: the next request then uses the default model.
  services_.preferences->setValue(openAIModelKey(), model);
}

// Empty means unset: after updateOpenAIModel("   ") this returns defaultOpenAIModel().
QString SystemMonitor::effectiveOpenAIModel() const {
  return openAIModel().isEmpty() ? defaultOpenAIModel() : openAIModel();
}

// The instructions name the JSON shape and the only action types the model may return.
QString SystemMonitor::analysisPrompt(const QString &report, const QString &operatingSystem) {
  // The model is told the system it looks at, so its advice fits it.
  const QStringList lines{
      QStringLiteral("You are Tarnwick, a conservative ") + operatingSystem +
          QStringLiteral(" performance assistant. Analyze this diagnostics report and return:"),
      QStringLiteral("A compact JSON object only, with no markdown fences:"),
      QStringLiteral("{"),
      QStringLiteral("  \"summary\": \"one short diagnosis written for the Mac owner\","),
      QStringLiteral("  \"actions\": ["),
      QStringLiteral("    {"),
      QStringLiteral("      \"type\": \"select_top | local_purge | scan_remote | copy_report | "
                     "export_diagnostics | none\","),
      QStringLiteral("      \"title\": \"short button-ready title\","),
      QStringLiteral("      \"detail\": \"why this helps and what the user should expect\","),
      QStringLiteral("      \"risk\": \"low | medium\""),
      QStringLiteral("    }"),
      QStringLiteral("  ]"),
      QStringLiteral("}"),
      QStringLiteral("Return 1 to 4 actions, ordered by value. Prefer observation and reversible "
                     "cleanup first. Never recommend quitting, killing, deleting, or changing "
                     "remote machines automatically. Never ask for the API key."),
  };
  // The instruction lines are joined by single newlines, then one empty line comes before the
  // report.
  return lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + report;
}

// The prompt runs: instructions, the recent messages as "role: text", the question, then the
// report.
QString SystemMonitor::chatPrompt(const QString &question, const QString &report,
                                  const QList<AIChatMessage> &recent,
                                  const QString &operatingSystem) {
  // The empty string in this list becomes an empty line before "Recent chat:" once joined.
  const QStringList instructions{
      QStringLiteral("You are Tarnwick Chat, a conservative ") + operatingSystem +
          QStringLiteral(" performance assistant built into a CPU and memory monitor."),
      QStringLiteral("Answer the user's question using the current diagnostics below."),
      QStringLiteral("Be concise, specific, and practical. Prefer safe inspection steps first."),
      QStringLiteral("Distinguish selection/review from actions that change the Mac."),
      QStringLiteral("Never claim you performed an action. Instead, name the Tarnwick tab or "
                     "button the user can use."),
      QStringLiteral("Never ask for the API key."),
      QStringLiteral("If memory pressure is high, explain the safest order: inspect top app, close "
                     "unused app windows/tabs, use Optimize > Purge Caches only when "
                     "appropriate, then review quit actions."),
      QString(),
      QStringLiteral("Recent chat:"),
  };
  // With no recent messages the join is empty, so "Recent chat:" is followed by two empty lines
  // and then "User question:".
  QStringList recentLines;
  recentLines.reserve(recent.size());
  // A message's own newlines are kept, so one message may span several lines.
  for (const AIChatMessage &message : recent)
    recentLines.append(message.role + QStringLiteral(": ") + message.text);
  return instructions.join(QLatin1Char('\n')) + QLatin1Char('\n') +
         recentLines.join(QLatin1Char('\n')) + QStringLiteral("\n\nUser question:\n") + question +
         QStringLiteral("\n\nCurrent diagnostics:\n") + report;
}

AIRequestResult SystemMonitor::sendOpenAIAnalysisRequest(const QString &key, const QString &model,
                                                         const QString &report) const {
  return services_.openAI->send(key, model, analysisPrompt(report, services_.operatingSystemName),
                                OpenAIVerbosity::low);
}

// Asks for medium verbosity, where the analysis asks for low.
AIRequestResult SystemMonitor::sendOpenAIChatRequest(const QString &key, const QString &model,
                                                     const QString &question, const QString &report,
                                                     const QList<AIChatMessage> &recent) const {
  return services_.openAI->send(key, model,
                                chatPrompt(question, report, recent, services_.operatingSystemName),
                                OpenAIVerbosity::medium);
}
