/*
 * Decides which AI-suggested actions may run, and runs them through the monitor's own commands. A
 * fixed table maps each runnable type to a label and two flags: one lets autopilot run the type,
 * the other lets runFirstSafeAIAction pick it. Approval is a set of suggestion ids held in the
 * monitor, and runAISuggestedAction refuses any suggestion not in it. approveAIAction and
 * approveAllAIActions record an approval with recordAITrust, and each branch of
 * runAISuggestedAction records a run or a block. Those per-type records later let
 * autoApproveTrustedAIActions approve low-risk suggestions, and in autopilot mode run a bounded
 * number of them.
 */
#include "ai/ai_risk.h"
#include "model/values.h"
#include "monitor/system_monitor.h"

#include <array>

namespace {

// type is matched case-sensitively against AIActionSuggestion::type, which parseAIActionSuggestion
// lowercases first. label is what actionLabel returns.
struct ActionType {
  const char *type;
  const char *label;
  // May run without the user in autopilot mode.
  bool autopilot;
  // May be run by the safe-actions setting right after an analysis.
  bool safeCandidate;
};

// Every runnable type, in the order the supported list names them.
constexpr std::array<ActionType, 5> kActionTypes{{
    {"select_top", "Select Top", true, true},
    {"local_purge", "Purge", false, true},
    {"scan_remote", "Scan Remotes", true, true},
    {"copy_report", "Copy Report", true, false},
    {"export_diagnostics", "Export", true, false},
}};

// Linear search over the table. Any unlisted type gives nullptr, which isSupported reports as
// false and actionLabel turns into "Run".
const ActionType *actionType(const QString &type) {
  for (const ActionType &entry : kActionTypes)
    if (type == QLatin1String(entry.type)) return &entry;
  return nullptr;
}

// Outcome strings handed to recordAITrust for an approval, a run, or a refused run.
const QString kApproved = QStringLiteral("approved");
const QString kRun = QStringLiteral("run");
const QString kBlocked = QStringLiteral("blocked");

// Two confirmed runs and an unclamped sum of 75 or more (the "Trusted"
// label) before a type may be approved without the user.
bool earnedAutonomy(const AITrustRecord &record) {
  return record.runCount >= 2 && record.trustLabel() == QLatin1String("Trusted");
}

// plural(1, "AI suggested action") gives "1 AI suggested action", and plural(3, …) gives "3 AI
// suggested actions". Zero also takes the "s".
QString plural(qsizetype count, const QString &noun) {
  return QString::number(count) + u' ' + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

QString AIActionSuggestion::actionLabel() const {
  const ActionType *entry = actionType(type);
  return entry ? QString::fromLatin1(entry->label) : QStringLiteral("Run");
}

bool AIActionSuggestion::isSupported() const {
  return actionType(type) != nullptr;
}

void SystemMonitor::setAISafeActionsEnabled(bool enabled) {
  assignAiSafeActionsEnabled(enabled);
  services_.preferences->setValue(aiSafeActionsKey(), enabled);
  report(enabled ? QStringLiteral("AI safe actions enabled.")
                 : QStringLiteral("AI safe actions disabled."));
}

// Clears every per-type record and stores the empty map, so each type starts again from the zeroed
// record that trustRecord builds.
void SystemMonitor::resetAITrustHistory() {
  assignAiTrustRecords({});
  saveAITrustRecords();
  report(QStringLiteral("Reset AI Advisor trust history."));
}

// A type never recorded gets a record with zero counts, stamped with the clock's current time.
// That record is not stored back.
AITrustRecord SystemMonitor::trustRecord(const QString &type) const {
  return aiTrustRecords().value(type, AITrustRecord(type, 0, 0, 0, services_.clock->now()));
}

void SystemMonitor::approveAIAction(const AIActionSuggestion &suggestion) {
  IdentifierSet approved = approvedAIActionIDs();
  approved.insert(suggestion.id);
  assignApprovedAIActionIDs(approved);
  recordAITrust(suggestion.type, kApproved);
  report(QStringLiteral("Approved AI action: ") + suggestion.title + u'.');
}

// Starts from an empty set, so approvals for ids no longer in aiActions are dropped. One approval
// is recorded per suggestion, so two suggestions of one type add two approvals to that type.
void SystemMonitor::approveAllAIActions() {
  const QList<AIActionSuggestion> actions = aiActions();
  IdentifierSet approved;
  for (const AIActionSuggestion &suggestion : actions)
    approved.insert(suggestion.id);
  assignApprovedAIActionIDs(approved);
  for (const AIActionSuggestion &suggestion : actions)
    recordAITrust(suggestion.type, kApproved);
  report(QStringLiteral("Approved ") +
         plural(actions.size(), QStringLiteral("AI suggested action")) + u'.');
}

void SystemMonitor::runAISuggestedAction(const AIActionSuggestion &suggestion) {
  // This check comes first, so an unapproved suggestion leaves the trust records untouched.
  if (!approvedAIActionIDs().contains(suggestion.id)) {
    report(QStringLiteral("Approve '") + suggestion.title + QStringLiteral("' before running it."));
    return;
  }
  const QString &type = suggestion.type;
  // Each runnable type calls the same operation as the user's own button, so
  // anything that changes this Mac still waits in the confirmation dialog.
  if (type == QLatin1String("select_top")) {
    recordAITrust(type, kRun);
    selectTopAppGroup();
  } else if (type == QLatin1String("local_purge")) {
    // With no snapshot, pressure counts as 0. With threshold 80, pressure 85 purges, while 60 is
    // blocked and reports "below 80%".
    const double pressure = snapshot() ? snapshot()->memory.pressure : 0.0;
    if (warningThreshold() <= pressure) {
      recordAITrust(type, kRun);
      requestPurgeCaches();
    } else {
      recordAITrust(type, kBlocked);
      report(QStringLiteral("AI purge suggestion blocked because memory pressure is below ") +
             QString::number(truncateToInt64(warningThreshold())) + QStringLiteral("%."));
    }
  } else if (type == QLatin1String("scan_remote")) {
    recordAITrust(type, kRun);
    scanRemoteMacs();
  } else if (type == QLatin1String("copy_report")) {
    recordAITrust(type, kRun);
    copyReport();
  } else if (type == QLatin1String("export_diagnostics")) {
    recordAITrust(type, kRun);
    exportDiagnostics();
  } else {
    recordAITrust(type, kBlocked);
    report(QStringLiteral("AI action '") + type + QStringLiteral("' is informational only."));
  }
}

void SystemMonitor::runApprovedAIActions() {
  // Unsupported approved suggestions are skipped without a message. The rest run in aiActions
  // order.
  QList<AIActionSuggestion> ready;
  for (const AIActionSuggestion &suggestion : aiActions())
    if (approvedAIActionIDs().contains(suggestion.id) && suggestion.isSupported())
      ready.append(suggestion);
  if (ready.isEmpty()) {
    report(QStringLiteral("No approved AI actions are ready to run."));
    return;
  }
  for (const AIActionSuggestion &suggestion : ready)
    runAISuggestedAction(suggestion);
}

void SystemMonitor::autoApproveTrustedAIActions() {
  // Apprentice mode never auto-approves. Trusted mode approves but stops before the autopilot runs
  // below.
  if (aiAutonomyMode() == AIAutonomyMode::apprentice) return;
  QList<AIActionSuggestion> kept;
  for (const AIActionSuggestion &suggestion : aiActions()) {
    // Needs a table entry and a risk text that isLowRisk accepts, so kept holds only types
    // actionType finds, as the dereference below relies on.
    if (!suggestion.isSupported() || !isLowRisk(suggestion.risk)) continue;
    if (earnedAutonomy(trustRecord(suggestion.type))) kept.append(suggestion);
  }
  if (kept.isEmpty()) return;

  IdentifierSet approved = approvedAIActionIDs();
  for (const AIActionSuggestion &suggestion : kept)
    approved.insert(suggestion.id);
  assignApprovedAIActionIDs(approved);
  recordActivity(QStringLiteral("AI Trust"),
                 QStringLiteral("Auto-approved ") +
                     plural(kept.size(), QStringLiteral("trusted low-risk action")) + u'.');

  if (aiAutonomyMode() != AIAutonomyMode::autopilot) return;
  // The stop pins the mode to Apprentice; a mode stored some other way must
  // still not act while it is engaged.
  if (automationEmergencyStopEngaged()) return;
  int started = 0;
  for (const AIActionSuggestion &suggestion : kept) {
    // The limit counts only started runs. With a limit of 1 and kept [local_purge, select_top,
    // scan_remote], local_purge is skipped as non-autopilot, select_top runs, and the loop breaks
    // at scan_remote.
    if (started == aiAutopilotRunsPerAnalysis) break;
    if (!actionType(suggestion.type)->autopilot) continue;
    runAISuggestedAction(suggestion);
    ++started;
  }
}

// Approves and runs at most the first suggestion whose type is a safe candidate, without recording
// an approval. A chosen local_purge can still be blocked by low memory pressure.
void SystemMonitor::runFirstSafeAIAction() {
  // Nothing runs by itself while the stop is engaged.
  if (automationEmergencyStopEngaged()) {
    recordActivity(QStringLiteral("AI"),
                   QStringLiteral("AI safe action skipped because Emergency Stop is engaged."));
    return;
  }
  for (const AIActionSuggestion &suggestion : aiActions()) {
    const ActionType *entry = actionType(suggestion.type);
    if (!entry || !entry->safeCandidate) continue;
    IdentifierSet approved = approvedAIActionIDs();
    approved.insert(suggestion.id);
    assignApprovedAIActionIDs(approved);
    const AIActionSuggestion chosen = suggestion;
    runAISuggestedAction(chosen);
    return;
  }
  recordActivity(QStringLiteral("AI"),
                 QStringLiteral("AI safe actions enabled, but no executable safe action was "
                                "suggested."));
}
