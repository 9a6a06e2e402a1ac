/*
 * Runs Disk Autopilot inside SystemMonitor: it decides when the user caches folder is scanned for
 * old files, turns a scan into a review or an automatic run, moves the files to the Trash and
 * writes a receipt. Each snapshot goes through checkDiskAutopilot, which can start
 * reviewOldCacheFiles and then scanOldCacheFiles; the walk runs on a worker and its plan is posted
 * back to handleDiskAutopilotScan, or to presentDiskCleanupReview when the user asked for it. A
 * confirmed review or a trusted automatic scan reaches executeDiskCleanup, which hands the moving
 * to a worker and gets diskCleanupCompletion back. These steps share the stored plan, the pending
 * confirmation, the status text and the trust record kept under the disk_cleanup kind; settings
 * are kept in the store and in the preferences together.
 */
#include "actions/cache_cleanup.h"
#include "actions/disk_autopilot_safety_policy.h"
#include "model/home_path.h"
#include "model/outside_text.h"
#include "model/values.h"
#include "monitor/system_monitor.h"
#include "platform/xdg_paths.h"

#include <cmath>

namespace {

// Why Disk Autopilot, switched on, still cannot clean.
QString cleansNothingBecause(const QString &reason) {
  // Builds the clause that follows "Disk Autopilot " or ", but it "; the reason is appended as
  // given and the sentence is closed with a period, so a reason "X" reads "cleans nothing: the
  // caches folder cannot be named, because X."
  return QStringLiteral("cleans nothing: the caches folder cannot be named, because ") + reason +
         u'.';
}

// The kind of the review's confirmation and the key of its trust record; the confirmation handler
// matches the same text to send a confirmed review to executeDiskCleanup(false).
const QString kDiskCleanupType = QStringLiteral("disk_cleanup");
// One hour between automatic scans, measured on the monotonic clock in checkDiskAutopilot.
constexpr double kAutopilotScanSpacingSeconds = 3600;
// Turns the age setting into the scan's cutoff: 30 days puts the cutoff 2,592,000 seconds before
// now.
constexpr double kSecondsPerDay = 86400;

QString oneDecimal(double value) {
  return formatFixed(value, 1);
}

QString twoDecimals(double value) {
  return formatFixed(value, 2);
}

// Automatic and confirmed runs write their receipts under different titles in the activity log.
QString receiptTitle(bool automatic) {
  return automatic ? QStringLiteral("Disk Autopilot Receipt")
                   : QStringLiteral("Disk Cleanup Receipt");
}

} // namespace

// The configured caches path wins; without one, the home folder's .cache is used ("/home/u" gives
// "/home/u/.cache"). An empty result means the folder cannot be named, which cachesUnnamedSentence
// reports.
QString SystemMonitor::userCachesFolderPath() const {
  if (!services_.userCaches.path.isEmpty()) return services_.userCaches.path;
  if (services_.homePath.isEmpty()) return {};
  return services_.homePath + QStringLiteral("/.cache");
}

// Called at the start of every scan; the flag is set before recording, so the passed-over
// XDG_CACHE_HOME is logged at most once per monitor, and not at all when no setting was passed
// over.
void SystemMonitor::noteCachesSettingOnce() {
  // The setting is shown with the home folder abbreviated and bounded to kOutsideLongLineMaxBytes,
  // since it is text from outside the program.
  const UserCachesFolder &caches = services_.userCaches;
  if (caches.passedOverSetting.isEmpty() || cachesSettingNoted_) return;
  cachesSettingNoted_ = true;
  recordActivity(
      QStringLiteral("Disk Autopilot"),
      QStringLiteral("Disk Autopilot does not clean XDG_CACHE_HOME (") +
          boundedOutsideText(abbreviatingHome(caches.passedOverSetting, services_.homePath),
                             kOutsideLongLineMaxBytes) +
          QStringLiteral(") because ") + caches.passedOverBecause + QStringLiteral("; it cleans ") +
          shownUserCachesFolder() + QStringLiteral(" instead."));
}

// The folder as the user reads it in statuses and receipts; an empty path gets a phrase instead of
// an empty gap in the sentence.
QString SystemMonitor::shownUserCachesFolder() const {
  const QString folder = userCachesFolderPath();
  if (folder.isEmpty())
    return QStringLiteral("the caches folder (whose path is not valid UTF-8 text)");
  return abbreviatingHome(folder, services_.homePath);
}

// Gives a sentence only when no caches folder can be named; enabling, each scan and each snapshot
// check use it as their gate.
std::optional<QString> SystemMonitor::cachesUnnamedSentence() const {
  if (!userCachesFolderPath().isEmpty()) return std::nullopt;
  return QStringLiteral("Disk Autopilot ") + cleansNothingBecause(unnamedFolderReason());
}

AITrustRecord SystemMonitor::diskCleanupTrustRecord() const {
  // A kind never recorded yields a default-constructed record, so trust checks still have a count
  // and a score to read.
  return aiTrustRecords().value(kDiskCleanupType, AITrustRecord());
}

void SystemMonitor::setDiskAutopilotEnabled(bool enabled) {
  // Switching on is refused during Emergency Stop without touching the stored value; switching off
  // is always allowed.
  if (enabled && automationEmergencyStopEngaged()) {
    report(QStringLiteral("Disk Autopilot remains off while Emergency Stop is engaged."));
    return;
  }
  assignDiskAutopilotEnabled(enabled);
  // Stored in the preferences as well, so the choice outlasts the session.
  services_.preferences->setValue(diskAutopilotKey(), enabled);
  if (!enabled) {
    assignDiskAutopilotStatus(QStringLiteral("Disk Autopilot is off."));
    report(QStringLiteral("Disk Autopilot disabled."));
    return;
  }
  const QString mode =
      QStringLiteral("Disk Autopilot enabled in %1 mode").arg(title(aiAutonomyMode()));
  // Switched on, it still cannot clean a folder it cannot name: said at once,
  // not at the first review.
  if (const std::optional<QString> cannot = cachesUnnamedSentence()) {
    assignDiskAutopilotStatus(*cannot);
    report(mode + QStringLiteral(", but it ") + cleansNothingBecause(unnamedFolderReason()));
    return;
  }
  assignDiskAutopilotStatus(QStringLiteral("Watching disk space with staged trust controls."));
  report(mode + u'.');
}

// Turns every automation off both in the store and in the preferences, so nothing switches back on
// at the next launch; the cleared plan makes a later confirmation end in executeDiskCleanup's
// expired-plan branch.
void SystemMonitor::engageEmergencyStop() {
  assignAutomationEmergencyStopEngaged(true);
  assignAutoSelectTopOffender(false);
  assignDiskAutopilotEnabled(false);
  assignAutoPurgeSustainedMemory(false);
  assignAutoScanRemoteMacs(false);
  assignAiAutonomyMode(AIAutonomyMode::apprentice);
  // A pending confirmation stays; confirming it later finds no plan.
  assignDiskCleanupPlan(std::nullopt);
  Preferences &preferences = *services_.preferences;
  preferences.setValue(automationEmergencyStopKey(), true);
  preferences.setValue(autoSelectKey(), false);
  preferences.setValue(diskAutopilotKey(), false);
  preferences.setValue(autoPurgeKey(), false);
  preferences.setValue(autoRemoteScanKey(), false);
  preferences.setValue(aiAutonomyModeKey(), rawValue(AIAutonomyMode::apprentice));
  assignDiskAutopilotStatus(
      QStringLiteral("Emergency stop is engaged. All automatic actions are off."));
  recordActivity(
      QStringLiteral("Automation Emergency Stop"),
      QStringLiteral("Disabled offender auto-selection, Disk Autopilot, sustained-memory "
                     "purge, remote auto-scan, and AI autonomous execution. Cleared the "
                     "pending disk plan and returned AI to Apprentice mode. Re-enable "
                     "each automation manually after resuming."));
  assignLastAction(QStringLiteral("Emergency stop engaged. Automatic actions are disabled."));
}

// Clears only the stop flag: the automations engageEmergencyStop turned off, and Apprentice mode,
// stay as they are until the user changes them.
void SystemMonitor::clearEmergencyStop() {
  assignAutomationEmergencyStopEngaged(false);
  services_.preferences->setValue(automationEmergencyStopKey(), false);
  assignDiskAutopilotStatus(QStringLiteral(
      "Emergency stop cleared. Automatic actions remain off until you re-enable them."));
  recordActivity(
      QStringLiteral("Automation Emergency Stop"),
      QStringLiteral(
          "Cleared the emergency stop in Apprentice mode. No automatic feature was re-enabled."));
  assignLastAction(QStringLiteral("Emergency stop cleared; automations remain off."));
}

// A value that is no number (NaN or infinite) changes neither the store nor the preferences;
// otherwise the store's assigner is called through the member pointer and the same value is
// persisted under key.
void SystemMonitor::setPersistedDouble(DoubleAssigner property, const QString &key, double value) {
  if (!std::isfinite(value)) return;
  (this->*property)(value);
  services_.preferences->setValue(key, value);
}

void SystemMonitor::setClampedPersistedDouble(double (*clamp)(double), DoubleAssigner property,
                                              const QString &key, double value) {
  // The value is clamped before the finiteness check and the storing.
  setPersistedDouble(property, key, clamp(value));
}

void SystemMonitor::setDiskMinimumFreeGB(double value) {
  // A value that is no number changes nothing, as before; any other is held
  // to the range the Automation control offers.
  if (!std::isfinite(value)) return;
  setClampedPersistedDouble(DiskAutopilotSafetyPolicy::clampedMinimumFreeGB,
                            &SystemMonitor::assignDiskMinimumFreeGB, diskMinimumFreeKey(), value);
}

void SystemMonitor::setDiskCleanupAgeDays(double value) {
  setClampedPersistedDouble(DiskAutopilotSafetyPolicy::clampedCleanupAgeDays,
                            &SystemMonitor::assignDiskCleanupAgeDays, diskCleanupAgeKey(), value);
}

void SystemMonitor::setDiskMaxCleanupGB(double value) {
  setClampedPersistedDouble(DiskAutopilotSafetyPolicy::clampedMaxCleanupGB,
                            &SystemMonitor::assignDiskMaxCleanupGB, diskMaxCleanupKey(), value);
}

// The review the user starts; its plan, empty or not, ends in presentDiskCleanupReview.
void SystemMonitor::reviewEligibleCacheFiles() {
  assignDiskAutopilotStatus(QStringLiteral("Scanning old user cache files…"));
  reviewOldCacheFiles([this](const DiskCleanupPlan &plan) { presentDiskCleanupReview(plan); });
}

void SystemMonitor::reviewOldCacheFiles(std::function<void(const DiskCleanupPlan &)> completion) {
  // Settings are read at each scan, clamped, so a changed age or cap applies to the next scan; the
  // completion decides whether the plan becomes a review or an automatic step.
  const double age = DiskAutopilotSafetyPolicy::clampedCleanupAgeDays(diskCleanupAgeDays());
  const std::int64_t cap = DiskAutopilotSafetyPolicy::maxCleanupBytes(diskMaxCleanupGB());
  scanOldCacheFiles(cap, age, std::move(completion));
}

void SystemMonitor::scanOldCacheFiles(std::int64_t capBytes, double ageDays,
                                      std::function<void(const DiskCleanupPlan &)> completion) {
  noteCachesSettingOnce();
  const QString folder = userCachesFolderPath();
  // Scanning an empty path would find nothing and say there was nothing to
  // find.
  if (const std::optional<QString> cannot = cachesUnnamedSentence()) {
    assignDiskAutopilotStatus(*cannot);
    report(*cannot);
    return;
  }
  // Everything the walk needs is copied here; the worker reads no store state.
  const std::uint64_t number = ++cacheScansStarted_;
  // Cutoff on the wall clock, in the same seconds as the modification times the walk compares it
  // with.
  const double cutoff = services_.clock->now() - ageDays * kSecondsPerDay;
  // Copied so the worker never reads the member.
  const std::function<void()> observer = diskWalkObserver_;
  // The handback is captured by value so the worker can ask whether a stop was requested and post
  // its plan back to the store.
  longJobPool().start([handback = handback_, number, folder, capBytes, cutoff, observer,
                       completion = std::move(completion)] {
    if (observer) observer();
    const DiskCleanupPlan found =
        collectOldCacheFiles(folder, capBytes, cutoff, handback->stopRequested());
    handback->post([number, found, completion](SystemMonitor &store) {
      // A scan that started before the last applied one is stale.
      if (number < store.lastAppliedCacheScan_) return;
      store.lastAppliedCacheScan_ = number;
      DiskCleanupPlan plan = found;
      // The plan's age is counted from when it is applied, not from when the walk began;
      // executeDiskCleanup measures the review lifetime from this stamp.
      plan.createdAt = store.services_.clock->now();
      completion(plan);
    });
  });
}

void SystemMonitor::presentDiskCleanupReview(const DiskCleanupPlan &plan) {
  // Even an empty plan replaces the stored one, so an earlier plan cannot be confirmed after a
  // review that found nothing.
  assignDiskCleanupPlan(plan);
  // The age is shown in whole days, cut toward zero: 7.9 reads as 7.
  const QString days = QString::number(truncateToInt64(diskCleanupAgeDays()));
  if (plan.urls.isEmpty()) {
    // A review still open promises files this plan no longer holds; it is
    // withdrawn, and the sentence below says why.
    if (pendingConfirmation() && pendingConfirmation()->kind == kDiskCleanupType)
      assignPendingConfirmation(std::nullopt);
    assignDiskAutopilotStatus(QStringLiteral("No eligible cache files were found."));
    report(QStringLiteral("Disk review found no cache files older than ") + days +
           QStringLiteral(" days."));
    return;
  }
  const QString count = QString::number(plan.urls.size());
  const QString size = twoDecimals(plan.gigabytes());
  assignDiskAutopilotStatus(QStringLiteral("Ready: ") + count + QStringLiteral(" files · ") + size +
                            QStringLiteral(" GB"));
  // Confirming this request records the approval and runs executeDiskCleanup(false); cancelling it
  // clears the plan.
  assignPendingConfirmation(ConfirmationRequest(
      QStringLiteral("Move old cache files to Trash?"),
      QStringLiteral("Tarnwick found ") + count + QStringLiteral(" regular files older than ") +
          days + QStringLiteral(" days in ") + shownUserCachesFolder() + QStringLiteral(" (") +
          size + QStringLiteral(" GB). Items are moved to Trash and the run is capped at ") +
          oneDecimal(diskMaxCleanupGB()) + QStringLiteral(" GB."),
      QStringLiteral("Move to Trash"), kDiskCleanupType, std::nullopt, std::nullopt));
}

// Called with each snapshot; the gates run in order: enabled, folder nameable, disk readable,
// space below the minimum, spacing elapsed.
void SystemMonitor::checkDiskAutopilot(const SystemSnapshot &snapshot) {
  if (!diskAutopilotEnabled()) return;
  // "Healthy" or "checking" would read as ready to clean; while it cannot,
  // the status keeps saying why, and no scan is started to say it again.
  if (const std::optional<QString> cannot = cachesUnnamedSentence()) {
    assignDiskAutopilotStatus(*cannot);
    return;
  }
  // A volume that could not be read says nothing about free space.
  if (!snapshot.disk.isKnown()) return;
  const double freeGB = snapshot.disk.freeGB;
  // With a 10 GB minimum and 12.34 GB free, the status reads "Healthy: 12.3 GB free." and no scan
  // starts.
  if (!(freeGB < diskMinimumFreeGB())) {
    assignDiskAutopilotStatus(QStringLiteral("Healthy: ") + oneDecimal(freeGB) +
                              QStringLiteral(" GB free."));
    return;
  }
  // Spacing on the monotonic clock, so a changed wall clock neither repeats
  // nor withholds a scan.
  const double now = services_.clock->monotonicSeconds();
  const std::optional<double> last = lastDiskAutopilotCheckDate();
  // With the last check at 1000 s, a snapshot at 4500 s returns (3500 is not over 3600) and one at
  // 4601 s scans.
  if (last && !(now - *last > kAutopilotScanSpacingSeconds)) return;
  // Stamped before the scan starts, so the snapshots that arrive while it runs do not start
  // another.
  assignLastDiskAutopilotCheckDate(now);
  assignDiskAutopilotStatus(QStringLiteral("Low space detected; checking old user caches…"));
  reviewOldCacheFiles([this](const DiskCleanupPlan &plan) { handleDiskAutopilotScan(plan); });
}

// Takes an automatic scan's plan: it keeps an open review, records an empty result, runs a trusted
// cleanup or prepares one for review.
void SystemMonitor::handleDiskAutopilotScan(const DiskCleanupPlan &plan) {
  // A review the user has open keeps the plan it shows: confirming it must
  // move what it listed, never what a later automatic scan found.
  if (const std::optional<DiskCleanupPlan> &shown = diskCleanupPlan();
      shown && pendingConfirmation() && pendingConfirmation()->kind == kDiskCleanupType) {
    // The status repeats the shown plan's count and size, so it matches the open review rather
    // than the discarded scan.
    assignDiskAutopilotStatus(QStringLiteral("Ready: ") + QString::number(shown->urls.size()) +
                              QStringLiteral(" files · ") + twoDecimals(shown->gigabytes()) +
                              QStringLiteral(" GB"));
    recordActivity(QStringLiteral("Disk Autopilot"),
                   QStringLiteral("Kept the open cleanup review and the plan it shows; the "
                                  "automatic scan changed nothing."));
    return;
  }
  // Stored before the checks below, so the review path leaves a plan a later confirmation can use.
  assignDiskCleanupPlan(plan);
  if (plan.urls.isEmpty()) {
    assignDiskAutopilotStatus(
        QStringLiteral("Low space, but no eligible old cache files were found."));
    recordActivity(receiptTitle(true),
                   QStringLiteral("Trigger: free disk space fell below ") +
                       oneDecimal(diskMinimumFreeGB()) +
                       QStringLiteral(" GB. Preview: no eligible old regular files in ") +
                       shownUserCachesFolder() +
                       QStringLiteral(". Result: no changes. Recovery: none needed."));
    return;
  }
  const AITrustRecord trust = diskCleanupTrustRecord();
  const std::int64_t score = DiskAutopilotSafetyPolicy::cleanupTrustScore(trust);
  // Only Autopilot mode with enough trusted runs skips the review; executeDiskCleanup checks all
  // of this again, together with the enabled switch, before anything moves.
  if (!automationEmergencyStopEngaged() && aiAutonomyMode() == AIAutonomyMode::autopilot &&
      DiskAutopilotSafetyPolicy::isTrustedForAutopilot(trust.runCount, score)) {
    executeDiskCleanup(true);
    return;
  }
  assignDiskAutopilotStatus(QStringLiteral("Review ready: ") + QString::number(plan.urls.size()) +
                            QStringLiteral(" files · ") + twoDecimals(plan.gigabytes()) +
                            QStringLiteral(" GB"));
  recordActivity(QStringLiteral("Disk Autopilot"),
                 QStringLiteral("Prepared a reversible cleanup for review. Automatic cleanup stays "
                                "locked until Autopilot mode and 3 trusted successful runs."));
}

// Runs the stored plan, for a confirmed review or an automatic run; both paths share the lifetime
// check, and a missing plan is reported as expired and counted as blocked.
void SystemMonitor::executeDiskCleanup(bool automatic) {
  const std::optional<DiskCleanupPlan> plan = diskCleanupPlan();
  if (!plan ||
      services_.clock->now() - plan->createdAt >= DiskAutopilotSafetyPolicy::reviewPlanLifetime) {
    // An expired plan stays stored until a scan or a stop replaces it.
    assignDiskAutopilotStatus(QStringLiteral("Cleanup plan expired; review again."));
    recordAITrust(kDiskCleanupType, QStringLiteral("blocked"));
    report(QStringLiteral("Disk cleanup was blocked because its review plan expired."));
    return;
  }
  // An automatic run is authorized again here, including that Disk Autopilot is still on, which
  // handleDiskAutopilotScan did not ask; failing clears the plan so it cannot run later.
  if (automatic) {
    const AITrustRecord trust = diskCleanupTrustRecord();
    const bool authorized =
        diskAutopilotEnabled() && !automationEmergencyStopEngaged() &&
        aiAutonomyMode() == AIAutonomyMode::autopilot &&
        DiskAutopilotSafetyPolicy::isTrustedForAutopilot(
            trust.runCount, DiskAutopilotSafetyPolicy::cleanupTrustScore(trust));
    if (!authorized) {
      assignDiskCleanupPlan(std::nullopt);
      assignDiskAutopilotStatus(
          QStringLiteral("Automatic cleanup blocked because its safety state changed."));
      recordAITrust(kDiskCleanupType, QStringLiteral("blocked"));
      recordActivity(receiptTitle(true),
                     QStringLiteral("Trigger: low disk space. Result: blocked before execution "
                                    "because Autopilot authorization or trust state changed. "
                                    "Affected files: none. Recovery: none needed; review settings "
                                    "before re-enabling automation."));
      report(QStringLiteral(
          "Disk Autopilot made no changes because automation was no longer authorized."));
      return;
    }
  }
  // Both lists are cut to the same per-run limit; the URLs only feed the receipt's count, the seen
  // files are what gets moved.
  const QList<QUrl> urls = plan->urls.mid(0, DiskAutopilotSafetyPolicy::maximumFilesPerRun);
  const QList<SeenFile> files = plan->files.mid(0, DiskAutopilotSafetyPolicy::maximumFilesPerRun);
  const double capGB = DiskAutopilotSafetyPolicy::clampedMaxCleanupGB(diskMaxCleanupGB());
  // The cap comes from the current setting, not the one the scan used, and each file is checked
  // against it again while moving.
  const std::int64_t capBytes = DiskAutopilotSafetyPolicy::maxCleanupBytes(diskMaxCleanupGB());
  // Taken before the run, so an automatic receipt shows the trust that authorized it.
  const AITrustRecord trust = diskCleanupTrustRecord();
  // From here the plan cannot run twice.
  assignDiskCleanupPlan(std::nullopt);
  moveCleanupFilesToTrash(urls, files, capBytes, automatic, trust, capGB);
}

void SystemMonitor::moveCleanupFilesToTrash(const QList<QUrl> &urls, const QList<SeenFile> &files,
                                            std::int64_t capBytes, bool automatic,
                                            const AITrustRecord &trust, double capGB) {
  const QString folder = userCachesFolderPath();
  // The Trash is shared into the job, so it lives as long as the worker needs it.
  const std::shared_ptr<Trash> trash = services_.trash;
  // A run the user confirmed is an action; an automatic one is background work.
  QThreadPool &pool = automatic ? longJobPool() : actionPool();
  pool.start([handback = handback_, urls, files, folder, capBytes, automatic, trust, capGB, trash] {
    const CleanupMoveResult result =
        moveCleanupFiles(files, folder, capBytes, *trash, handback->stopRequested());
    handback->post([result, automatic, trust, urls, capGB](SystemMonitor &store) {
      store.diskCleanupCompletion(result.moved, result.bytes, automatic, trust, urls, capGB);
    });
  });
}

// Posted back after the move: zero moved counts as a blocked run, any other count as a successful
// one for trust; the preview counts planned files, so 40 planned and 25 moved reads "Preview: 40
// eligible files" and "moved 25".
void SystemMonitor::diskCleanupCompletion(int moved, std::int64_t bytesMoved, bool automatic,
                                          const AITrustRecord &trust, const QList<QUrl> &urls,
                                          double capGB) {
  const QString preview = QStringLiteral("Preview: ") + QString::number(urls.size()) +
                          QStringLiteral(" eligible files, capped at ") + oneDecimal(capGB) +
                          QStringLiteral(" GB. ");
  if (moved == 0) {
    recordAITrust(kDiskCleanupType, QStringLiteral("blocked"));
    assignDiskAutopilotStatus(
        QStringLiteral("Cleanup made no changes; files may have been in use."));
    const QString trigger = automatic ? QStringLiteral("low disk space with authorized Autopilot")
                                      : QStringLiteral("user-confirmed review");
    recordActivity(receiptTitle(automatic),
                   QStringLiteral("Trigger: ") + trigger + QStringLiteral(". ") + preview +
                       QStringLiteral("Result: no files moved because candidates changed or were "
                                      "unavailable. Recovery: none needed."));
    report(QStringLiteral("Disk cleanup made no changes."));
    return;
  }
  recordAITrust(kDiskCleanupType, QStringLiteral("run"));
  const QString movedSize = twoDecimals(gigabytesFromBytes(bytesMoved));
  const QString count = QString::number(moved);
  assignDiskAutopilotStatus(QStringLiteral("Last cleanup moved ") + count +
                            QStringLiteral(" files (") + movedSize +
                            QStringLiteral(" GB) to Trash."));
  const QString trigger = automatic ? QStringLiteral("free disk space fell below ") +
                                          oneDecimal(diskMinimumFreeGB()) + QStringLiteral(" GB")
                                    : QStringLiteral("user confirmed the reviewed cleanup");
  const QString trustText =
      automatic ? QStringLiteral("Autopilot · ") +
                      QString::number(DiskAutopilotSafetyPolicy::cleanupTrustScore(trust)) +
                      QStringLiteral("% trust · ") + QString::number(trust.runCount) +
                      QStringLiteral(" prior successful runs")
                : QStringLiteral("Manual confirmation");
  recordActivity(receiptTitle(automatic),
                 QStringLiteral("Trigger: ") + trigger + QStringLiteral(". Trust: ") + trustText +
                     QStringLiteral(". ") + preview + QStringLiteral("Result: moved ") + count +
                     QStringLiteral(" old regular cache files (") + movedSize +
                     QStringLiteral(" GB) to Trash. Scope: ") + shownUserCachesFolder() +
                     QStringLiteral(" only; Documents, Desktop, Downloads, app data, packages, and "
                                    "symlinks were excluded. Recovery: open Trash and use "
                                    "Restore before emptying it."));
  assignLastAction(automatic
                       ? QStringLiteral("Disk Autopilot completed a trusted reversible cleanup.")
                       : QStringLiteral("Moved reviewed old cache files to Trash."));
  // A refresh follows, so free space is measured again after the files left the folder.
  refresh();
}
