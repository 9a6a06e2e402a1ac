#pragma once

// Records of local sampling and monitoring: plain values, copied whole and
// never shared.

#include "model/record_support.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>

// One row of the local process list; identity is pid.
struct ProcessSample {
  std::int64_t pid = 0;
  double cpu = 0;
  double memoryPercent = 0;
  double rssMB = 0;
  QString command;
  QString arguments;
  // Marked by the kernel as one of its own threads, whatever its name; set
  // by the process-list reader where the host tells (Linux's /proc).
  bool kernelThread = false;

  ProcessSample() = default;
  ProcessSample(std::int64_t pid, double cpu, double memoryPercent, double rssMB, QString command,
                QString arguments);

  std::int64_t id() const { return pid; }

  // Defined with the app-group classifier (src/sampling/process_classification.cpp).
  QString displayName() const;
  QString appGroupName() const;
  bool isProtected() const;

  bool operator==(const ProcessSample &other) const;
  std::size_t hash() const;
};

// One app group of local processes; identity is name.
struct AppImpact {
  QString name;
  std::int64_t processCount = 0;
  double totalCPU = 0;
  double totalMemoryMB = 0;
  std::optional<std::int64_t> topPID;
  std::int64_t protectedCount = 0;

  AppImpact() = default;
  AppImpact(QString name, std::int64_t processCount, double totalCPU, double totalMemoryMB,
            std::optional<std::int64_t> topPID, std::int64_t protectedCount);

  const QString &id() const { return name; }

  bool operator==(const AppImpact &other) const;
  std::size_t hash() const;
};

// The host's memory figures of one sample, in GiB except pressure (percent).
struct MemorySnapshot {
  double totalGB = 0;
  double usedGB = 0;
  double freeGB = 0;
  double wiredGB = 0;
  double compressedGB = 0;
  double pressure = 0;

  MemorySnapshot() = default;
  MemorySnapshot(double totalGB, double usedGB, double freeGB, double wiredGB, double compressedGB,
                 double pressure);
};

// Capacity of the volume holding the home folder; both 0 when it cannot be queried.
struct DiskSnapshot {
  double totalGB = 0;
  // What the user can still write (the blocks reserved for root left out).
  double freeGB = 0;
  // What files take, as df counts it: the volume less its free blocks, the
  // reserved ones included. Without a reading of its own, total less free.
  double usedGB = 0;

  DiskSnapshot() = default;
  DiskSnapshot(double totalGB, double freeGB);
  DiskSnapshot(double totalGB, double freeGB, double usedGB);

  // Share of the volume in use as df gives it, 0 to 100: used of what the
  // user could fill (used plus free); 0 for an unknown or empty volume.
  double usedPercent() const;
  // Whether the volume was read at all. A reading that failed leaves both
  // figures 0, and "0 GB free" must not pass for a full disk.
  bool isKnown() const { return totalGB > 0; }
};

// The result of one sampling pass, replaced whole on every pass.
struct SystemSnapshot {
  MemorySnapshot memory;
  DiskSnapshot disk;
  double cpuPercent = 0;
  QList<ProcessSample> topProcesses;
  QList<AppImpact> appImpacts;
  QString pressureText;
  double sampledAt = 0;

  SystemSnapshot() = default;
  SystemSnapshot(MemorySnapshot memory, DiskSnapshot disk, double cpuPercent,
                 QList<ProcessSample> topProcesses, QList<AppImpact> appImpacts,
                 QString pressureText, double sampledAt);
};

// One item of advice; every construction makes a new id. `kind` names the
// rule that gave it (lower snake case, empty when none did), so that advice
// made anew on every pass can be matched with the last pass's by what it is
// about rather than by its id.
struct Recommendation {
  enum class Severity { info, caution, urgent };

  QUuid id;
  QString title;
  QString detail;
  Severity severity = Severity::info;
  std::optional<std::int64_t> relatedPID;
  QString kind;

  Recommendation();
  Recommendation(QString title, QString detail, Severity severity,
                 std::optional<std::int64_t> relatedPID, QString kind = {});

  bool operator==(const Recommendation &other) const;
  std::size_t hash() const;
};

// The raw value is also the display text.
QString rawValue(Recommendation::Severity severity);
template <>
std::optional<Recommendation::Severity> fromRawValue<Recommendation::Severity>(const QString &text);

// One summary card of the session; every construction makes a new id.
struct SessionInsight {
  QUuid id;
  QString title;
  QString value;
  QString detail;

  SessionInsight();
  SessionInsight(QString title, QString value, QString detail);

  bool operator==(const SessionInsight &other) const;
  std::size_t hash() const;
};

// One point of the local load history; stored. The builder gives the id.
struct HistoryPoint {
  QUuid id;
  double date = 0;
  double cpu = 0;
  double memory = 0;

  HistoryPoint() = default;
  HistoryPoint(QUuid id, double date, double cpu, double memory);

  bool operator==(const HistoryPoint &other) const;
  std::size_t hash() const;
};

// One entry of the activity log; stored. The builder gives the id.
struct ActivityEvent {
  QUuid id;
  double date = 0;
  QString title;
  QString detail;

  ActivityEvent() = default;
  ActivityEvent(QUuid id, double date, QString title, QString detail);

  bool operator==(const ActivityEvent &other) const;
  std::size_t hash() const;
};

// An action waiting for the user's explicit confirmation; every construction
// makes a new id.
struct ConfirmationRequest {
  QUuid id;
  QString title;
  QString message;
  QString confirmTitle;
  QString kind;
  std::optional<QString> hostName;
  std::optional<std::int64_t> pid;
  // The peer key of the remote Mac the user reviewed. Host names are not
  // unique on a tailnet, so a remote request names its Mac by this too. Kept
  // in memory only.
  std::optional<QString> remoteID;

  ConfirmationRequest();
  ConfirmationRequest(QString title, QString message, QString confirmTitle, QString kind,
                      std::optional<QString> hostName, std::optional<std::int64_t> pid);

  bool operator==(const ConfirmationRequest &other) const;
  std::size_t hash() const;
};

template <> struct std::hash<ProcessSample> : RecordHasher<ProcessSample> {};
template <> struct std::hash<AppImpact> : RecordHasher<AppImpact> {};
template <> struct std::hash<Recommendation> : RecordHasher<Recommendation> {};
template <> struct std::hash<SessionInsight> : RecordHasher<SessionInsight> {};
template <> struct std::hash<HistoryPoint> : RecordHasher<HistoryPoint> {};
template <> struct std::hash<ActivityEvent> : RecordHasher<ActivityEvent> {};
template <> struct std::hash<ConfirmationRequest> : RecordHasher<ConfirmationRequest> {};
