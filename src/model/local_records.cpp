/*
 * Implements the records of local sampling, advice and the log. These are their constructors,
 * field-by-field equality and hashes built on the record helpers, the disk-use percentage, and the
 * text form of advice severity. Recommendation, SessionInsight and ConfirmationRequest call
 * newUuid in every constructor and include that id in equality and hash, so only copies of one
 * object compare equal. HistoryPoint and ActivityEvent take their id from the caller instead.
 */
#include "model/local_records.h"

#include <algorithm>

#include <utility>

using record::fieldEquals;
using record::hashFields;

ProcessSample::ProcessSample(std::int64_t pid, double cpu, double memoryPercent, double rssMB,
                             QString command, QString arguments)
    : pid(pid), cpu(cpu), memoryPercent(memoryPercent), rssMB(rssMB), command(std::move(command)),
      arguments(std::move(arguments)) {}

// kernelThread takes part although the constructor leaves it false, so a sample later marked as a
// kernel thread no longer equals one built from the same arguments alone.
bool ProcessSample::operator==(const ProcessSample &other) const {
  return fieldEquals(pid, other.pid) && fieldEquals(cpu, other.cpu) &&
         fieldEquals(memoryPercent, other.memoryPercent) && fieldEquals(rssMB, other.rssMB) &&
         fieldEquals(command, other.command) && fieldEquals(arguments, other.arguments) &&
         fieldEquals(kernelThread, other.kernelThread);
}

// The same fields as the equality, in the same order.
std::size_t ProcessSample::hash() const {
  return hashFields(pid, cpu, memoryPercent, rssMB, command, arguments, kernelThread);
}

AppImpact::AppImpact(QString name, std::int64_t processCount, double totalCPU, double totalMemoryMB,
                     std::optional<std::int64_t> topPID, std::int64_t protectedCount)
    : name(std::move(name)), processCount(processCount), totalCPU(totalCPU),
      totalMemoryMB(totalMemoryMB), topPID(topPID), protectedCount(protectedCount) {}

// Compares every field, not only the name that id() returns.
bool AppImpact::operator==(const AppImpact &other) const {
  return fieldEquals(name, other.name) && fieldEquals(processCount, other.processCount) &&
         fieldEquals(totalCPU, other.totalCPU) && fieldEquals(totalMemoryMB, other.totalMemoryMB) &&
         fieldEquals(topPID, other.topPID) && fieldEquals(protectedCount, other.protectedCount);
}

std::size_t AppImpact::hash() const {
  return hashFields(name, processCount, totalCPU, totalMemoryMB, topPID, protectedCount);
}

MemorySnapshot::MemorySnapshot(double totalGB, double usedGB, double freeGB, double wiredGB,
                               double compressedGB, double pressure)
    : totalGB(totalGB), usedGB(usedGB), freeGB(freeGB), wiredGB(wiredGB),
      compressedGB(compressedGB), pressure(pressure) {}

// Used space is derived and clamped at 0, so a free figure above the total never gives negative
// use: total 100, free 120 gives used 0.
DiskSnapshot::DiskSnapshot(double totalGB, double freeGB)
    : totalGB(totalGB), freeGB(freeGB), usedGB(std::max(totalGB - freeGB, 0.0)) {}

DiskSnapshot::DiskSnapshot(double totalGB, double freeGB, double usedGB)
    : totalGB(totalGB), freeGB(freeGB), usedGB(usedGB) {}

// Example: used 60 and free 40 give 60. Each test is written negated so that a NaN fails it and
// falls to 0.
double DiskSnapshot::usedPercent() const {
  // Written so that a NaN figure also lands on 0 rather than travelling on
  // into messages and gauges.
  if (!(totalGB > 0)) return 0;
  // Divides by used plus free rather than by total, which leaves out blocks reserved for root:
  // total 100, used 55, free 40 gives about 57.9, not 55.
  const double fillable = usedGB + freeGB;
  if (!(fillable > 0)) return 0;
  const double percent = usedGB * 100 / fillable;
  // Results above 100 are clamped to 100; a negative or NaN result falls to 0 on the next line.
  if (percent > 100) return 100;
  if (!(percent >= 0)) return 0;
  return percent;
}

SystemSnapshot::SystemSnapshot(MemorySnapshot memory, DiskSnapshot disk, double cpuPercent,
                               QList<ProcessSample> topProcesses, QList<AppImpact> appImpacts,
                               QString pressureText, double sampledAt)
    : memory(memory), disk(disk), cpuPercent(cpuPercent), topProcesses(std::move(topProcesses)),
      appImpacts(std::move(appImpacts)), pressureText(std::move(pressureText)),
      sampledAt(sampledAt) {}

Recommendation::Recommendation() : id(newUuid()) {}

// kind defaults to empty, the value for advice that no rule produced.
Recommendation::Recommendation(QString title, QString detail, Severity severity,
                               std::optional<std::int64_t> relatedPID, QString kind)
    : id(newUuid()), title(std::move(title)), detail(std::move(detail)), severity(severity),
      relatedPID(relatedPID), kind(std::move(kind)) {}

// severity is compared with == directly, as an enumeration.
bool Recommendation::operator==(const Recommendation &other) const {
  return fieldEquals(id, other.id) && fieldEquals(title, other.title) &&
         fieldEquals(detail, other.detail) && severity == other.severity &&
         fieldEquals(relatedPID, other.relatedPID) && fieldEquals(kind, other.kind);
}

std::size_t Recommendation::hash() const {
  return hashFields(id, title, detail, severity, relatedPID, kind);
}

// The final return covers a value outside the three enumerators, such as one cast from an integer,
// and gives an empty text.
QString rawValue(Recommendation::Severity severity) {
  switch (severity) {
  case Recommendation::Severity::info:
    return QStringLiteral("Info");
  case Recommendation::Severity::caution:
    return QStringLiteral("Caution");
  case Recommendation::Severity::urgent:
    return QStringLiteral("Urgent");
  }
  return QString();
}

template <>
std::optional<Recommendation::Severity>
fromRawValue<Recommendation::Severity>(const QString &text) {
  // Exact, case-sensitive match against rawValue: "Caution" gives caution, while "caution" and an
  // empty text give nullopt.
  for (auto severity : {Recommendation::Severity::info, Recommendation::Severity::caution,
                        Recommendation::Severity::urgent}) {
    if (text == rawValue(severity)) return severity;
  }
  return std::nullopt;
}

// A fresh id per construction, like Recommendation.
SessionInsight::SessionInsight() : id(newUuid()) {}

SessionInsight::SessionInsight(QString title, QString value, QString detail)
    : id(newUuid()), title(std::move(title)), value(std::move(value)), detail(std::move(detail)) {}

bool SessionInsight::operator==(const SessionInsight &other) const {
  return fieldEquals(id, other.id) && fieldEquals(title, other.title) &&
         fieldEquals(value, other.value) && fieldEquals(detail, other.detail);
}

std::size_t SessionInsight::hash() const {
  return hashFields(id, title, value, detail);
}

// The id is taken as given, so a point rebuilt from storage with its stored id equals the one that
// was saved.
HistoryPoint::HistoryPoint(QUuid id, double date, double cpu, double memory)
    : id(id), date(date), cpu(cpu), memory(memory) {}

bool HistoryPoint::operator==(const HistoryPoint &other) const {
  return fieldEquals(id, other.id) && fieldEquals(date, other.date) &&
         fieldEquals(cpu, other.cpu) && fieldEquals(memory, other.memory);
}

std::size_t HistoryPoint::hash() const {
  return hashFields(id, date, cpu, memory);
}

// As with HistoryPoint, the caller supplies the id.
ActivityEvent::ActivityEvent(QUuid id, double date, QString title, QString detail)
    : id(id), date(date), title(std::move(title)), detail(std::move(detail)) {}

bool ActivityEvent::operator==(const ActivityEvent &other) const {
  return fieldEquals(id, other.id) && fieldEquals(date, other.date) &&
         fieldEquals(title, other.title) && fieldEquals(detail, other.detail);
}

std::size_t ActivityEvent::hash() const {
  return hashFields(id, date, title, detail);
}

ConfirmationRequest::ConfirmationRequest() : id(newUuid()) {}

ConfirmationRequest::ConfirmationRequest(QString title, QString message, QString confirmTitle,
                                         QString kind, std::optional<QString> hostName,
                                         std::optional<std::int64_t> pid)
    : id(newUuid()), title(std::move(title)), message(std::move(message)),
      confirmTitle(std::move(confirmTitle)), kind(std::move(kind)), hostName(std::move(hostName)),
      pid(pid) {}

// hostName, pid and remoteID are optionals: both absent counts as equal, and present against
// absent differs. remoteID takes part although no constructor sets it, so it stays nullopt until
// assigned.
bool ConfirmationRequest::operator==(const ConfirmationRequest &other) const {
  return fieldEquals(id, other.id) && fieldEquals(title, other.title) &&
         fieldEquals(message, other.message) && fieldEquals(confirmTitle, other.confirmTitle) &&
         fieldEquals(kind, other.kind) && fieldEquals(hostName, other.hostName) &&
         fieldEquals(pid, other.pid) && fieldEquals(remoteID, other.remoteID);
}

// The same fields as the equality, remoteID included.
std::size_t ConfirmationRequest::hash() const {
  return hashFields(id, title, message, confirmTitle, kind, hostName, pid, remoteID);
}
