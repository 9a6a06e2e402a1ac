/*
 * Produces the AI Advisor's insight text and action suggestions, either from an OpenAI request or
 * from sentences built locally from the latest snapshot. analyzeWithAI is the entry point. When
 * the keyring has not yet answered, it asks asynchronously and re-enters; otherwise it shows a
 * confirmation or goes straight to requestAIAnalysis, which looks up the key and calls
 * startAIAnalysis. The request runs on the long-job pool, and its result is posted back to
 * applyAIAnalysisResult, which parses the reply, replaces the actions, drafts rules and
 * auto-approves. aiBusy is shared by the lookups and the request to keep each to one at a time.
 */
#include "ai/ai_text_bounds.h"
#include "model/stored_json.h"
#include "model/values.h"
#include "monitor/system_monitor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>

namespace {

// Used both when no report payload exists and when no snapshot exists.
const QString kNoSample = QStringLiteral("No diagnostic sample is available yet.");
const QString kAnalyzeKind = QStringLiteral("ai_analyze");

QString rounded(double value) {
  return QString::number(roundHalfAwayToInt64(value));
}

QString cut(double value) {
  return QString::number(truncateToInt64(value));
}

// QLocale follows the user's settings, so 12.5 may read "12,5".
QString oneDecimal(double value) {
  return QLocale().toString(value, 'f', 1);
}

// The executable's file name of the busiest process, if any.
std::optional<QString> topProcessName(const SystemSnapshot &sample) {
  if (sample.topProcesses.isEmpty()) return std::nullopt;
  return sample.topProcesses.first().displayName();
}

// Pressure equal to the threshold counts as high. With threshold 80 and pressure 85, the text
// reads "Memory pressure is 85%. Review <first app group> before quitting anything." It falls back
// to the top process, then to a fixed phrase.
QString memorySentence(const SystemSnapshot &sample, double threshold) {
  const double pressure = sample.memory.pressure;
  if (pressure < threshold)
    return QStringLiteral("Memory pressure is manageable at ") + rounded(pressure) +
           QStringLiteral("%.");
  const QString name = !sample.appImpacts.isEmpty()
                           ? sample.appImpacts.first().name
                           : topProcessName(sample).value_or(QStringLiteral("the top process"));
  return QStringLiteral("Memory pressure is ") + rounded(pressure) + QStringLiteral("%. Review ") +
         name + QStringLiteral(" before quitting anything.");
}

// Compared against the same warning threshold as memory, and it names the first process of
// topProcesses.
QString cpuSentence(const SystemSnapshot &sample, double threshold) {
  const double cpu = sample.cpuPercent;
  if (cpu < threshold)
    return QStringLiteral("CPU load is below your warning threshold at ") + rounded(cpu) +
           QStringLiteral("%.");
  return QStringLiteral("CPU load is high at ") + rounded(cpu) + QStringLiteral("%. Inspect ") +
         topProcessName(sample).value_or(QStringLiteral("the top CPU process")) +
         QStringLiteral(" in Processes.");
}

// Free space equal to the minimum is reported as above it. With a minimum of 20 and 12.34 GB free,
// the text starts "Only 12.3 GB is free".
QString diskSentence(const SystemSnapshot &sample, double minimumFreeGB) {
  const double freeGB = sample.disk.freeGB;
  if (freeGB < minimumFreeGB)
    return QStringLiteral("Only ") + oneDecimal(freeGB) +
           QStringLiteral(" GB is free. Run Storage Analyzer and review large files for backup or "
                          "removal.");
  return QStringLiteral("Disk free space is above your ") + cut(minimumFreeGB) +
         QStringLiteral(" GB safety threshold.");
}

// A missing member, or one holding a number or null, gives nullopt, so the callers' value_or
// fallbacks apply.
std::optional<QString> stringMember(const QJsonObject &object, const char *name) {
  const QJsonValue value = object.value(QLatin1String(name));
  if (!value.isString()) return std::nullopt;
  return value.toString();
}

} // namespace

void SystemMonitor::analyzeWithAI() {
  if (!openAIKeySaved()) {
    // The keyring has already answered and no key is saved, so only the local analysis runs.
    if (openAIKeyAtHand()) {
      runOnDeviceAnalysis(std::nullopt);
      return;
    }
    // The keyring has not said whether a key is saved: ask it off the main
    // thread, then go on as if Analyze were pressed once it has.
    if (aiBusy()) return;
    assignAiBusy(true);
    lookUpOpenAIKey([this](const OpenAIKeyLookup &lookup) {
      assignAiBusy(false);
      if (lookup.key)
        analyzeWithAI();
      else if (!lookup.problem.isEmpty())
        runOnDeviceAnalysisWithoutKeyring(lookup.problem);
      else
        runOnDeviceAnalysis(std::nullopt);
    });
    return;
  }
  if (!aiRequirePreview()) {
    requestAIAnalysis();
    return;
  }
  // Checked before the dialog, so no confirmation is shown when there is nothing to send.
  if (!aiPayload()) {
    assignAiInsight(kNoSample);
    return;
  }
  // Replaces any request still waiting for an answer; that one is dropped
  // without a cancellation of its own.
  assignPendingConfirmation(ConfirmationRequest(
      QStringLiteral("Send diagnostics to OpenAI?"),
      QStringLiteral("Tarnwick will send the current diagnostics report to OpenAI for analysis. "
                     "API keys are never included. Process details are ") +
          (aiRedactProcessDetails() ? QStringLiteral("redacted") : QStringLiteral("included")) +
          u'.',
      QStringLiteral("Analyze"), kAnalyzeKind, std::nullopt, std::nullopt));
}

void SystemMonitor::requestAIAnalysis() {
  // The key is the one the screens show; when the keyring has yet to say,
  // it is asked off the main thread and the analysis counts as under way.
  const bool waits = !openAIKeyAtHand();
  // Only a lookup that has to wait claims aiBusy. It is released before startAIAnalysis, whose own
  // busy check would otherwise refuse the request.
  if (waits) {
    if (aiBusy()) return;
    assignAiBusy(true);
  }
  lookUpOpenAIKey([this, waits](const OpenAIKeyLookup &lookup) {
    if (waits) assignAiBusy(false);
    startAIAnalysis(lookup);
  });
}

void SystemMonitor::startAIAnalysis(const OpenAIKeyLookup &lookup) {
  // A keyring problem gets its own wording. Having no key at all gives the plain local analysis.
  if (!lookup.key) {
    if (lookup.problem.isEmpty())
      runOnDeviceAnalysis(std::nullopt);
    else
      runOnDeviceAnalysisWithoutKeyring(lookup.problem);
    return;
  }
  const QString key = *lookup.key;
  // One analysis at a time.
  if (aiBusy()) return;
  const std::optional<QString> report = aiPayload();
  if (!report) {
    assignAiInsight(kNoSample);
    return;
  }
  // Cleared again in applyAIAnalysisResult. Emptying the actions keeps the previous answer's
  // suggestions from being approved or run while this request is pending.
  assignAiBusy(true);
  assignAiActions({});
  assignAiInsight(QStringLiteral("Asking OpenAI for a performance recommendation..."));
  // Everything the worker needs is taken now; later setting changes do not
  // reach a request already under way, and the worker never reads the store.
  longJobPool().start([handback = handback_, client = services_.openAI, key,
                       model = effectiveOpenAIModel(),
                       prompt = analysisPrompt(*report, services_.operatingSystemName),
                       safeActions = aiSafeActionsEnabled()] {
    const AIRequestResult result =
        client->send(key, model, prompt, OpenAIVerbosity::low, handback->stopRequested());
    // safeActions was taken when the request started, so toggling the setting mid-request does not
    // change what runs afterwards.
    handback->post([result, safeActions](SystemMonitor &store) {
      store.applyAIAnalysisResult(result, safeActions);
    });
  });
}

void SystemMonitor::applyAIAnalysisResult(const AIRequestResult &result, bool safeActions) {
  assignAiBusy(false);
  // The error text only selects the fallback wording. The actions are emptied again because a
  // missing snapshot makes applyOnDeviceAnalysis return before clearing them.
  if (!result.succeeded()) {
    runOnDeviceAnalysis(result.error.message);
    assignAiActions({});
    recordActivity(QStringLiteral("Local Analysis"),
                   QStringLiteral("Paid AI was unavailable; used on-device guidance instead."));
    return;
  }
  const AIRecommendation recommendation = parseAIRecommendation(*result.text);
  assignAiInsight(recommendation.summary);
  assignAiActions(recommendation.actions);
  // Old approvals are cleared before autoApproveTrustedAIActions, which reads the new aiActions.
  // runFirstSafeAIAction comes last and approves its own pick.
  assignApprovedAIActionIDs({});
  generateAIRuleDrafts(recommendation.actions);
  autoApproveTrustedAIActions();
  recordActivity(QStringLiteral("AI"),
                 OpenAIClient::firstCharacters(recommendation.summary, aiActivityDetailLimit));
  if (safeActions) runFirstSafeAIAction();
}

// Only whether a reason is given matters; its text is not placed in the insight.
void SystemMonitor::runOnDeviceAnalysis(const std::optional<QString> &fallbackReason) {
  applyOnDeviceAnalysis(fallbackReason
                            ? QStringLiteral("Paid AI is currently unavailable, so "
                                             "Tarnwick used on-device analysis instead. ")
                            : QStringLiteral("On-device analysis: "),
                        fallbackReason ? QStringLiteral("Completed on-device fallback analysis.")
                                       : QStringLiteral("Completed on-device analysis."));
}

// The problem text leads the insight as "<problem>, so … instead. ", followed by the three
// snapshot sentences.
void SystemMonitor::runOnDeviceAnalysisWithoutKeyring(const QString &problem) {
  // Said apart from "no key saved": the user may have one the keyring holds.
  applyOnDeviceAnalysis(problem + QStringLiteral(", so Tarnwick used on-device analysis instead. "),
                        QStringLiteral("Completed on-device fallback analysis."));
}

void SystemMonitor::applyOnDeviceAnalysis(const QString &prefix, const QString &doneSentence) {
  // Without a snapshot, only the insight changes: the actions, approvals and activity log stay as
  // they were, and nothing is reported.
  if (!snapshot()) {
    assignAiInsight(kNoSample + QStringLiteral(" Refresh once, then analyze again."));
    return;
  }
  const SystemSnapshot &sample = *snapshot();
  const QString sentences = QStringList{memorySentence(sample, warningThreshold()),
                                        cpuSentence(sample, warningThreshold()),
                                        diskSentence(sample, diskMinimumFreeGB())}
                                .join(u' ');
  assignAiInsight(prefix + sentences);
  assignAiActions({});
  assignApprovedAIActionIDs({});
  recordActivity(QStringLiteral("Local Analysis"),
                 OpenAIClient::firstCharacters(sentences, aiActivityDetailLimit));
  report(doneSentence);
}

SystemMonitor::AIRecommendation SystemMonitor::parseAIRecommendation(const QString &text) {
  // A preamble or a code fence around the object is ignored.
  const qsizetype open = text.indexOf(u'{');
  const qsizetype close = text.lastIndexOf(u'}');
  const QString candidate = (open >= 0 && close >= open) ? text.mid(open, close - open + 1) : text;

  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(candidate.toUtf8(), &error);
  if (error.error == QJsonParseError::NoError && document.isObject()) {
    const QJsonObject object = document.object();
    AIRecommendation recommendation;
    // Falls back from "summary" to "diagnosis" to the whole trimmed reply, not just the braced
    // part. Each is bounded by boundedAIText.
    recommendation.summary =
        boundedAIText(stringMember(object, "summary")
                          .value_or(stringMember(object, "diagnosis").value_or(text.trimmed())));
    const QJsonValue actions = object.value(QLatin1String("actions"));
    const QJsonArray list = actions.toArray();
    // A missing or non-array "actions" gives an empty list. A single non-object item, as in
    // [{"type":"select_top"}, 3], discards every action.
    const bool allObjects = std::all_of(list.begin(), list.end(),
                                        [](const QJsonValue &item) { return item.isObject(); });
    if (actions.isArray() && allObjects) {
      for (const QJsonValue &item : list) {
        // Only accepted suggestions count toward the cap; entries typed "none" are dropped without
        // using a slot.
        if (recommendation.actions.size() == aiActionsCapacity) break;
        if (std::optional<AIActionSuggestion> suggestion = parseAIActionSuggestion(item.toObject()))
          recommendation.actions.append(*suggestion);
      }
    }
    // Any valid JSON object returns here, even with no actions. Valid JSON that is not an object,
    // such as an array, falls through to the prose path.
    return recommendation;
  }

  // Prose: one suggestion at most, from the first marker found in this order.
  const QString trimmed = text.trimmed();
  const QString lowered = trimmed.toLower();
  AIRecommendation recommendation;
  recommendation.summary = trimmed.isEmpty() ? QStringLiteral("AI analysis returned no summary.")
                                             : boundedAIText(trimmed);
  for (const char *type : {"local_purge", "select_top", "scan_remote"}) {
    if (!lowered.contains(QStringLiteral("action: ") + QLatin1String(type))) continue;
    recommendation.actions.append(AIActionSuggestion(
        QLatin1String(type), actionTitle(QLatin1String(type)),
        QStringLiteral("Parsed from the AI recommendation."), QStringLiteral("low")));
    break;
  }
  return recommendation;
}

std::optional<AIActionSuggestion>
SystemMonitor::parseAIActionSuggestion(const QJsonObject &object) {
  // A missing or non-string type becomes "none" and is dropped. " Select_Top " becomes
  // "select_top" before the check and the title lookup.
  const QString type =
      stringMember(object, "type").value_or(QStringLiteral("none")).trimmed().toLower();
  if (type == QLatin1String("none")) return std::nullopt;
  // Types outside the runnable list stay as informational suggestions.
  return AIActionSuggestion(
      boundedAIText(type), boundedAIText(stringMember(object, "title").value_or(actionTitle(type))),
      boundedAIText(
          stringMember(object, "detail").value_or(QStringLiteral("Recommended by AI analysis."))),
      boundedAIText(stringMember(object, "risk").value_or(QStringLiteral("low")).toLower()));
}

// The match is exact, so callers pass an already-lowercased type. An unknown type gets "Review
// recommendation".
QString SystemMonitor::actionTitle(const QString &type) {
  static const QList<QPair<QString, QString>> titles{
      {QStringLiteral("select_top"), QStringLiteral("Select the top app")},
      {QStringLiteral("local_purge"), QStringLiteral("Purge reclaimable file caches")},
      {QStringLiteral("scan_remote"), QStringLiteral("Scan remote Macs")},
      {QStringLiteral("copy_report"), QStringLiteral("Copy diagnostics report")},
      {QStringLiteral("export_diagnostics"), QStringLiteral("Export diagnostics")},
  };
  for (const auto &[known, title] : titles)
    if (type == known) return title;
  return QStringLiteral("Review recommendation");
}

// Up to three drafts come from the snapshot, plus one per select_top or scan_remote among the
// first two suggestions. A fresh draft whose title is already stored is skipped, and the stored
// one stays unchanged.
void SystemMonitor::generateAIRuleDrafts(const QList<AIActionSuggestion> &suggestions) {
  QList<AIRuleDraft> fresh;
  const QString low = QStringLiteral("low");
  if (snapshot()) {
    const SystemSnapshot &sample = *snapshot();
    const QString threshold = cut(warningThreshold());
    if (warningThreshold() <= sample.memory.pressure)
      fresh.append(AIRuleDraft(QStringLiteral("Warn on sustained memory pressure"),
                               QStringLiteral("Memory pressure stays above ") + threshold +
                                   QStringLiteral("% for several samples"),
                               QStringLiteral("Show warning and select the safest top app"), low));
    if (!sample.appImpacts.isEmpty() &&
        sample.appImpacts.first().totalMemoryMB >= aiMemoryGrowthDraftMB) {
      const AppImpact &group = sample.appImpacts.first();
      fresh.append(AIRuleDraft(
          QStringLiteral("Watch ") + group.name + QStringLiteral(" memory growth"),
          group.name + QStringLiteral(" uses more than ") +
              formatFixed(group.totalMemoryMB / 1024.0, 1) + QStringLiteral(" GB again"),
          QStringLiteral("Warn and open Optimize with ") + group.name + QStringLiteral(" selected"),
          low));
    }
    if (!remoteHealth().isEmpty())
      fresh.append(AIRuleDraft(QStringLiteral("Scan remotes during local pressure"),
                               QStringLiteral("This Mac crosses ") + threshold +
                                   QStringLiteral("% CPU or memory pressure"),
                               QStringLiteral("Scan online Tailscale Macs for matching load"),
                               low));
  }
  for (const AIActionSuggestion &suggestion : suggestions.mid(0, 2)) {
    if (suggestion.type != QLatin1String("scan_remote") &&
        suggestion.type != QLatin1String("select_top"))
      continue;
    fresh.append(AIRuleDraft(QStringLiteral("AI pattern: ") + suggestion.title,
                             QStringLiteral("When future diagnostics resemble this AI analysis"),
                             suggestion.detail, suggestion.risk));
  }
  if (fresh.isEmpty()) return;

  QList<AIRuleDraft> drafts = aiRuleDrafts();
  QSet<QString> known;
  for (const AIRuleDraft &draft : drafts)
    known.insert(draft.title);
  for (const AIRuleDraft &draft : fresh)
    if (!known.contains(draft.title)) drafts.append(draft);
  // Drops from the front, so the oldest drafts go first. With a capacity of 10 and 12 drafts, the
  // first 2 are removed.
  if (drafts.size() > aiRuleDraftsCapacity) drafts.remove(0, drafts.size() - aiRuleDraftsCapacity);
  assignAiRuleDrafts(drafts);
  saveAIRuleDrafts();
}

// Matches by id, while the report uses the argument's title. An unknown id changes nothing and
// reports nothing.
void SystemMonitor::toggleAIRuleDraft(const AIRuleDraft &draft) {
  QList<AIRuleDraft> drafts = aiRuleDrafts();
  for (AIRuleDraft &stored : drafts) {
    if (stored.id != draft.id) continue;
    stored.enabled = !stored.enabled;
    const bool enabled = stored.enabled;
    assignAiRuleDrafts(drafts);
    saveAIRuleDrafts();
    report((enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled")) +
           QStringLiteral(" AI rule draft: ") + draft.title + u'.');
    return;
  }
}

void SystemMonitor::saveAIRuleDrafts() {
  // If encoding fails, nothing is stored and the drafts in memory stay as they are.
  if (const std::optional<QByteArray> data = encodeAIRuleDrafts(aiRuleDrafts()))
    services_.preferences->setValue(aiRuleDraftsKey(), *data);
}
