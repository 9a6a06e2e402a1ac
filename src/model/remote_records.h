#pragma once

// Records of the other Macs of the user's tailnet: peers, scan results,
// per-host settings and the remote load history.

#include "model/record_support.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>
#include <QUuid>
#include <cstdint>
#include <optional>

// One peer of the tailnet as the status document lists it; identity is id.
struct TailDevice {
  QString id;
  QString name;
  QString hostName;
  bool online = false;
  QList<QString> addresses;
  QString os;
  bool active = false;
  bool inMagicSock = false;
  QString currentAddress;
  QString relay;

  TailDevice() = default;
  TailDevice(QString id, QString name, QString hostName, bool online, QList<QString> addresses,
             QString os, bool active, bool inMagicSock, QString currentAddress, QString relay);

  bool operator==(const TailDevice &other) const;
  std::size_t hash() const;
};

// One process line reported by a remote Mac; identity is pid.
struct RemoteProcess {
  std::int64_t pid = 0;
  double cpu = 0;
  double rssMB = 0;
  QString command;

  RemoteProcess() = default;
  RemoteProcess(std::int64_t pid, double cpu, double rssMB, QString command);

  std::int64_t id() const { return pid; }

  // Defined with the remote process classification (src/remote).
  QString displayName() const;
  QString appGroupName() const;
  bool isProtected() const;

  bool operator==(const RemoteProcess &other) const;
  std::size_t hash() const;
};

// One app group of a remote Mac: the same shape as AppImpact, a type of its own.
struct RemoteAppImpact {
  QString name;
  std::int64_t processCount = 0;
  double totalCPU = 0;
  double totalMemoryMB = 0;
  std::optional<std::int64_t> topPID;
  std::int64_t protectedCount = 0;

  RemoteAppImpact() = default;
  RemoteAppImpact(QString name, std::int64_t processCount, double totalCPU, double totalMemoryMB,
                  std::optional<std::int64_t> topPID, std::int64_t protectedCount);

  const QString &id() const { return name; }

  bool operator==(const RemoteAppImpact &other) const;
  std::size_t hash() const;
};

// The result of scanning one remote Mac; identity is id.
struct RemoteHealth {
  enum class Status {
    reachable,
    noTailnetPath,
    noAddress,
    connectionBlocked,
    hostKeyIssue,
    authNeeded,
    unknown
  };

  QString id;
  QString hostName;
  QString address;
  bool online = false;
  Status status = Status::unknown;
  std::optional<double> cpuPercent;
  std::optional<double> memoryPercent;
  std::optional<QString> osVersion;
  std::optional<QString> topCPUProcess;
  std::optional<QString> topMemoryProcess;
  QList<RemoteProcess> topProcesses;
  QList<RemoteAppImpact> appImpacts;
  QString recommendation;
  QString summary;
  QString setupHint;
  double sampledAt = 0;

  RemoteHealth() = default;
  RemoteHealth(QString id, QString hostName, QString address, bool online, Status status,
               std::optional<double> cpuPercent, std::optional<double> memoryPercent,
               std::optional<QString> osVersion, std::optional<QString> topCPUProcess,
               std::optional<QString> topMemoryProcess, QList<RemoteProcess> topProcesses,
               QList<RemoteAppImpact> appImpacts, QString recommendation, QString summary,
               QString setupHint, double sampledAt);

  bool operator==(const RemoteHealth &other) const;
  std::size_t hash() const;
};

// The raw value is also the display text and the text kept in history points;
// the catch-all case reads "Needs Setup".
QString rawValue(RemoteHealth::Status status);
template <>
std::optional<RemoteHealth::Status> fromRawValue<RemoteHealth::Status>(const QString &text);

// The user's settings for one remote Mac; stored in a map keyed by host name.
// Every field but id may change.
struct RemoteProfile {
  QString id;
  QString nickname;
  QString role;
  double warningThreshold = 0;
  bool allowRemotePurge = false;

  RemoteProfile() = default;
  RemoteProfile(QString id, QString nickname, QString role, double warningThreshold,
                bool allowRemotePurge);

  bool operator==(const RemoteProfile &other) const;
  std::size_t hash() const;
};

// One point of the remote load history; stored. The builder gives the id.
// status is plain text: whatever was stored reads back unchanged.
struct RemoteHistoryPoint {
  QUuid id;
  QString hostName;
  double date = 0;
  double cpu = 0;
  double memory = 0;
  QString status;

  RemoteHistoryPoint() = default;
  RemoteHistoryPoint(QUuid id, QString hostName, double date, double cpu, double memory,
                     QString status);

  bool operator==(const RemoteHistoryPoint &other) const;
  std::size_t hash() const;
};

// Remote texts that arrive from a settings file or a text field are kept the
// way texts from a peer are: each one line of at most kOutsideLineMaxBytes
// bytes, cut at the end. Host names pass through the same cut wherever they
// come from, so a stored profile still finds the peer it was made for.
QString boundedRemoteText(QStringView text);
RemoteProfile boundedRemoteProfile(const RemoteProfile &profile);
// Keys and profiles alike; keys that become equal keep the later profile.
QMap<QString, RemoteProfile> boundedRemoteProfiles(const QMap<QString, RemoteProfile> &profiles);
QList<RemoteHistoryPoint> boundedRemoteHistory(QList<RemoteHistoryPoint> points);

template <> struct std::hash<TailDevice> : RecordHasher<TailDevice> {};
template <> struct std::hash<RemoteProcess> : RecordHasher<RemoteProcess> {};
template <> struct std::hash<RemoteAppImpact> : RecordHasher<RemoteAppImpact> {};
template <> struct std::hash<RemoteHealth> : RecordHasher<RemoteHealth> {};
template <> struct std::hash<RemoteProfile> : RecordHasher<RemoteProfile> {};
template <> struct std::hash<RemoteHistoryPoint> : RecordHasher<RemoteHistoryPoint> {};
