/*
 * Implements the records of tailnet devices and remote hosts. This covers their constructors,
 * field-by-field equality and hashing via the record helpers, and the text raw values of remote
 * status. It also provides helpers that bound stored remote profiles and history texts to
 * kOutsideLineMaxBytes. Each record's equality and hash cover the same fields in the same order.
 * Nested process and app lists compare element by element through the elements' own operator== and
 * hash through std::hash of the element type.
 */
#include "model/remote_records.h"

#include "model/outside_text.h"

#include <utility>

using record::fieldEquals;
using record::hashFields;

// Stores every argument unchanged; none of the texts is flattened or bounded here.
TailDevice::TailDevice(QString id, QString name, QString hostName, bool online,
                       QList<QString> addresses, QString os, bool active, bool inMagicSock,
                       QString currentAddress, QString relay)
    : id(std::move(id)), name(std::move(name)), hostName(std::move(hostName)), online(online),
      addresses(std::move(addresses)), os(std::move(os)), active(active), inMagicSock(inMagicSock),
      currentAddress(std::move(currentAddress)), relay(std::move(relay)) {}

// addresses are compared element by element in order, so the same addresses listed in another
// order differ.
bool TailDevice::operator==(const TailDevice &other) const {
  return fieldEquals(id, other.id) && fieldEquals(name, other.name) &&
         fieldEquals(hostName, other.hostName) && fieldEquals(online, other.online) &&
         fieldEquals(addresses, other.addresses) && fieldEquals(os, other.os) &&
         fieldEquals(active, other.active) && fieldEquals(inMagicSock, other.inMagicSock) &&
         fieldEquals(currentAddress, other.currentAddress) && fieldEquals(relay, other.relay);
}

// The list's size is hashed before its elements, then the remaining fields follow in declaration
// order.
std::size_t TailDevice::hash() const {
  return hashFields(id, name, hostName, online, addresses, os, active, inMagicSock, currentAddress,
                    relay);
}

RemoteProcess::RemoteProcess(std::int64_t pid, double cpu, double rssMB, QString command)
    : pid(pid), cpu(cpu), rssMB(rssMB), command(std::move(command)) {}

// Only pid, cpu, rssMB and command; there is no memory percentage to compare.
bool RemoteProcess::operator==(const RemoteProcess &other) const {
  return fieldEquals(pid, other.pid) && fieldEquals(cpu, other.cpu) &&
         fieldEquals(rssMB, other.rssMB) && fieldEquals(command, other.command);
}

std::size_t RemoteProcess::hash() const {
  return hashFields(pid, cpu, rssMB, command);
}

RemoteAppImpact::RemoteAppImpact(QString name, std::int64_t processCount, double totalCPU,
                                 double totalMemoryMB, std::optional<std::int64_t> topPID,
                                 std::int64_t protectedCount)
    : name(std::move(name)), processCount(processCount), totalCPU(totalCPU),
      totalMemoryMB(totalMemoryMB), topPID(topPID), protectedCount(protectedCount) {}

// The same rules as AppImpact: every field takes part, not only the name.
bool RemoteAppImpact::operator==(const RemoteAppImpact &other) const {
  return fieldEquals(name, other.name) && fieldEquals(processCount, other.processCount) &&
         fieldEquals(totalCPU, other.totalCPU) && fieldEquals(totalMemoryMB, other.totalMemoryMB) &&
         fieldEquals(topPID, other.topPID) && fieldEquals(protectedCount, other.protectedCount);
}

std::size_t RemoteAppImpact::hash() const {
  return hashFields(name, processCount, totalCPU, totalMemoryMB, topPID, protectedCount);
}

// Stores every argument unchanged, the nested lists moved in whole; optional figures stay absent
// when the host did not report them.
RemoteHealth::RemoteHealth(QString id, QString hostName, QString address, bool online,
                           Status status, std::optional<double> cpuPercent,
                           std::optional<double> memoryPercent, std::optional<QString> osVersion,
                           std::optional<QString> topCPUProcess,
                           std::optional<QString> topMemoryProcess,
                           QList<RemoteProcess> topProcesses, QList<RemoteAppImpact> appImpacts,
                           QString recommendation, QString summary, QString setupHint,
                           double sampledAt)
    : id(std::move(id)), hostName(std::move(hostName)), address(std::move(address)), online(online),
      status(status), cpuPercent(cpuPercent), memoryPercent(memoryPercent),
      osVersion(std::move(osVersion)), topCPUProcess(std::move(topCPUProcess)),
      topMemoryProcess(std::move(topMemoryProcess)), topProcesses(std::move(topProcesses)),
      appImpacts(std::move(appImpacts)), recommendation(std::move(recommendation)),
      summary(std::move(summary)), setupHint(std::move(setupHint)), sampledAt(sampledAt) {}

// sampledAt takes part, so two readings of identical state taken at different times differ. The
// optional figures match only when both are absent or both are present and equal.
bool RemoteHealth::operator==(const RemoteHealth &other) const {
  return fieldEquals(id, other.id) && fieldEquals(hostName, other.hostName) &&
         fieldEquals(address, other.address) && fieldEquals(online, other.online) &&
         status == other.status && fieldEquals(cpuPercent, other.cpuPercent) &&
         fieldEquals(memoryPercent, other.memoryPercent) &&
         fieldEquals(osVersion, other.osVersion) &&
         fieldEquals(topCPUProcess, other.topCPUProcess) &&
         fieldEquals(topMemoryProcess, other.topMemoryProcess) &&
         fieldEquals(topProcesses, other.topProcesses) &&
         fieldEquals(appImpacts, other.appImpacts) &&
         fieldEquals(recommendation, other.recommendation) && fieldEquals(summary, other.summary) &&
         fieldEquals(setupHint, other.setupHint) && fieldEquals(sampledAt, other.sampledAt);
}

// status is hashed through std::hash of the enumeration; the lists contribute their sizes and each
// element's hash.
std::size_t RemoteHealth::hash() const {
  return hashFields(id, hostName, address, online, status, cpuPercent, memoryPercent, osVersion,
                    topCPUProcess, topMemoryProcess, topProcesses, appImpacts, recommendation,
                    summary, setupHint, sampledAt);
}

// unknown shows as "Needs Setup", not "Unknown"; the final return covers a value outside the seven
// enumerators.
QString rawValue(RemoteHealth::Status status) {
  using Status = RemoteHealth::Status;
  switch (status) {
  case Status::reachable:
    return QStringLiteral("Reachable");
  case Status::noTailnetPath:
    return QStringLiteral("No Tailnet Path");
  case Status::noAddress:
    return QStringLiteral("No Address");
  case Status::connectionBlocked:
    return QStringLiteral("Connection Blocked");
  case Status::hostKeyIssue:
    return QStringLiteral("Host Key Issue");
  case Status::authNeeded:
    return QStringLiteral("Auth Needed");
  case Status::unknown:
    return QStringLiteral("Needs Setup");
  }
  return QString();
}

template <>
std::optional<RemoteHealth::Status> fromRawValue<RemoteHealth::Status>(const QString &text) {
  using Status = RemoteHealth::Status;
  // All seven enumerators are listed, so every text rawValue gives maps back; "Unknown" gives
  // nullopt because unknown's text is "Needs Setup".
  for (auto status :
       {Status::reachable, Status::noTailnetPath, Status::noAddress, Status::connectionBlocked,
        Status::hostKeyIssue, Status::authNeeded, Status::unknown}) {
    if (text == rawValue(status)) return status;
  }
  return std::nullopt;
}

// warningThreshold is stored as given, with no range check.
RemoteProfile::RemoteProfile(QString id, QString nickname, QString role, double warningThreshold,
                             bool allowRemotePurge)
    : id(std::move(id)), nickname(std::move(nickname)), role(std::move(role)),
      warningThreshold(warningThreshold), allowRemotePurge(allowRemotePurge) {}

// warningThreshold is compared as a double by the record rules, so 0 and -0 are equal.
bool RemoteProfile::operator==(const RemoteProfile &other) const {
  return fieldEquals(id, other.id) && fieldEquals(nickname, other.nickname) &&
         fieldEquals(role, other.role) && fieldEquals(warningThreshold, other.warningThreshold) &&
         fieldEquals(allowRemotePurge, other.allowRemotePurge);
}

std::size_t RemoteProfile::hash() const {
  return hashFields(id, nickname, role, warningThreshold, allowRemotePurge);
}

// The id comes from the caller; status is kept as text here, not as RemoteHealth::Status.
RemoteHistoryPoint::RemoteHistoryPoint(QUuid id, QString hostName, double date, double cpu,
                                       double memory, QString status)
    : id(id), hostName(std::move(hostName)), date(date), cpu(cpu), memory(memory),
      status(std::move(status)) {}

bool RemoteHistoryPoint::operator==(const RemoteHistoryPoint &other) const {
  return fieldEquals(id, other.id) && fieldEquals(hostName, other.hostName) &&
         fieldEquals(date, other.date) && fieldEquals(cpu, other.cpu) &&
         fieldEquals(memory, other.memory) && fieldEquals(status, other.status);
}

std::size_t RemoteHistoryPoint::hash() const {
  return hashFields(id, hostName, date, cpu, memory, status);
}

// One line of at most 256 UTF-8 bytes, cut at the end with an ellipsis when longer.
QString boundedRemoteText(QStringView text) {
  return boundedOutsideText(text, kOutsideLineMaxBytes, OutsideTextCut::atEnd);
}

// Only the three texts are bounded; the threshold and the purge flag pass through unchanged.
RemoteProfile boundedRemoteProfile(const RemoteProfile &profile) {
  return RemoteProfile(boundedRemoteText(profile.id), boundedRemoteText(profile.nickname),
                       boundedRemoteText(profile.role), profile.warningThreshold,
                       profile.allowRemotePurge);
}

QMap<QString, RemoteProfile> boundedRemoteProfiles(const QMap<QString, RemoteProfile> &profiles) {
  QMap<QString, RemoteProfile> bounded;
  // Keys are bounded as well as values. Two keys that become the same text after flattening or
  // cutting end up as one entry, and insert keeps the value of whichever comes later in key order.
  for (auto it = profiles.cbegin(); it != profiles.cend(); ++it)
    bounded.insert(boundedRemoteText(it.key()), boundedRemoteProfile(it.value()));
  return bounded;
}

// Takes the list by value and bounds the copy. Only hostName and status change; id, date and the
// figures are kept.
QList<RemoteHistoryPoint> boundedRemoteHistory(QList<RemoteHistoryPoint> points) {
  for (RemoteHistoryPoint &point : points) {
    point.hostName = boundedRemoteText(point.hostName);
    point.status = boundedRemoteText(point.status);
  }
  return points;
}
