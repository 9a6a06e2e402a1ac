#pragma once

// Sampling one remote Mac over SSH: the fixed read-only script it runs, the
// reading of its answer, the reachability class of a failed answer, the setup
// hint and the recommendation, and the app groups of the remote processes.
//
// Everything here is pure and runs on any thread. A scan runs on a worker, so
// it never reads the store: it is handed a RemoteScanSettings copied on the
// main thread when the scan starts.

#include "model/remote_records.h"
#include "sampling/command_runner.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

inline constexpr double kRemoteSSHDeadlineSeconds = 5.0;
// The script lists five processes, and the host card shows five: a peer that
// sends more gets its first five kept.
inline constexpr qsizetype kRemoteProcessesKept = 5;

// The shell script sent as the last ssh argument; it changes nothing remotely.
const QString &remoteSamplingScript();
// The ssh options, the target and the script, in the order ssh expects them.
QStringList remoteSSHArguments(const QString &target);

// What an answer says, line by line; absent values were missing or unreadable.
// Every text kept is one line: the version of at most kOutsideLineMaxBytes
// bytes, those that name a program (its path) of at most
// kOutsideLongLineMaxBytes.
struct RemoteSample {
  std::optional<double> cpuPercent;
  std::optional<double> memoryPercent;
  std::optional<QString> osVersion;
  std::optional<QString> topCPUProcess;
  std::optional<QString> topMemoryProcess;
  QList<RemoteProcess> processes;

  bool online() const { return cpuPercent || memoryPercent; }
};
RemoteSample parseRemoteSample(const QString &answer);

// The class of an answer that carried no figures, judged by ssh's own words.
RemoteHealth::Status remoteFailureStatus(const QString &answer);

// `tailscaleHasHealthIssues`: whether this Mac's Tailscale client reported any.
QString remoteSetupHint(RemoteHealth::Status status, const QString &host,
                        bool tailscaleHasHealthIssues);
QString remoteRecommendation(RemoteHealth::Status status, std::optional<double> cpuPercent,
                             std::optional<double> memoryPercent,
                             const QList<RemoteProcess> &topProcesses,
                             bool tailscaleHasHealthIssues);

// One app group of remote processes, members in input order.
struct RemoteProcessGroup {
  QString name;
  QList<RemoteProcess> processes;
};
// Groups by RemoteProcess::appGroupName in first-seen order.
QList<RemoteProcessGroup> groupRemoteProcessesByApp(const QList<RemoteProcess> &processes);
// `neverQuit` is the user's Never Quit list of app-group names.
RemoteAppImpact makeRemoteAppImpact(const QString &name, const QList<RemoteProcess> &processes,
                                    const QSet<QString> &neverQuit);
// Every group's impact, busiest first.
QList<RemoteAppImpact> makeRemoteAppImpacts(const QList<RemoteProcess> &processes,
                                            const QSet<QString> &neverQuit);

// The first IPv4 address (no ":"), else the first address; empty when none.
QString chooseRemoteAddress(const QList<QString> &addresses);

// What a scan takes from the store when it starts.
struct RemoteScanSettings {
  QString sshUsername;
  bool tailscaleHasHealthIssues = false;
  QSet<QString> neverQuit;
};

// Runs ssh with the arguments and deadline and gives its merged output.
using SSHRunner =
    std::function<CommandOutcome(const QStringList &arguments, double timeoutSeconds)>;

// One device's record; ssh is run only when the device has a usable path and
// a valid target. `sampledAt` stamps the record. An answer that was too long
// or not UTF-8 keeps the catch-all status, and its summary, hint and
// recommendation say which.
RemoteHealth sampleRemoteDevice(const TailDevice &device, const RemoteScanSettings &settings,
                                const SSHRunner &runSSH, double sampledAt);
