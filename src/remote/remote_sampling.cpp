/*
 * Samples one remote Mac by running a fixed shell script over ssh and turning its printed
 * key=value lines into figures, process lists and advice. sampleRemoteDevice is the entry point.
 * It refuses early when the device has no address, no Tailscale path or no valid ssh target, and
 * otherwise calls the given SSHRunner once. The answer then flows through parseRemoteSample,
 * remoteFailureStatus when no figures came back, makeRemoteAppImpacts, remoteRecommendation and
 * remoteSetupHint into one RemoteHealth. Every text taken from the remote answer is flattened and
 * bounded through boundedOutsideText before it is kept.
 */
#include "remote/remote_sampling.h"

#include "model/outside_text.h"
#include "model/values.h"
#include "sampling/command_safety_policy.h"
#include "sampling/process_classification.h"
#include "sampling/sort_orders.h"
#include "sampling/stable_merge_sort.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace {

// Memory or CPU at or above this percent makes remoteRecommendation speak of high load before it
// looks at any single process.
constexpr double kHighLoadPercent = 85;
// A first process with at least this many MB resident is called out as a large user.
constexpr double kLargeProcessMB = 1000;
constexpr double kBusyProcessCPU = 50;

// One line of the answer as it is kept: flattened and bounded, as every text
// from another machine is. A line that names a program holds its path, which
// on a Mac may run to 1024 bytes.
QString remoteLine(QStringView text, qsizetype maxBytes,
                   OutsideTextCut cut = OutsideTextCut::inMiddle) {
  return boundedOutsideText(text, maxBytes, cut);
}

const QString kHealthySentence =
    QStringLiteral("Remote Mac looks healthy. No remote optimization action is needed.");

// Whole-value decimal text only; a value that overflows or is not finite
// ("inf", "nan", "1e400") is unreadable, so no NaN reaches the stored history.
std::optional<double> readNumber(QStringView text) {
  // parseDouble's failures and non-finite results both become nullopt, so callers check only one
  // case.
  const std::optional<double> value = parseDouble(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

std::optional<RemoteProcess> readProcessLine(QStringView rest) {
  // At most four parts; the command keeps any further "|".
  QList<QStringView> parts;
  // Three bars are consumed at most. "12|3.5|40|/bin/a|b" gives "12", "3.5", "40" and "/bin/a|b".
  while (parts.size() < 3) {
    const qsizetype bar = rest.indexOf(u'|');
    if (bar < 0) break;
    parts.append(rest.left(bar));
    rest = rest.mid(bar + 1);
  }
  parts.append(rest);
  // Fewer than three bars leave fewer than four parts, and the line is dropped.
  if (parts.size() != 4) return std::nullopt;
  // A pid wider than any real one cannot be read anyway; the bound keeps a
  // 100 kB digit run from being copied.
  if (parts[0].size() > 20) return std::nullopt;
  const std::optional<std::int64_t> pid = parseInt64(parts[0].toString());
  const std::optional<double> cpu = readNumber(parts[1]);
  const std::optional<double> rss = readNumber(parts[2]);
  // One unreadable number drops the whole line rather than keeping a process with a made-up
  // figure.
  if (!pid || !cpu || !rss) return std::nullopt;
  // Cut in the middle, so the program's name at the end survives.
  return RemoteProcess(*pid, *cpu, *rss,
                       remoteLine(parts[3], kOutsideLongLineMaxBytes, OutsideTextCut::inMiddle));
}

// The match is case-sensitive, so remoteFailureStatus lowercases the answer and lists its phrases
// in lowercase.
bool containsAny(const QString &text, std::initializer_list<const char16_t *> phrases) {
  return std::any_of(phrases.begin(), phrases.end(),
                     [&text](const char16_t *phrase) { return text.contains(phrase); });
}

QString unreadAnswerHint(const QString &host, bool tooLong) {
  return QStringLiteral("The SSH answer from ") + host +
         (tooLong ? QStringLiteral(" was too long, so it was not used.")
                  : QStringLiteral(" was not valid UTF-8 text, so it was not read.")) +
         QStringLiteral(" Check what the remote Mac prints over SSH, then retry.");
}

RemoteHealth earlyRecord(const TailDevice &device, const QString &address,
                         RemoteHealth::Status status, const QString &summary,
                         const QString &recommendation, const QString &hint, double sampledAt) {
  // An early record is offline with every figure absent and no processes or impacts. Only the
  // texts and the time tell what went wrong.
  return RemoteHealth(device.id, device.hostName, address, false, status, std::nullopt,
                      std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}, {},
                      recommendation, summary, hint, sampledAt);
}

} // namespace

QString RemoteProcess::displayName() const {
  return displayNameView(command).toString();
}

QString RemoteProcess::appGroupName() const {
  return ::appGroupName(displayName());
}

bool RemoteProcess::isProtected() const {
  // Built once on first call. A process counts as protected by its display name or by a command
  // under /System/ or /usr/libexec/.
  static const QSet<QString> names{QStringLiteral("kernel_task"),   QStringLiteral("launchd"),
                                   QStringLiteral("WindowServer"),  QStringLiteral("loginwindow"),
                                   QStringLiteral("Finder"),        QStringLiteral("Dock"),
                                   QStringLiteral("SystemUIServer")};
  return names.contains(displayName()) || command.startsWith(u"/System/") ||
         command.startsWith(u"/usr/libexec/");
}

const QString &remoteSamplingScript() {
  // The script only reads, through ps, sysctl, memory_pressure and sw_vers, and prints. "cpu" is
  // the sum of every process's pcpu, so it can pass 100 on a machine with several cores;
  // parseRemoteSample divides it by "cores". "mem" is 100 minus memory_pressure's free percentage.
  // The last line prints the five busiest processes by CPU, with RSS turned from KB into whole MB,
  // as "proc=pid|cpu|MB|command".
  static const QString script =
      QStringList{
          QStringLiteral(R"(cpu=$(ps -axo pcpu= | awk '{s+=$1} END {printf "%.0f", s}'))"),
          QStringLiteral(R"(cores=$(sysctl -n hw.ncpu 2>/dev/null || echo 1))"),
          QStringLiteral(
              R"(mem=$(memory_pressure -Q 2>/dev/null | awk -F': ' '/free percentage/ {gsub("%","",$2); printf "%.0f", 100-$2}'))"),
          QStringLiteral(R"(os=$(sw_vers -productVersion 2>/dev/null || echo unknown))"),
          QStringLiteral(
              R"(topcpu=$(ps -axo pcpu=,comm= | sort -nr | head -1 | awk '{$1=sprintf("%.1f%%",$1); print}'))"),
          QStringLiteral(
              R"(topmem=$(ps -axo rss=,comm= | sort -nr | head -1 | awk '{$1=sprintf("%.0fMB",$1/1024); print}'))"),
          QStringLiteral(
              R"(printf "cpu=%s\nmem=%s\ncores=%s\nos=%s\ntopcpu=%s\ntopmem=%s\n" "$cpu" "$mem" "$cores" "$os" "$topcpu" "$topmem")"),
          QStringLiteral(
              R"(ps -axo pid=,pcpu=,rss=,comm= | sort -k2 -nr | head -5 | awk '{pid=$1; cpu=$2; rss=sprintf("%.0f",$3/1024); $1=""; $2=""; $3=""; sub(/^ +/,""); printf "proc=%s|%s|%s|%s\n", pid, cpu, rss, $0}')"),
      }
          .join(u'\n');
  return script;
}

// ssh stops taking options at the target, so the options come first and the script last.
// StrictHostKeyChecking=accept-new records a host's first key but still refuses a changed one.
// ConnectTimeout bounds only the connection; the runner's deadline bounds the whole run.
QStringList remoteSSHArguments(const QString &target) {
  // BatchMode: no password or passphrase prompt can hold the child.
  return {QStringLiteral("-o"),
          QStringLiteral("BatchMode=yes"),
          QStringLiteral("-o"),
          QStringLiteral("ConnectTimeout=3"),
          QStringLiteral("-o"),
          QStringLiteral("StrictHostKeyChecking=accept-new"),
          target,
          remoteSamplingScript()};
}

RemoteSample parseRemoteSample(const QString &answer) {
  static const QStringList keys{QStringLiteral("cpu"),    QStringLiteral("mem"),
                                QStringLiteral("cores"),  QStringLiteral("os"),
                                QStringLiteral("topcpu"), QStringLiteral("topmem")};
  // Views into the answer: only what is kept is copied, so a flood of lines
  // costs no more than reading it once.
  QHash<QString, QStringView> values;
  RemoteSample sample;
  // Empty lines are skipped by the split itself; the loop sees only lines with text.
  for (QStringView line : QStringView(answer).split(u'\n', Qt::SkipEmptyParts)) {
    const qsizetype equals = line.indexOf(u'=');
    // Lines with no "=" (indexOf gives -1), an empty key or an empty value are skipped.
    if (equals <= 0 || equals == line.size() - 1) continue;
    const QStringView key = line.left(equals);
    if (key == u"proc") {
      // Once five processes are kept, further proc lines are skipped before any parsing.
      if (sample.processes.size() == kRemoteProcessesKept) continue;
      // mid(5) skips the "proc=" prefix, since the key is exactly "proc".
      if (std::optional<RemoteProcess> process = readProcessLine(line.mid(5)))
        sample.processes.append(std::move(*process));
      continue;
    }
    for (const QString &known : keys) {
      // A key that repeats replaces its earlier value, so the last line with that key wins.
      if (key == known) values.insert(known, line.mid(equals + 1));
    }
  }
  // Looks up a kept text value by key and bounds it to maxBytes only when it is returned.
  const auto text = [&values](const char16_t *key, qsizetype maxBytes) -> std::optional<QString> {
    const auto found = values.constFind(QString::fromUtf16(key));
    if (found == values.cend()) return std::nullopt;
    return remoteLine(*found, maxBytes);
  };
  const auto number = [&values](const char16_t *key) -> std::optional<double> {
    const auto found = values.constFind(QString::fromUtf16(key));
    return found == values.cend() ? std::nullopt : readNumber(*found);
  };

  // "cpu=340" with "cores=8" gives 42.5. A missing, zero or negative core count counts as 1.
  // "cpu=900" with "cores=4" gives 225, which is capped at 100.
  if (const std::optional<double> cpu = number(u"cpu")) {
    const double cores = std::max(1.0, number(u"cores").value_or(1.0));
    sample.cpuPercent = std::min(*cpu / cores, 100.0);
  }
  // Memory is taken as read and is not clamped here.
  sample.memoryPercent = number(u"mem");
  sample.osVersion = text(u"os", kOutsideLineMaxBytes);
  sample.topCPUProcess = text(u"topcpu", kOutsideLongLineMaxBytes);
  sample.topMemoryProcess = text(u"topmem", kOutsideLongLineMaxBytes);
  return sample;
}

RemoteHealth::Status remoteFailureStatus(const QString &answer) {
  const QString text = answer.toLower();
  // The order of the checks decides mixed answers: text naming known_hosts together with
  // "permission denied" classes as a host-key issue, not as missing authorization.
  if (containsAny(text, {u"host key verification failed", u"offending", u"known_hosts"}))
    return RemoteHealth::Status::hostKeyIssue;
  if (containsAny(text, {u"permission denied", u"publickey", u"authentication"}))
    return RemoteHealth::Status::authNeeded;
  if (containsAny(text, {u"connection refused", u"operation timed out", u"no route to host",
                         u"connection timed out"}))
    return RemoteHealth::Status::connectionBlocked;
  // Any answer that matches no phrase, including an empty one, is unknown.
  return RemoteHealth::Status::unknown;
}

QString remoteSetupHint(RemoteHealth::Status status, const QString &host,
                        bool tailscaleHasHealthIssues) {
  using Status = RemoteHealth::Status;
  switch (status) {
  case Status::reachable:
    return QStringLiteral("SSH is configured and remote metrics are available.");
  case Status::noTailnetPath:
    return QStringLiteral("Restart Tailscale on both Macs, confirm the remote is awake, then "
                          "retry tailscale ping.");
  case Status::noAddress:
    return QStringLiteral("Open Tailscale on the remote Mac and confirm it is connected.");
  case Status::connectionBlocked:
    if (tailscaleHasHealthIssues)
      return QStringLiteral("This Mac has Tailscale health issues. Restart Tailscale here, "
                            "confirm the remote is awake, then retry ") +
             host + u'.';
    return QStringLiteral("On the remote Mac, enable System Settings > General > Sharing > "
                          "Remote Login, then retry ") +
           host + u'.';
  case Status::hostKeyIssue:
    return QStringLiteral("This Mac can reach SSH, but does not trust the host key. Remove the "
                          "old key and add the current key for ") +
           host + u'.';
  case Status::authNeeded:
    return QStringLiteral("Remote Login is reachable, but this Mac's SSH key is not authorized "
                          "for ") +
           host + QStringLiteral(". Add your public key or enable key access.");
  case Status::unknown:
    // The unknown case leaves the switch for the general advice below.
    break;
  }
  return QStringLiteral("Confirm the remote Mac is awake, Tailscale is connected, Remote Login "
                        "is enabled, and your SSH key is allowed.");
}

QString remoteRecommendation(RemoteHealth::Status status, std::optional<double> cpuPercent,
                             std::optional<double> memoryPercent,
                             const QList<RemoteProcess> &topProcesses,
                             bool tailscaleHasHealthIssues) {
  // An unreachable host gets its setup hint, worded for "this host" rather than an address.
  if (status != RemoteHealth::Status::reachable)
    return remoteSetupHint(status, QStringLiteral("this host"), tailscaleHasHealthIssues);
  const QString name = topProcesses.isEmpty() ? QStringLiteral("the top process")
                                              : topProcesses.first().displayName();
  // Memory is checked first: at 90% memory and 95% CPU only the memory advice is given.
  if (memoryPercent && *memoryPercent >= kHighLoadPercent)
    return QStringLiteral("Memory pressure is high. Review ") + name +
           QStringLiteral(" and consider Remote Purge.");
  if (cpuPercent && *cpuPercent >= kHighLoadPercent)
    return QStringLiteral("CPU is saturated. Review ") + name +
           QStringLiteral(" before quitting anything remotely.");
  // With no process listed and load below the thresholds, the host is called healthy.
  if (topProcesses.isEmpty()) return kHealthySentence;
  const RemoteProcess &first = topProcesses.first();
  // Only the first listed process is judged. 2048 MB is shown as "2.0 GB"; one using 900 MB and
  // 60% CPU gets the CPU advice instead.
  if (first.rssMB >= kLargeProcessMB)
    return name + QStringLiteral(" is using ") + formatFixed(first.rssMB / 1024, 1) +
           QStringLiteral(" GB. Consider copying its process report.");
  if (first.cpu >= kBusyProcessCPU)
    return name + QStringLiteral(
                      " is the main CPU user. Watch it or quit it explicitly if it is unwanted.");
  return kHealthySentence;
}

QList<RemoteProcessGroup> groupRemoteProcessesByApp(const QList<RemoteProcess> &processes) {
  QList<RemoteProcessGroup> groups;
  // Maps a group name to its index in groups, so the output keeps first-seen order and stays a
  // list.
  QHash<QString, qsizetype> indexOfName;
  for (const RemoteProcess &process : processes) {
    const QString name = process.appGroupName();
    const auto found = indexOfName.constFind(name);
    if (found != indexOfName.cend()) {
      groups[*found].processes.append(process);
      continue;
    }
    indexOfName.insert(name, groups.size());
    groups.append({name, {process}});
  }
  return groups;
}

RemoteAppImpact makeRemoteAppImpact(const QString &name, const QList<RemoteProcess> &processes,
                                    const QSet<QString> &neverQuit) {
  // When the whole group is on the Never Quit list, every member counts as protected.
  const bool neverQuitGroup = NeverQuitNames(neverQuit).contains(name);
  QList<RemoteProcess> pool;
  std::int64_t protectedCount = 0;
  double totalCPU = 0, totalMemoryMB = 0;
  for (const RemoteProcess &process : processes) {
    // Totals cover every member, protected or not.
    totalCPU += process.cpu;
    totalMemoryMB += process.rssMB;
    if (neverQuitGroup || process.isProtected())
      ++protectedCount;
    else
      pool.append(process);
  }
  // A group of protected members still names its busiest one.
  if (pool.isEmpty()) pool = processes;
  // The stable sort keeps input order among equals, so the same input always yields the same
  // topPID.
  stableMergeSort(pool, RemoteProcessOrder{});
  std::optional<std::int64_t> topPID;
  if (!pool.isEmpty()) topPID = pool.first().pid;
  return RemoteAppImpact(name, processes.size(), totalCPU, totalMemoryMB, topPID, protectedCount);
}

QList<RemoteAppImpact> makeRemoteAppImpacts(const QList<RemoteProcess> &processes,
                                            const QSet<QString> &neverQuit) {
  QList<RemoteAppImpact> impacts;
  for (const RemoteProcessGroup &group : groupRemoteProcessesByApp(processes))
    impacts.append(makeRemoteAppImpact(group.name, group.processes, neverQuit));
  // Groups with equal load keep their first-seen order.
  stableMergeSort(impacts, AppImpactLoadOrder{});
  return impacts;
}

QString chooseRemoteAddress(const QList<QString> &addresses) {
  for (const QString &address : addresses) {
    if (!address.contains(u':')) return address;
  }
  return addresses.isEmpty() ? QString() : addresses.first();
}

RemoteHealth sampleRemoteDevice(const TailDevice &device, const RemoteScanSettings &settings,
                                const SSHRunner &runSSH, double sampledAt) {
  using Status = RemoteHealth::Status;
  // None of the three early exits runs ssh.
  if (device.addresses.isEmpty())
    return earlyRecord(
        device, QStringLiteral("no address"), Status::noAddress,
        QStringLiteral("No Tailnet address available."),
        QStringLiteral("Connect this Mac to Tailscale before scanning."),
        QStringLiteral("Open Tailscale on that Mac and confirm it has a Tailnet IP."), sampledAt);
  const QString address = chooseRemoteAddress(device.addresses);
  // A device with none of a MagicSock entry, a current address or a relay has no Tailscale path to
  // try.
  if (!device.inMagicSock && device.currentAddress.isEmpty() && device.relay.isEmpty())
    return earlyRecord(
        device, address, Status::noTailnetPath, QStringLiteral("No active Tailscale path"),
        QStringLiteral("Fix Tailscale reachability before SSH or optimization actions."),
        QStringLiteral("Tailscale lists this Mac, but there is no active path or relay. Restart "
                       "Tailscale on both Macs and confirm the remote is awake."),
        sampledAt);
  // sshTarget returning nullopt means the username and address could not form a target, so no
  // command is built.
  const std::optional<QString> target =
      CommandSafetyPolicy::sshTarget(settings.sshUsername, address);
  if (!target)
    return earlyRecord(device, address, Status::noAddress, QStringLiteral("Invalid SSH target"),
                       QStringLiteral("Tarnwick blocked an invalid SSH target."),
                       QStringLiteral("Verify the device address reported by Tailscale."),
                       sampledAt);

  const CommandOutcome answer = runSSH(remoteSSHArguments(*target), kRemoteSSHDeadlineSeconds);
  RemoteSample sample = parseRemoteSample(answer.text);
  const bool online = sample.online();
  // Online means a CPU or memory figure was read. Only an answer without either is classed by
  // ssh's error text.
  const Status status = online ? Status::reachable : remoteFailureStatus(answer.text);
  QString summary = online ? QStringLiteral("Remote sample received.") : rawValue(status);
  QList<RemoteAppImpact> impacts = makeRemoteAppImpacts(sample.processes, settings.neverQuit);
  QString recommendation =
      remoteRecommendation(status, sample.cpuPercent, sample.memoryPercent, sample.processes,
                           settings.tailscaleHasHealthIssues);
  QString hint = remoteSetupHint(status, address, settings.tailscaleHasHealthIssues);
  // Nothing was read, so nothing tells what to set up; say why instead.
  if (answer.overflowed || answer.notUtf8) {
    summary = answer.overflowed ? QStringLiteral("Remote answer too long")
                                : QStringLiteral("Remote answer unreadable");
    hint = unreadAnswerHint(address, answer.overflowed);
    recommendation = unreadAnswerHint(QStringLiteral("this host"), answer.overflowed);
  }
  return RemoteHealth(device.id, device.hostName, address, online, status, sample.cpuPercent,
                      sample.memoryPercent, sample.osVersion, sample.topCPUProcess,
                      sample.topMemoryProcess, std::move(sample.processes), std::move(impacts),
                      std::move(recommendation), std::move(summary), std::move(hint), sampledAt);
}
