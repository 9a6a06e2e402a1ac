#include "remote/tailscale_readers.h"

#include "model/outside_text.h"
#include "monitor/system_monitor.h"
#include "sampling/sort_orders.h"
#include "sampling/stable_merge_sort.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace {

// Units of a health line looked at. Every unit takes at least a byte of
// UTF-8, so a kept line needs at most kOutsideLongLineMaxBytes of them; twice
// that leaves room for the prefix and blanks.
constexpr qsizetype kHealthIssueLineScanUnits = 2 * kOutsideLongLineMaxBytes;

// Every text a peer reports is kept as one short line: it reaches labels,
// confirmation titles, reports and the AI payload.
QString peerText(const QString &text) {
  return boundedRemoteText(text);
}

QString textMember(const QJsonObject &object, const QString &name, const QString &fallback) {
  const QJsonValue value = object.value(name);
  return value.isString() ? peerText(value.toString()) : fallback;
}

bool flagMember(const QJsonObject &object, const QString &name) {
  const QJsonValue value = object.value(name);
  return value.isBool() && value.toBool();
}

QList<QString> textArrayMember(const QJsonObject &object, const QString &name) {
  const QJsonValue value = object.value(name);
  if (!value.isArray()) return {};
  QList<QString> texts;
  for (const QJsonValue &element : value.toArray()) {
    if (!element.isString()) return {};
    if (texts.size() < kTailDeviceAddressesKept) texts.append(peerText(element.toString()));
  }
  return texts;
}

QString trimmedDots(const QString &text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text.at(begin) == u'.')
    ++begin;
  while (end > begin && text.at(end - 1) == u'.')
    --end;
  return text.mid(begin, end - begin);
}

// The file check goes through the services, so tests can stand a recorded
// client in for the real one. The client counts as installed at any place
// this platform's packages put it.
bool clientInstalled(const MonitorServices &services) {
  const std::function<bool(const QString &)> check =
      services.isExecutableFile ? services.isExecutableFile : isExecutableFileAt;
  return check(ExecutableLocations::host().resolve(tailscaleClientPath(), check));
}

} // namespace

QString tailscaleClientPath() {
  return QStringLiteral("/usr/local/bin/tailscale");
}

QString tailscaleClientMissingSentence() {
  // Every place that was searched, in the order it was searched.
  const QStringList places = ExecutableLocations::host().candidates(tailscaleClientPath());
  QString list = places.last();
  if (places.size() > 1)
    list = places.mid(0, places.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") +
           places.last();
  return QStringLiteral("Tailscale CLI was not found at ") + list + u'.';
}

TailDevice makeTailDevice(const QString &id, const QJsonObject &peer) {
  const QString dnsName = textMember(peer, QStringLiteral("DNSName"), QString());
  const QString hostName = textMember(peer, QStringLiteral("HostName"), dnsName);
  QString name = trimmedDots(dnsName);
  if (name.isEmpty()) name = hostName;
  const QString relay = textMember(peer, QStringLiteral("Relay"),
                                   textMember(peer, QStringLiteral("PeerRelay"), QString()));
  return TailDevice(peerText(id), name, hostName, flagMember(peer, QStringLiteral("Online")),
                    textArrayMember(peer, QStringLiteral("TailscaleIPs")),
                    textMember(peer, QStringLiteral("OS"), QStringLiteral("unknown")),
                    flagMember(peer, QStringLiteral("Active")),
                    flagMember(peer, QStringLiteral("InMagicSock")),
                    textMember(peer, QStringLiteral("CurAddr"), QString()), relay);
}

QList<TailDevice> tailDevicesFromStatusJson(const QString &output) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(output.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return {};
  const QJsonValue peers = document.object().value(QStringLiteral("Peer"));
  if (!peers.isObject()) return {};

  // One malformed peer spoils the whole document: a partial list would look
  // like peers that went away.
  const QJsonObject peerObject = peers.toObject();
  QList<TailDevice> devices;
  devices.reserve(peerObject.size());
  for (auto it = peerObject.constBegin(); it != peerObject.constEnd(); ++it) {
    if (!it.value().isObject()) return {};
    devices.append(makeTailDevice(it.key(), it.value().toObject()));
  }
  stableMergeSort(devices, TailDeviceOrder{});
  // Sorted first, so the online peers are the ones kept.
  if (devices.size() > kTailDevicesKept) devices.resize(kTailDevicesKept);
  return devices;
}

QStringList healthIssuesFromStatusText(const QString &output) {
  static const QString marker = QStringLiteral("# Health check:");
  static const QString linePrefix = QStringLiteral("#     - ");
  const qsizetype at = output.indexOf(marker);
  if (at < 0) return {};

  QStringList issues;
  const QString block = output.mid(at + marker.size());
  for (QStringView part : QStringView(block).split(u'\n', Qt::SkipEmptyParts)) {
    // A line is cut before the prefix is removed, so a 100 kB line costs no
    // more than a short one.
    QString line = part.left(kHealthIssueLineScanUnits).toString().remove(linePrefix).trimmed();
    if (line.isEmpty()) continue;
    issues.append(boundedOutsideText(line, kOutsideLongLineMaxBytes, OutsideTextCut::atEnd));
    if (issues.size() == kHealthIssuesKept) break;
  }
  return issues;
}

QString tailscaleAppMissingSentence() {
  return QStringLiteral("Tailscale app is not available on this system.");
}

QList<TailDevice> SystemMonitor::readTailscaleDevices() {
  if (!clientInstalled(services())) return {};
  return tailDevicesFromStatusJson(runCommand(tailscaleClientPath(),
                                              {QStringLiteral("status"), QStringLiteral("--json")},
                                              kTailscaleDevicesDeadlineSeconds));
}

void SystemMonitor::openTailscaleApp() {
#ifdef Q_OS_MACOS
  services().opener->open(QUrl::fromLocalFile(QStringLiteral("/Applications/Tailscale.app")));
#else
  // The client has no application bundle to open here; say so rather than
  // leave the button silently doing nothing.
  report(tailscaleAppMissingSentence());
#endif
}

QStringList SystemMonitor::readTailscaleHealthIssues() {
  if (!clientInstalled(services())) return {tailscaleClientMissingSentence()};
  return healthIssuesFromStatusText(runCommand(tailscaleClientPath(), {QStringLiteral("status")},
                                               kTailscaleHealthDeadlineSeconds));
}
