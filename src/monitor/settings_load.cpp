#include "actions/disk_autopilot_safety_policy.h"
#include "model/stored_json.h"
#include "monitor/system_monitor.h"
#include "remote/ssh_public_key.h"

#include <QDir>
#include <QMetaType>
#include <QVariantList>
#include <QVariantMap>
#include <cmath>

// Start-up load of the saved settings and lists. Nothing read here is ever
// reported or written back: whatever cannot be used leaves its property at
// the initial value (or the stated fallback), and the stored value stays for
// its writer to replace.

namespace {

constexpr qsizetype kHistoryLoadCap = 720;

bool isInteger(const QVariant &value) {
  switch (value.typeId()) {
  case QMetaType::LongLong:
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::Long:
    return true;
  default:
    return false;
  }
}

// Flags are not numbers here: the preferences keep their types, so a flag
// stored where a number belongs is a foreign value, not 0 or 1.
bool isNumber(const QVariant &value) {
  return isInteger(value) || value.typeId() == QMetaType::Double ||
         value.typeId() == QMetaType::Float || value.typeId() == QMetaType::ULongLong;
}

class StoredSettings {
public:
  explicit StoredSettings(const Preferences &preferences) : preferences_(preferences) {}

  // An absent or non-numeric value reads as 0.
  double number(const QString &key) const {
    const QVariant value = preferences_.value(key);
    return isNumber(value) ? value.toDouble() : 0.0;
  }

  // A value that is not finite also gives the default: it could be neither
  // compared nor saved again.
  double numberOr(const QString &key, double fallback) const {
    const QVariant value = preferences_.value(key);
    if (!isNumber(value)) return fallback;
    const double number = value.toDouble();
    return std::isfinite(number) ? number : fallback;
  }

  // An absent value reads as false; a number reads as true when it is not 0.
  bool flag(const QString &key) const {
    const QVariant value = preferences_.value(key);
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (isNumber(value)) return value.toDouble() != 0.0;
    return false;
  }

  bool flagOr(const QString &key, bool fallback) const {
    const QVariant value = preferences_.value(key);
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
  }

  std::optional<QString> text(const QString &key) const {
    const QVariant value = preferences_.value(key);
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
  }

  std::optional<QStringList> textList(const QString &key) const {
    const QVariant value = preferences_.value(key);
    if (value.typeId() == QMetaType::QStringList) return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList) return std::nullopt;
    QStringList texts;
    for (const QVariant &element : value.toList()) {
      if (element.typeId() != QMetaType::QString) return std::nullopt;
      texts.append(element.toString());
    }
    return texts;
  }

  std::optional<QByteArray> data(const QString &key) const {
    const QVariant value = preferences_.value(key);
    if (value.typeId() != QMetaType::QByteArray) return std::nullopt;
    return value.toByteArray();
  }

  // Absent or undecodable data gives nothing.
  template <typename Decoder>
  auto decoded(const QString &key, Decoder decode) const -> decltype(decode(QByteArray())) {
    const std::optional<QByteArray> bytes = data(key);
    if (!bytes) return std::nullopt;
    return decode(*bytes);
  }

  // Taken only when every value is an integer.
  std::optional<AppSampleCounts> integerMap(const QString &key) const {
    const QVariant value = preferences_.value(key);
    if (value.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap map = value.toMap();
    AppSampleCounts counts;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
      if (!isInteger(it.value())) return std::nullopt;
      counts.insert(it.key(), it.value().toLongLong());
    }
    return counts;
  }

private:
  const Preferences &preferences_;
};

template <typename T> QList<T> lastOf(QList<T> list, qsizetype count) {
  if (list.size() > count) list.remove(0, list.size() - count);
  return list;
}

TextSet setOf(const std::optional<QStringList> &texts) {
  return texts ? TextSet(texts->cbegin(), texts->cend()) : TextSet();
}

} // namespace

void SystemMonitor::loadSettings() {
  const StoredSettings stored(*services_.preferences);

  const double threshold = stored.number(thresholdKey());
  if (threshold >= 65.0 && threshold <= 95.0) assignWarningThreshold(threshold);

  if (auto events = stored.decoded(activityLogKey(), decodeActivityEvents)) {
    // Stored newest first, so the first ones are the ones to keep.
    if (events->size() > activityLogCapacity) events->resize(activityLogCapacity);
    assignActivityLog(*events);
  }
  if (auto points = stored.decoded(historyKey(), decodeHistoryPoints))
    assignHistory(lastOf(*points, kHistoryLoadCap));
  // The remote state holds texts from other machines; what the file gives
  // back is kept as a scan's texts are.
  if (auto counts = stored.integerMap(remoteTopAppsKey()))
    assignRemoteTopAppSamples(boundedRemoteTopAppSamples(*counts));
  if (auto drafts = stored.decoded(aiRuleDraftsKey(), decodeAIRuleDrafts))
    assignAiRuleDrafts(*drafts);
  if (auto profiles = stored.decoded(remoteProfilesKey(), decodeRemoteProfiles))
    assignRemoteProfiles(boundedRemoteProfiles(*profiles));
  if (auto points = stored.decoded(remoteHistoryKey(), decodeRemoteHistoryPoints))
    assignRemoteHistory(boundedRemoteHistory(lastOf(*points, kHistoryLoadCap)));
  if (auto records = stored.decoded(aiTrustRecordsKey(), decodeAITrustRecords))
    assignAiTrustRecords(*records);
  loadAIChatMessages();
  assignProtectedAppNames(setOf(stored.textList(protectedAppsKey())));
  assignCollapsedSections(setOf(stored.textList(collapsedSectionsKey())));

  assignAutoSelectTopOffender(stored.flagOr(autoSelectKey(), true));
  assignAutoPurgeSustainedMemory(stored.flag(autoPurgeKey()));
  assignAutoScanRemoteMacs(stored.flag(autoRemoteScanKey()));
  assignNotificationsIncludeActions(stored.flagOr(notificationActionsKey(), true));
  assignAiRedactProcessDetails(stored.flagOr(aiRedactProcessDetailsKey(), true));
  assignAiRequirePreview(stored.flagOr(aiRequirePreviewKey(), true));
  assignAiAutonomyMode(
      aiAutonomyModeFromRawValue(stored.text(aiAutonomyModeKey()).value_or(QString()))
          .value_or(AIAutonomyMode::apprentice));
  // Taken as stored: an empty name stays empty.
  if (auto name = stored.text(sshUsernameKey())) assignSshUsername(*name);
  if (auto model = stored.text(openAIModelKey())) assignOpenAIModel(*model);
  assignAiSafeActionsEnabled(stored.flag(aiSafeActionsKey()));
  assignDiskAutopilotEnabled(stored.flag(diskAutopilotKey()));
  assignDiskMinimumFreeGB(DiskAutopilotSafetyPolicy::clampedMinimumFreeGB(
      stored.numberOr(diskMinimumFreeKey(), DiskAutopilotSafetyPolicy::defaultMinimumFreeGB)));
  assignDiskCleanupAgeDays(DiskAutopilotSafetyPolicy::clampedCleanupAgeDays(
      stored.numberOr(diskCleanupAgeKey(), DiskAutopilotSafetyPolicy::defaultCleanupAgeDays)));
  assignDiskMaxCleanupGB(DiskAutopilotSafetyPolicy::clampedMaxCleanupGB(
      stored.numberOr(diskMaxCleanupKey(), DiskAutopilotSafetyPolicy::defaultMaxCleanupGB)));
  assignAutomationEmergencyStopEngaged(stored.flag(automationEmergencyStopKey()));

  // The emergency stop outranks every stored switch, but the stored values
  // stay so that they are the user's again once the stop is cleared.
  if (automationEmergencyStopEngaged()) {
    assignDiskAutopilotEnabled(false);
    assignAutoPurgeSustainedMemory(false);
    assignAutoScanRemoteMacs(false);
    assignAiAutonomyMode(AIAutonomyMode::apprentice);
    assignDiskAutopilotStatus(
        QStringLiteral("Emergency stop is engaged. All automatic actions are off."));
  } else if (diskAutopilotEnabled()) {
    assignDiskAutopilotStatus(cachesUnnamedSentence().value_or(
        QStringLiteral("Watching disk space with staged trust controls.")));
  } else {
    assignDiskAutopilotStatus(QStringLiteral("Disk Autopilot is off."));
  }

  // The keyring may be slow or hung, and the first window never waits for
  // it: no key is assumed until it answers (probeOpenAIKey).
  assignOpenAIKeySaved(false);
  assignStorageAnalysisRootName(QStringLiteral("Personal folders"));
  assignAiInsight(QStringLiteral("Local recommendations are active. Connect paid AI for "
                                 "deeper explanations and follow-up questions."));
  probeOpenAIKey();
  assignLocalPublicKeyStatus(
      localSSHPublicKey(services_.homePath).has_value()
          ? QStringLiteral("Local SSH public key found.")
          : QStringLiteral("No local SSH public key found. Generate one with ssh-keygen."));

  // A relative folder would land wherever the program happened to start; the
  // setter refuses one, and so does the load.
  if (auto folder = stored.text(reportsFolderKey()); folder && QDir::isAbsolutePath(*folder))
    assignReportsFolder(QDir::cleanPath(*folder));

  // Automated UI runs never see the wizard; only the exact argument counts.
  const bool uiTesting = services_.arguments.contains(QStringLiteral("--ui-testing"));
  assignShowSetupWizard(!uiTesting && !stored.flag(firstRunCompleteKey()));
}
