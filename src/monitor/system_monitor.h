#pragma once

// The one store. It owns every value the windows, the sampling loop and the
// actions share, and lives on the main thread for the whole process.
//
// Naming convention:
// - Each property has a getter named as the property (`warningThreshold()`).
// - A published property is written raw with `assign<Name>(value)` (the
//   property's name with its first letter in upper case: `assignAiInsight`),
//   which emits `changed(Property::<name>)` only when the value really differs.
//   Raw writes never persist and never report.
// - Names such as `setWarningThreshold` or `setAIAutonomyMode` belong to
//   operations with behaviour (refusals, persistence, status texts); call
//   those from the controls.
// - Plain properties are written with `assign<Name>` too and emit nothing.
// Operations are declared here and defined in the folder that owns them
// (src/monitor, src/actions, src/remote, src/ai).

#include "ai/ai_autonomy_mode.h"
#include "ai/openai_client.h"
#include "model/ai_records.h"
#include "model/disk_records.h"
#include "model/local_records.h"
#include "model/remote_records.h"
#include "monitor/app_route.h"
#include "monitor/monitor_services.h"
#include "monitor/store_handback.h"
#include "platform/folder_chooser.h"
#include "sampling/command_runner.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>
#include <atomic>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class SystemCPULoadReader;
class VannicSystemMetricsReader;
struct RemoteScanSettings;

using TextSet = QSet<QString>;
using IdentifierSet = QSet<QUuid>;
using RemoteProfileMap = QMap<QString, RemoteProfile>;
using TrustRecordMap = QMap<QString, AITrustRecord>;
using AppSampleCounts = QMap<QString, std::int64_t>;

// A published property: getter, raw `assign<Name>` and storage. The
// declaration may be followed by `= initial value`.
#define TARNWICK_PUBLISHED(Type, name, Name)                                                       \
public:                                                                                            \
  const Type &name() const {                                                                       \
    return name##_;                                                                                \
  }                                                                                                \
  void assign##Name(const Type &value) {                                                           \
    assignPublished(name##_, value, Property::name);                                               \
  }                                                                                                \
                                                                                                   \
private:                                                                                           \
  Type name##_

// A plain stored property: getter, raw `assign<Name>` without signal, storage.
#define TARNWICK_PLAIN(Type, name, Name)                                                           \
public:                                                                                            \
  const Type &name() const {                                                                       \
    return name##_;                                                                                \
  }                                                                                                \
  void assign##Name(const Type &value) {                                                           \
    name##_ = value;                                                                               \
  }                                                                                                \
                                                                                                   \
private:                                                                                           \
  Type name##_

class SystemMonitor : public QObject {
  Q_OBJECT

public:
  // Every published property, in declaration order.
  enum class Property {
    snapshot,
    selectedPID,
    warningThreshold,
    lastAction,
    tailDevices,
    tailscaleHealthIssues,
    recommendations,
    history,
    remoteHealth,
    remoteScanInProgress,
    selectedAppImpactName,
    activityLog,
    processFilter,
    appImpactFilter,
    protectedAppNames,
    sessionInsights,
    collapsedSections,
    autoSelectTopOffender,
    autoPurgeSustainedMemory,
    autoScanRemoteMacs,
    localPublicKeyStatus,
    sshUsername,
    showSetupWizard,
    showSettings,
    openAIKeyInput,
    openAIKeySaved,
    openAIModel,
    aiInsight,
    aiActions,
    aiBusy,
    aiSafeActionsEnabled,
    selectedRoute,
    approvedAIActionIDs,
    aiRuleDrafts,
    remoteProfiles,
    remoteHistory,
    selectedRemoteID,
    notificationsIncludeActions,
    settingsTab,
    pendingConfirmation,
    optimizeStep,
    aiRedactProcessDetails,
    aiRequirePreview,
    aiTrustRecords,
    aiAutonomyMode,
    aiChatMessages,
    aiChatInput,
    aiChatBusy,
    diskAutopilotEnabled,
    diskMinimumFreeGB,
    diskCleanupAgeDays,
    diskMaxCleanupGB,
    diskCleanupPlan,
    diskAutopilotStatus,
    automationEmergencyStopEngaged,
    diskStorageOffenders,
    diskStorageScanInProgress,
    storageOptimizationSuggestions,
    storageAnalyzerBusy,
    storageAnalyzerStatus,
    storageAnalysisRootName,
    pendingStorageSuggestion,
    reportsFolder,
    openAIKeyBusy,
    openAIKeyProblem,
  };
  Q_ENUM(Property)

  // Gives every property its initial value, then restores the saved settings
  // and lists synchronously. Must run on the main thread.
  explicit SystemMonitor(MonitorServices services, QObject *parent = nullptr);
  ~SystemMonitor() override;

  const MonitorServices &services() const { return services_; }

  // Preference keys, fixed for the life of the store.
  static QString thresholdKey() { return QStringLiteral("Tarnwick.warningThreshold"); }
  static QString activityLogKey() { return QStringLiteral("Tarnwick.activityLog"); }
  static QString protectedAppsKey() { return QStringLiteral("Tarnwick.protectedApps"); }
  static QString historyKey() { return QStringLiteral("Tarnwick.history"); }
  static QString remoteTopAppsKey() { return QStringLiteral("Tarnwick.remoteTopApps"); }
  static QString collapsedSectionsKey() { return QStringLiteral("Tarnwick.collapsedSections"); }
  static QString autoSelectKey() { return QStringLiteral("Tarnwick.autoSelectTopOffender"); }
  static QString autoPurgeKey() { return QStringLiteral("Tarnwick.autoPurgeSustainedMemory"); }
  static QString autoRemoteScanKey() { return QStringLiteral("Tarnwick.autoScanRemoteMacs"); }
  static QString sshUsernameKey() { return QStringLiteral("Tarnwick.sshUsername"); }
  static QString firstRunCompleteKey() { return QStringLiteral("Tarnwick.firstRunComplete"); }
  static QString openAIModelKey() { return QStringLiteral("Tarnwick.openAIModel"); }
  static QString aiSafeActionsKey() { return QStringLiteral("Tarnwick.aiSafeActions"); }
  static QString aiRuleDraftsKey() { return QStringLiteral("Tarnwick.aiRuleDrafts"); }
  static QString remoteProfilesKey() { return QStringLiteral("Tarnwick.remoteProfiles"); }
  static QString remoteHistoryKey() { return QStringLiteral("Tarnwick.remoteHistory"); }
  static QString notificationActionsKey() { return QStringLiteral("Tarnwick.notificationActions"); }
  static QString aiRedactProcessDetailsKey() {
    return QStringLiteral("Tarnwick.aiRedactProcessDetails");
  }
  static QString aiRequirePreviewKey() { return QStringLiteral("Tarnwick.aiRequirePreview"); }
  static QString aiTrustRecordsKey() { return QStringLiteral("Tarnwick.aiTrustRecords"); }
  static QString aiAutonomyModeKey() { return QStringLiteral("Tarnwick.aiAutonomyMode"); }
  static QString aiChatMessagesKey() { return QStringLiteral("Tarnwick.aiChatMessages"); }
  static QString diskAutopilotKey() { return QStringLiteral("Tarnwick.diskAutopilotEnabled"); }
  static QString diskMinimumFreeKey() { return QStringLiteral("Tarnwick.diskMinimumFreeGB"); }
  static QString diskCleanupAgeKey() { return QStringLiteral("Tarnwick.diskCleanupAgeDays"); }
  static QString diskMaxCleanupKey() { return QStringLiteral("Tarnwick.diskMaxCleanupGB"); }
  static QString automationEmergencyStopKey() {
    return QStringLiteral("Tarnwick.automationEmergencyStop");
  }
  static QString storageAnalysisBookmarkKey() {
    return QStringLiteral("Tarnwick.storageAnalysisBookmark");
  }
  static QString reportsFolderKey() { return QStringLiteral("Tarnwick.reportsFolder"); }
  // "Tarnwick Reports" in the Documents folder, until the user picks another;
  // empty when the home folder's path is not valid text.
  QString defaultReportsFolder() const;
  // Why nothing can be exported into the reports folder, as the end of a
  // sentence: a folder that cannot be named, or one whose path lost bytes
  // in decoding and would name another folder. Nothing when exports may go.
  std::optional<QString> reportsFolderProblem() const;

  // The keychain item that holds the user's OpenAI key.
  static QString keychainService() { return QStringLiteral("local.pellix.tarnwick"); }
  static QString openAIKeyAccount() { return QStringLiteral("OPENAI_API_KEY"); }

  // Setting operations: change, persist at once, then report.
  // The store sets no bounds on a new threshold; a value that is not finite
  // is ignored, since it could be neither compared nor saved.
  void setWarningThreshold(double value);
  void setAutoSelectTopOffender(bool enabled);
  void setAutoPurgeSustainedMemory(bool enabled);
  void setAutoScanRemoteMacs(bool enabled);
  void updateSSHUsername(const QString &enteredName);

  // Activity log: newest first, at most 80 events, saved after every change.
  static constexpr qsizetype activityLogCapacity = 80;
  void recordActivity(const QString &title, const QString &detail);
  void saveActivityLog();
  void clearActivityLog();
  // Reports a sentence: the status line and an "Action" event.
  void report(const QString &sentence);

  // Runs an allowlisted executable with a deadline and gives its standard
  // output as text, or the empty text. Blocks; callable from any thread. A
  // refused path is reported on the main thread's next turn.
  QString runCommand(const QString &path, const QStringList &arguments, double timeout);

  // AI advisor: autonomy and trust.
  void setAIAutonomyMode(AIAutonomyMode mode);
  void recordAITrust(const QString &actionType, const QString &outcome);
  void saveAITrustRecords();
  // AI suggested actions (src/ai/ai_actions.cpp) and AI analysis
  // (src/ai/ai_analysis.cpp; requestAIAnalysis and analyzeWithAI are
  // declared with the confirmations and the notification hooks). Main
  // thread.
  static constexpr qsizetype aiActionsCapacity = 4;
  static constexpr qsizetype aiRuleDraftsCapacity = 12;
  static constexpr qsizetype aiActivityDetailLimit = 240;
  static constexpr int aiAutopilotRunsPerAnalysis = 2;
  static constexpr double aiMemoryGrowthDraftMB = 3000.0;
  void setAISafeActionsEnabled(bool enabled);
  void resetAITrustHistory();
  // The stored record of the type, or a new one dated now.
  AITrustRecord trustRecord(const QString &actionType) const;
  void approveAIAction(const AIActionSuggestion &suggestion);
  void approveAllAIActions();
  void runAISuggestedAction(const AIActionSuggestion &suggestion);
  void runApprovedAIActions();
  void autoApproveTrustedAIActions();
  void runFirstSafeAIAction();
  struct AIRecommendation {
    QString summary;
    QList<AIActionSuggestion> actions;
  };
  void applyAIAnalysisResult(const AIRequestResult &result, bool safeActions);
  // Only whether a reason is given matters: it marks a failed request.
  void runOnDeviceAnalysis(const std::optional<QString> &fallbackReason);
  // The on-device analysis when the keyring could not give the key.
  void runOnDeviceAnalysisWithoutKeyring(const QString &problem);
  static AIRecommendation parseAIRecommendation(const QString &text);
  static std::optional<AIActionSuggestion> parseAIActionSuggestion(const QJsonObject &object);
  static QString actionTitle(const QString &type);
  void generateAIRuleDrafts(const QList<AIActionSuggestion> &suggestions);
  void toggleAIRuleDraft(const AIRuleDraft &draft);
  void saveAIRuleDrafts();
  // AI chat (src/ai/ai_chat_store.cpp, src/ai/ai_chat.cpp). Main thread.
  static constexpr qsizetype aiChatMessagesCapacity = 40;
  static constexpr qsizetype aiChatRecentCount = 8;
  static constexpr qsizetype aiChatActivityQuestionLimit = 140;
  // Restores the conversation, or greets on a fresh start.
  void loadAIChatMessages();
  void saveAIChatMessages();
  void askAIChat(const QString &question);
  void handleAIChatReply(const AIRequestResult &result, const QString &question);
  QString onDeviceChatAnswer(const QString &question) const;
  static QString leadingProcessSentence(const ProcessSample &process);
  // The exact report an AI request would send now, redacted when the user
  // asks for it; nothing before the first sample.
  std::optional<QString> aiPayload() const;
  void copyAIPayloadPreview();
  void setAIRedactProcessDetails(bool enabled);
  void setAIRequirePreview(bool enabled);

  // OpenAI client and key store (src/ai/openai_key_store.cpp,
  // src/ai/openai_requests.cpp).
  static QString defaultOpenAIModel() { return QStringLiteral("gpt-5.6-luna"); }
  // The key a request may use: the one the screens say is saved. While the
  // keyring has not said whether it holds one (it did not answer, or has yet
  // to), it is asked off the main thread and `use` runs when it answers; else
  // `use` runs at once. Without a key, `problem` says why when the keyring is
  // to blame ("The keyring did not answer") and is empty when none is saved.
  struct OpenAIKeyLookup {
    std::optional<QString> key;
    QString problem;
  };
  void lookUpOpenAIKey(std::function<void(const OpenAIKeyLookup &)> use);
  // Whether lookUpOpenAIKey would answer at once.
  bool openAIKeyAtHand() const;
  void saveOpenAIKey();
  void removeOpenAIKey();
  bool deleteOpenAIKeyFromKeychain(QString *error = nullptr);
  void updateOpenAIModel(const QString &text);
  // `openAIModel`, or the default model while the setting is empty.
  QString effectiveOpenAIModel() const;
  // Each blocks for up to the client's wait; never on the main thread. The
  // store's own requests send the same prompts from their workers.
  AIRequestResult sendOpenAIAnalysisRequest(const QString &key, const QString &model,
                                            const QString &report) const;
  AIRequestResult sendOpenAIChatRequest(const QString &key, const QString &model,
                                        const QString &question, const QString &report,
                                        const QList<AIChatMessage> &recent) const;
  // Both prompts name the system the report comes from.
  static QString analysisPrompt(const QString &report, const QString &operatingSystem);
  static QString chatPrompt(const QString &question, const QString &report,
                            const QList<AIChatMessage> &recent, const QString &operatingSystem);

  // Fixed at creation; the sampling pass holds its own copies of these.
  int cpuCount() const { return cpuCount_; }
  const std::shared_ptr<VannicSystemMetricsReader> &vannicMetrics() const { return vannicMetrics_; }
  const std::shared_ptr<SystemCPULoadReader> &systemCPULoad() const { return systemCPULoad_; }

  QTimer *timer() const { return timer_.get(); }
  void assignTimer(std::unique_ptr<QTimer> timer);

  // Groups the changes of one step (a sampling pass publishes a dozen
  // properties): `changed` still comes for each, and `changesSettled` once
  // when the outermost batch closes, if anything changed. A view that reads
  // several of them refreshes then, once, instead of once for each.
  class ChangeBatch {
  public:
    explicit ChangeBatch(SystemMonitor &store);
    ~ChangeBatch();
    ChangeBatch(const ChangeBatch &) = delete;
    ChangeBatch &operator=(const ChangeBatch &) = delete;

  private:
    SystemMonitor &store_;
  };
  bool inChangeBatch() const { return changeBatchDepth_ > 0; }

signals:
  void changed(SystemMonitor::Property property);
  void changesSettled();

private:
  template <typename T> void assignPublished(T &field, const T &value, Property property) {
    if constexpr (std::equality_comparable<T>) {
      if (field == value) return;
    }
    field = value;
    changedInBatch_ = changedInBatch_ || inChangeBatch();
    emit changed(property);
  }
  int changeBatchDepth_ = 0;
  bool changedInBatch_ = false;

  void loadSettings();
  // Asks the keychain whether a key is saved, off the main thread, and takes
  // the answer unless a key was saved or removed meanwhile.
  void probeOpenAIKey();
  // Key saves and removals answer in the background; each outcome is applied
  // only after those of every change asked before it.
  std::uint64_t askOpenAIKeyChange();
  void answerOpenAIKeyChange(std::uint64_t ticket, std::function<void()> outcome);
  // Takes what the keyring said about the item as what the screens show and
  // the requests use.
  void adoptOpenAIKeyRead(const SecretRead &read);
  // A change the keyring answered after the store gave up on it; only the
  // newest change asked may still speak.
  bool lateOpenAIKeyAnswerCounts(std::uint64_t ticket);
  void rereadOpenAIKey();
  void startAIAnalysis(const OpenAIKeyLookup &lookup);
  void answerAIChat(const QString &question, const OpenAIKeyLookup &lookup);
  void applyOnDeviceAnalysis(const QString &prefix, const QString &doneSentence);
  // Held only while openAIKeySaved: the key the keyring last gave or took.
  std::optional<QString> openAIKey_;
  // Whether openAIKeySaved is the keyring's own word rather than a guess.
  bool openAIKeyKnown_ = false;
  // Bumped by every change of what the store holds about the key, so a read
  // started before it is not taken.
  std::uint64_t openAIKeyGeneration_ = 0;
  bool openAIKeyLookupRunning_ = false;
  QList<std::function<void(const OpenAIKeyLookup &)>> openAIKeyUses_;
  // Bumped by clearAIChat: an answer to a cleared conversation is dropped.
  std::uint64_t aiChatConversation_ = 0;
  std::uint64_t openAIKeyChangesAsked_ = 0;
  std::uint64_t openAIKeyChangesApplied_ = 0;
  QMap<std::uint64_t, std::function<void()>> openAIKeyOutcomes_;
  void reportBlockedExecutable();
  // Sets a published flag through its raw assign and stores it under key.
  void setPersistedBool(bool value, void (SystemMonitor::*assign)(const bool &),
                        const QString &key);
  void reportOverflowedCommand(const QString &path);
  OverflowStreaks overflowStreaks_;
  // Said once when saving the settings starts to fail, and once when it works
  // again.
  void reportSettingsSaveOutcome(const std::optional<QString> &failure);

  MonitorServices services_;
  int cpuCount_ = 1;
  std::shared_ptr<VannicSystemMetricsReader> vannicMetrics_;
  std::shared_ptr<SystemCPULoadReader> systemCPULoad_;
  std::unique_ptr<QTimer> timer_;

  // Published properties.
  TARNWICK_PUBLISHED(std::optional<SystemSnapshot>, snapshot, Snapshot);
  TARNWICK_PUBLISHED(std::optional<std::int64_t>, selectedPID, SelectedPID);
  TARNWICK_PUBLISHED(double, warningThreshold, WarningThreshold) = 82.0;
  TARNWICK_PUBLISHED(QString, lastAction, LastAction) = QStringLiteral("Monitoring started.");
  TARNWICK_PUBLISHED(QList<TailDevice>, tailDevices, TailDevices);
  TARNWICK_PUBLISHED(QStringList, tailscaleHealthIssues, TailscaleHealthIssues);
  TARNWICK_PUBLISHED(QList<Recommendation>, recommendations, Recommendations);
  TARNWICK_PUBLISHED(QList<HistoryPoint>, history, History);
  TARNWICK_PUBLISHED(QList<RemoteHealth>, remoteHealth, RemoteHealth);
  TARNWICK_PUBLISHED(bool, remoteScanInProgress, RemoteScanInProgress) = false;
  TARNWICK_PUBLISHED(std::optional<QString>, selectedAppImpactName, SelectedAppImpactName);
  // Newest first.
  TARNWICK_PUBLISHED(QList<ActivityEvent>, activityLog, ActivityLog);
  TARNWICK_PUBLISHED(QString, processFilter, ProcessFilter);
  TARNWICK_PUBLISHED(QString, appImpactFilter, AppImpactFilter);
  // The Never Quit list of app-group names.
  TARNWICK_PUBLISHED(TextSet, protectedAppNames, ProtectedAppNames);
  TARNWICK_PUBLISHED(QList<SessionInsight>, sessionInsights, SessionInsights);
  // Raw values of DashboardSection, kept as stored even when they match none.
  TARNWICK_PUBLISHED(TextSet, collapsedSections, CollapsedSections);

  // Automatic rules.
  TARNWICK_PUBLISHED(bool, autoSelectTopOffender, AutoSelectTopOffender) = true;
  TARNWICK_PUBLISHED(bool, autoPurgeSustainedMemory, AutoPurgeSustainedMemory) = false;
  TARNWICK_PUBLISHED(bool, autoScanRemoteMacs, AutoScanRemoteMacs) = false;

  // Remote Macs and the shell.
  TARNWICK_PUBLISHED(QString, localPublicKeyStatus,
                     LocalPublicKeyStatus) = QStringLiteral("Checking SSH key...");
  // The login name until the load restores a stored one.
  TARNWICK_PUBLISHED(QString, sshUsername, SshUsername);
  TARNWICK_PUBLISHED(bool, showSetupWizard, ShowSetupWizard) = false;
  TARNWICK_PUBLISHED(bool, showSettings, ShowSettings) = false;

  // AI advisor.
  TARNWICK_PUBLISHED(QString, openAIKeyInput, OpenAIKeyInput);
  TARNWICK_PUBLISHED(bool, openAIKeySaved, OpenAIKeySaved) = false;
  TARNWICK_PUBLISHED(QString, openAIModel, OpenAIModel) = QStringLiteral("gpt-5.6-luna");
  TARNWICK_PUBLISHED(QString, aiInsight, AiInsight) = QStringLiteral(
      "Local recommendations are ready. Connect paid AI for deeper analysis and conversation.");
  TARNWICK_PUBLISHED(QList<AIActionSuggestion>, aiActions, AiActions);
  TARNWICK_PUBLISHED(bool, aiBusy, AiBusy) = false;
  TARNWICK_PUBLISHED(bool, aiSafeActionsEnabled, AiSafeActionsEnabled) = false;
  TARNWICK_PUBLISHED(AppRoute, selectedRoute, SelectedRoute) = AppRoute::overview;
  TARNWICK_PUBLISHED(IdentifierSet, approvedAIActionIDs, ApprovedAIActionIDs);
  TARNWICK_PUBLISHED(QList<AIRuleDraft>, aiRuleDrafts, AiRuleDrafts);
  TARNWICK_PUBLISHED(RemoteProfileMap, remoteProfiles, RemoteProfiles);
  TARNWICK_PUBLISHED(QList<RemoteHistoryPoint>, remoteHistory, RemoteHistory);
  TARNWICK_PUBLISHED(std::optional<QString>, selectedRemoteID, SelectedRemoteID);
  TARNWICK_PUBLISHED(bool, notificationsIncludeActions, NotificationsIncludeActions) = true;
  TARNWICK_PUBLISHED(QString, settingsTab, SettingsTab) = QStringLiteral("AI");
  TARNWICK_PUBLISHED(std::optional<ConfirmationRequest>, pendingConfirmation, PendingConfirmation);
  TARNWICK_PUBLISHED(QString, optimizeStep, OptimizeStep) =
      QStringLiteral("1. Select an offender to review. No optimization has run yet.");
  TARNWICK_PUBLISHED(bool, aiRedactProcessDetails, AiRedactProcessDetails) = true;
  TARNWICK_PUBLISHED(bool, aiRequirePreview, AiRequirePreview) = true;
  TARNWICK_PUBLISHED(TrustRecordMap, aiTrustRecords, AiTrustRecords);
  TARNWICK_PUBLISHED(AIAutonomyMode, aiAutonomyMode, AiAutonomyMode) = AIAutonomyMode::apprentice;
  TARNWICK_PUBLISHED(QList<AIChatMessage>, aiChatMessages, AiChatMessages);
  TARNWICK_PUBLISHED(QString, aiChatInput, AiChatInput);
  TARNWICK_PUBLISHED(bool, aiChatBusy, AiChatBusy) = false;

  // Disk Autopilot and storage.
  TARNWICK_PUBLISHED(bool, diskAutopilotEnabled, DiskAutopilotEnabled) = false;
  TARNWICK_PUBLISHED(double, diskMinimumFreeGB, DiskMinimumFreeGB) = 20.0;
  TARNWICK_PUBLISHED(double, diskCleanupAgeDays, DiskCleanupAgeDays) = 30.0;
  TARNWICK_PUBLISHED(double, diskMaxCleanupGB, DiskMaxCleanupGB) = 2.0;
  TARNWICK_PUBLISHED(std::optional<DiskCleanupPlan>, diskCleanupPlan, DiskCleanupPlan);
  TARNWICK_PUBLISHED(QString, diskAutopilotStatus,
                     DiskAutopilotStatus) = QStringLiteral("Disk Autopilot is off.");
  TARNWICK_PUBLISHED(bool, automationEmergencyStopEngaged, AutomationEmergencyStopEngaged) = false;
  TARNWICK_PUBLISHED(QList<DiskStorageOffender>, diskStorageOffenders, DiskStorageOffenders);
  TARNWICK_PUBLISHED(bool, diskStorageScanInProgress, DiskStorageScanInProgress) = false;
  TARNWICK_PUBLISHED(QList<StorageOptimizationSuggestion>, storageOptimizationSuggestions,
                     StorageOptimizationSuggestions);
  TARNWICK_PUBLISHED(bool, storageAnalyzerBusy, StorageAnalyzerBusy) = false;
  TARNWICK_PUBLISHED(QString, storageAnalyzerStatus, StorageAnalyzerStatus) = QStringLiteral(
      "Run the analyzer to find large personal files worth backing up or reviewing.");
  TARNWICK_PUBLISHED(QString, storageAnalysisRootName,
                     StorageAnalysisRootName) = QStringLiteral("No folder selected");
  TARNWICK_PUBLISHED(std::optional<StorageOptimizationSuggestion>, pendingStorageSuggestion,
                     PendingStorageSuggestion);
  // Absolute path of the folder that receives diagnostics files.
  TARNWICK_PUBLISHED(QString, reportsFolder, ReportsFolder);
  // A save or removal of the OpenAI key waits for the keychain's answer.
  TARNWICK_PUBLISHED(bool, openAIKeyBusy, OpenAIKeyBusy) = false;
  // Why the keyring could not say whether a key is saved; empty when it did.
  TARNWICK_PUBLISHED(QString, openAIKeyProblem, OpenAIKeyProblem);

  // Plain stored properties. The four dates are spacings of automatic steps
  // and live in memory only.
  TARNWICK_PLAIN(std::optional<double>, lastWarningDate, LastWarningDate);
  TARNWICK_PLAIN(std::optional<double>, lastAutoPurgeDate, LastAutoPurgeDate);
  TARNWICK_PLAIN(std::optional<double>, lastAutoRemoteScanDate, LastAutoRemoteScanDate);
  TARNWICK_PLAIN(std::optional<double>, lastDiskAutopilotCheckDate, LastDiskAutopilotCheckDate);
  TARNWICK_PLAIN(bool, isStarted, IsStarted) = false;
  TARNWICK_PLAIN(QList<ProcessSample>, latestProcesses, LatestProcesses);
  TARNWICK_PLAIN(AppSampleCounts, topAppSamples, TopAppSamples);
  TARNWICK_PLAIN(AppSampleCounts, remoteTopAppSamples, RemoteTopAppSamples);

  // Confirmations, local process actions and the Never Quit list
  // (src/actions/confirmations.cpp, local_actions.cpp, never_quit.cpp).
  // Main thread, except where noted.
public:
  void confirmPendingAction();
  void cancelPendingConfirmation();
  void requestQuitSelectedProcess();
  void requestQuitSelectedAppGroup();
  void requestPurgeCaches();
  // The executors check on the main thread, wait for their commands on the
  // worker pool, then report and refresh back on the main thread.
  void quitProcess(std::int64_t pid);
  void quitAppGroup(const QString &groupName);
  void purgeCaches();
  bool isProtectedFromQuit(const ProcessSample &process) const;
  bool isProtectedAppName(const QString &appName) const;
  void toggleNeverQuit(const QString &appName);
  // The processes of the latest pass in the group that may be quit, in pass
  // order.
  QList<ProcessSample> quittableMembers(const QString &groupName) const;

private:
  // A process as the user was shown it, known by its start where the process
  // list can tell, so that a confirmation never reaches a later process
  // given the same number.
  struct ShownProcess {
    std::int64_t pid = 0;
    QString name; // empty when the latest pass did not list it
    ProcessStartReading start;
  };
  // As the latest pass showed it; when that pass did not list it, as it is
  // now.
  ShownProcess shownProcess(std::int64_t pid) const;
  void quitShownProcess(const ShownProcess &process);
  // The process the pending quit request names, by the request's id.
  std::optional<std::pair<QUuid, ShownProcess>> pendingQuitTarget_;
  // Start times of the processes of the latest applied pass.
  QHash<std::int64_t, std::uint64_t> latestProcessStarts_;

public:
  // Operation target and Optimize Safely (src/actions/operation_target.cpp).
  struct OperationTargetDescription {
    QString title;
    QString detail;
    bool isProtected = false;
  };
  void selectTopOffender();
  void selectTopAppGroup();
  void optimizeSafely();
  std::optional<OperationTargetDescription> operationTargetDescription() const;
  void clearOperationTarget();
  void openActivityMonitor();

  // Runs a confirmed analysis request (src/ai/ai_analysis.cpp).
  void requestAIAnalysis();

  // Disk Autopilot, the emergency stop and cleanup receipts
  // (src/actions/disk_autopilot.cpp). Main thread; the scan and the move run
  // on the long-job pool and hand their results back queued.
public:
  void setDiskAutopilotEnabled(bool enabled);
  void engageEmergencyStop();
  void clearEmergencyStop();
  // Non-finite values are ignored: they could be neither compared nor saved.
  // Others are held to the 5...100 GB the Automation control offers.
  void setDiskMinimumFreeGB(double value);
  void setDiskCleanupAgeDays(double value);
  void setDiskMaxCleanupGB(double value);
  using DoubleAssigner = void (SystemMonitor::*)(const double &);
  void setPersistedDouble(DoubleAssigner property, const QString &key, double value);
  void setClampedPersistedDouble(double (*clamp)(double), DoubleAssigner property,
                                 const QString &key, double value);
  void reviewEligibleCacheFiles();
  void reviewOldCacheFiles(std::function<void(const DiskCleanupPlan &)> completion);
  void scanOldCacheFiles(std::int64_t capBytes, double ageDays,
                         std::function<void(const DiskCleanupPlan &)> completion);
  void presentDiskCleanupReview(const DiskCleanupPlan &plan);
  void handleDiskAutopilotScan(const DiskCleanupPlan &plan);
  void executeDiskCleanup(bool automatic);
  // `files` are the plan's files as the scan saw them; `urls` name them in
  // the receipt.
  void moveCleanupFilesToTrash(const QList<QUrl> &urls, const QList<SeenFile> &files,
                               std::int64_t capBytes, bool automatic, const AITrustRecord &trust,
                               double capGB);
  void diskCleanupCompletion(int moved, std::int64_t bytesMoved, bool automatic,
                             const AITrustRecord &trust, const QList<QUrl> &urls, double capGB);
  // The caches folder the cleanup scans, and the same folder as shown ("~"),
  // as every text that names it shows it.
  QString userCachesFolderPath() const;
  QString shownUserCachesFolder() const;
  // Why Disk Autopilot can clean nothing, while the caches folder cannot be
  // named; nothing when it can.
  std::optional<QString> cachesUnnamedSentence() const;
  // Says once per run, in the activity log, why $XDG_CACHE_HOME was passed over.
  void noteCachesSettingOnce();
  // The "disk_cleanup" trust record, or the zero record.
  AITrustRecord diskCleanupTrustRecord() const;

  // Storage-area measurement (src/actions/storage_areas.cpp).
public:
  struct StorageArea {
    QString name;
    QString path;
    // Areas inside this one, measured on their own and left out of it.
    QStringList inside;
  };
  struct VolumeFigures {
    double totalGB = 0;
    double freeGB = 0;
    double usedGB = 0;
  };
  QList<StorageArea> storageAreaTable() const;
  void measureStorageAreas();
  // Worker thread: measures every existing area, three at a time.
  QList<DiskStorageOffender>
  storageAreaMeasurementWorker(const QList<StorageArea> &table,
                               const std::optional<VolumeFigures> &volume);
  std::optional<DiskStorageOffender> measureFolderSize(const StorageArea &area);
  void storageAreasCompletion(const QList<DiskStorageOffender> &rows);
  void revealStorageArea(const DiskStorageOffender &offender);
  // Test-visible: where the system-wide areas (/usr, /var...) are looked for.
  void setStorageSystemRoot(const QString &root) { storageSystemRoot_ = root; }

private:
  QString storageSystemRoot_ = QStringLiteral("/");

  // Large-file analyzer (src/actions/storage_analyzer.cpp).
public:
  void analyzeLargePersonalFiles(const QStringList &roots,
                                 const std::optional<QString> &accessFolder);
  void storageAnalyzerCompletion(const QList<StorageOptimizationSuggestion> &suggestions);
  // No security-scoped bookmarks exist here: a stored value cannot be
  // resolved, so it is removed and nothing comes back.
  std::optional<QString> resolveStorageAnalysisBookmark();
  void revealAnalyzerFile(const StorageOptimizationSuggestion &suggestion);

  // Backup and move to the Trash of suggestions
  // (src/actions/storage_suggestion_actions.cpp).
public:
  void backUpStorageSuggestion(const StorageOptimizationSuggestion &suggestion);
  void finishBackup(const QString &destination, const StorageOptimizationSuggestion &suggestion);
  void backupFailed(const QString &error, const StorageOptimizationSuggestion &suggestion);
  void confirmTrashStorageSuggestion(const StorageOptimizationSuggestion &suggestion);
  void trashStorageSuggestion();
  // The windows install the folder chooser; without one a backup does
  // nothing, as if the chooser had been cancelled.
  void setFolderChooser(std::shared_ptr<FolderChooser> chooser) {
    folderChooser_ = std::move(chooser);
  }
  // Test-visible: called on the worker thread as each disk walk starts.
  void setDiskWalkObserver(std::function<void()> observer) {
    diskWalkObserver_ = std::move(observer);
  }
  // Test-visible: told on the worker thread how many bytes each backup copy
  // holds after each block it copies.
  void setBackupCopyObserver(std::function<void(std::int64_t copied)> observer) {
    backupCopyObserver_ = std::move(observer);
  }

private:
  std::shared_ptr<FolderChooser> folderChooser_;
  std::function<void()> diskWalkObserver_;
  std::function<void(std::int64_t)> backupCopyObserver_;
  // Held by every background job in place of the store; see StoreHandback.
  std::shared_ptr<StoreHandback> handback_ = std::make_shared<StoreHandback>(this);
  bool cachesSettingNoted_ = false;
  std::uint64_t cacheScansStarted_ = 0;
  std::uint64_t lastAppliedCacheScan_ = 0;

public:
  // Insights and recommendations (src/monitor/insights.cpp,
  // src/monitor/recommendations.cpp). Main thread; the pure builders they wrap
  // are in monitor/insights.h, monitor/recommendations.h and
  // monitor/counter_ranking.h.
public:
  QList<SessionInsight> buildSessionInsights() const;
  QList<Recommendation> buildRecommendations(const QList<Recommendation> &base) const;
  double sustainedMemoryAverage() const;

  // Sampling loop and history (src/monitor/sampling_loop.cpp), tailnet
  // readers (src/remote/tailscale_readers.cpp), automation hooks
  // (declared below with the automation rules).
public:
  // What one sampling pass hands to the main thread. `number` orders passes
  // by their start.
  struct SampledPass {
    std::uint64_t number = 0;
    QList<ProcessSample> rows; // every ps row, in ps order
    // Start times of the rows, where the process list can tell them.
    QHash<std::int64_t, std::uint64_t> processStarts;
    SystemSnapshot snapshot;
    QList<TailDevice> devices;
    QStringList healthIssues;
    QList<AppImpact> impacts; // the kept app groups, as in the snapshot
    QList<Recommendation> baseRecommendations;
  };
  static constexpr int samplingIntervalMilliseconds = 4000;
  static constexpr qsizetype historyCapacity = 180;
  static constexpr qsizetype historySaveCapacity = 720;

  void start();
  void refresh();
  void stop();
  // One pass without the hand-over; any thread. Reads nothing of the store
  // but what is fixed at creation.
  SampledPass samplePass(const TextSet &neverQuit);
  // Main thread. A pass that started before the last applied one is dropped.
  void applySample(const SampledPass &pass);
  void appendHistoryPoint(const SystemSnapshot &snapshot);
  // The sampled history is rewritten at most once per spacing, as it changes
  // with every pass; the store saves what is left when it is destroyed.
  static constexpr qint64 historySaveSpacingMilliseconds = 120'000;
  void saveHistoryIfDue();
  void saveHistory();
  // One pool per kind of blocking work, so one kind can never starve another:
  // sampling passes; confirmed actions (quit, purge, moves to the Trash);
  // long jobs (remote scans, HTTP requests, disk walks and copies).
  QThreadPool &samplingPool() { return *samplingPool_; }
  QThreadPool &actionPool() { return *actionPool_; }
  QThreadPool &longJobPool() { return *longJobPool_; }
  // Waits until every pool is idle (tests).
  void waitForBackgroundWork();
  // At quit, before anything waits: stops the timer, writes the history not
  // yet saved, tells every job in flight to stop (walks, copies and cleanups
  // between files or blocks, AI requests at once, children as their deadline
  // would) and drops whatever they would still hand back. Returns at once;
  // nothing new starts after it.
  void beginQuit();
  // beginQuit, then drops queued jobs and waits a bounded time for the
  // workers. A worker still busy after that (blocked somewhere no stop
  // reaches) is left to the ending process rather than hanging the quit; it
  // holds only its own copies and the handback, never the store. Gives
  // whether all became idle.
  bool shutDownBackgroundWork(int waitMilliseconds = 5000);
  // Test-visible: told the name of each automation hook just before the
  // apply step calls it.
  void setAutomationHookObserver(std::function<void(const QString &hook)> observer) {
    automationHookObserver_ = std::move(observer);
  }

  // Worker thread; each blocks for up to its client deadline.
  QList<TailDevice> readTailscaleDevices();
  QStringList readTailscaleHealthIssues();

  void configureNotificationCategories();
  void applyAutoRules(const SystemSnapshot &snapshot);
  void sendHighLoadWarningIfNeeded(const SystemSnapshot &snapshot);

  // Text report and diagnostics export (src/monitor/report.cpp,
  // src/monitor/diagnostics_export.cpp); the pure text builder is in
  // monitor/report.h.
public:
  // The performance report, or nothing before the first sample.
  std::optional<QString> buildReport(bool redacted) const;
  void copyReport();
  void exportDiagnostics();
  // Takes an absolute folder and persists it; anything else is refused.
  bool setReportsFolder(const QString &path);
  // The app shell owns the windows and installs the activator when it starts;
  // until then bringing the window forward does nothing.
  void setMainWindowActivator(std::function<void()> activator) {
    mainWindowActivator_ = std::move(activator);
  }
  void bringMainWindowToFront() {
    if (mainWindowActivator_) mainWindowActivator_();
  }
  void showMainWindow() { bringMainWindowToFront(); }

private:
  std::function<void()> mainWindowActivator_;

  // Automation rules, the high-load warning and notifications
  // (src/monitor/automation_rules.cpp, high_load_warning.cpp,
  // notifications.cpp). Main thread.
public:
  static QString warningCategoryIdentifier() { return QStringLiteral("TARNWICK_WARNING"); }
  // Whether either figure of the sample reaches `warningThreshold`.
  bool crossesWarningThreshold(const SystemSnapshot &snapshot) const;
  // Persists, registers the warning category again and reports.
  void setNotificationsIncludeActions(bool enabled);
  // Brings the window forward and opens the page of a pressed button; a click
  // on the notification itself opens the overview.
  void handleNotificationAction(const QString &identifier);
  // Test-visible: told the name of each operation of another feature that the
  // rules or a notification button start, just before it is called.
  void setHandOverObserver(std::function<void(const QString &operation)> observer) {
    handOverObserver_ = std::move(observer);
  }
  // Started by the rules and the notification buttons; their features define
  // them (src/remote/remote_scan.cpp, src/ai/ai_analysis.cpp,
  // src/actions/disk_autopilot.cpp).
  void scanRemoteMacs();
  void analyzeWithAI();
  void checkDiskAutopilot(const SystemSnapshot &snapshot);

private:
  void handOver(const QString &operation) const {
    if (handOverObserver_) handOverObserver_(operation);
  }
  std::function<void(const QString &)> handOverObserver_;
  // When the warning and the spaced rules last fired, on the monotonic clock:
  // the dates above are for people, and setting the wall clock back must not
  // silence a warning for the length of the jump.
  std::optional<double> lastWarningMonotonic_;
  std::optional<double> lastAutoPurgeMonotonic_;
  std::optional<double> lastAutoRemoteScanMonotonic_;
  // The response handler is installed by the first category registration.
  bool notificationResponsesRouted_ = false;

  // Remote Macs: the scan (src/remote/remote_scan.cpp), the profiles and the
  // remote history (src/remote/remote_profiles.cpp). Main thread, except
  // where noted; the pure parts are in remote/remote_sampling.h.
public:
  static constexpr qsizetype remoteHistoryCapacity = 720;
  // The top-app counter is cut back when it reaches this many keys...
  static constexpr qsizetype remoteTopAppsCutAt = 121;
  // ...to this many, the most counted first.
  static constexpr qsizetype remoteTopAppsKeep = 60;
  // Publishes a scan's records; a scan older than one already published is
  // dropped.
  void finishRemoteScan(const QList<RemoteHealth> &results, std::uint64_t scanNumber);
  // Any thread; blocks up to the deadline. ssh's standard output and error
  // as one text with its exit status; the text is empty when refused, not
  // started, past the size cap or not UTF-8, and the outcome says which.
  CommandOutcome runSSH(const QStringList &arguments, double timeout);
  // The same for a worker, which holds the launcher and the handback in
  // place of the store; a refusal is told through the handback.
  static CommandOutcome runSSH(ProcessLauncher &launcher, StoreHandback &handback,
                               const QStringList &arguments, double timeout);
  QString remoteSetupHint(RemoteHealth::Status status, const QString &host) const;
  RemoteAppImpact makeRemoteAppImpact(const QString &name,
                                      const QList<RemoteProcess> &processes) const;
  // The stored profile, or the default one; never stores anything.
  RemoteProfile remoteProfile(const QString &hostName) const;
  void updateRemoteProfile(const QString &hostName, const std::optional<QString> &nickname,
                           const std::optional<QString> &role,
                           std::optional<double> warningThreshold,
                           std::optional<bool> allowRemotePurge);
  void saveRemoteProfiles();
  void recordRemoteSamples(const QList<RemoteHealth> &records);
  void saveRemoteHistory();
  // The counter cut back to its most counted keys once it reaches the limit.
  static AppSampleCounts cutRemoteTopAppSamples(AppSampleCounts counts);
  // A counter read from the settings: keys as one short line each, then cut.
  static AppSampleCounts boundedRemoteTopAppSamples(const AppSampleCounts &counts);

  // Remote Macs: confirmed purge and process quit (src/remote/remote_actions.cpp),
  // helper commands, reports and the setup script
  // (src/remote/remote_helpers.cpp); the pure texts are in
  // remote/remote_texts.h. Main thread; the ssh calls run on the action
  // pool.
public:
  void requestRemotePurge(const RemoteHealth &health);
  void performConfirmedRemotePurge(const RemoteHealth &health);
  void requestRemoteProcessQuit(const RemoteProcess &process, const RemoteHealth &health);
  void performConfirmedRemoteQuit(const RemoteHealth &health, const RemoteProcess &process);
  void finishRemoteProcessQuit(const CommandOutcome &answer, const RemoteProcess &process,
                               const RemoteHealth &health);
  void remoteOptimizeSafely(const RemoteHealth &health);
  // Puts the text on the clipboard and reports the sentence; a clipboard that
  // refused the text is reported as such.
  void copyToPasteboard(const QString &text, const QString &message);
  void copySSHDiagnosticCommand(const RemoteHealth &health);
  void copyTailscalePingCommand(const RemoteHealth &health);
  void copyPortTestCommand(const RemoteHealth &health);
  void copyHostKeyRepairCommand(const RemoteHealth &health);
  void copyKeyInstallCommand(const RemoteHealth &health);
  void copyRemoteReport(const RemoteHealth &health);
  void copyRemoteProcessReport(const RemoteProcess &process, const RemoteHealth &health);
  void copyRemoteAppReport(const RemoteAppImpact &impact, const RemoteHealth &health);
  void copyLocalPublicKey();
  void exportRemoteSetupScript();

private:
  std::uint64_t remoteScansStarted_ = 0;
  std::uint64_t lastPublishedRemoteScan_ = 0;

  // Main window: operations its header buttons and sheets call
  // (analyzeStorage is in src/actions/storage_analyzer.cpp, openTailscaleApp
  // in src/remote/tailscale_readers.cpp; askAIChat and
  // clearAIChat are in src/ai/ai_chat.cpp; completeSetupWizard is in
  // src/monitor/setup_wizard_completion.cpp).
public:
  void analyzeStorage();
  void openTailscaleApp();
  void askAIChat();
  void clearAIChat();
  void completeSetupWizard();
  // Only raise their flags: nothing is saved or logged.
  void openSetupWizard();
  void openSettings();

  // Overview section collapse state (src/monitor/dashboard_sections.cpp):
  // the set is saved as a sorted string list; each bulk change reports.
public:
  void saveCollapsedSections();
  void expandAllDashboardSections();
  void collapseAllDashboardSections();

  // Installation and launch at login (src/monitor/install_to_applications.cpp,
  // src/monitor/launch_at_login.cpp). Main thread; the copy of an install runs
  // on the long-job pool and reports when it is back.
public:
  static QString launchAgentLabel() { return QStringLiteral("com.kervanith.tarnwick.vannic"); }
  static QString installedAppName() { return QStringLiteral("Tarnwick Vannic"); }
  // ~/.local/opt, the per-user home of self-contained program folders.
  QString applicationsFolder() const;
  // The installed program's folder, and the executable in it.
  QString installedAppPath() const;
  QString installedExecutablePath() const;
  // The desktop's launcher entry that an install writes, and its icon.
  QString launcherEntryPath() const;
  QString launcherIconPath() const;
  // $XDG_CONFIG_HOME/autostart and the entry in it.
  QString launchAgentFolder() const;
  QString launchAgentPath() const;
  bool installInProgress() const { return installInProgress_; }
  void installToApplications();
  void enableLaunchAtLogin();
  void disableLaunchAtLogin();

private:
  bool installInProgress_ = false;

private:
  static std::unique_ptr<QThreadPool> makeWorkerPool(int threads);
  QElapsedTimer historySavedAgo_;
  bool historyUnsaved_ = false;
  std::uint64_t samplePassesStarted_ = 0;
  std::uint64_t lastAppliedSamplePass_ = 0;
  std::function<void(const QString &)> automationHookObserver_;
  // Keep last: they are destroyed first, and their destructors wait for
  // running jobs, which still use the readers and services above.
  std::unique_ptr<QThreadPool> longJobPool_ = makeWorkerPool(4);
  std::unique_ptr<QThreadPool> actionPool_ = makeWorkerPool(4);
  std::unique_ptr<QThreadPool> samplingPool_ = makeWorkerPool(8);
};

#undef TARNWICK_PUBLISHED
#undef TARNWICK_PLAIN
