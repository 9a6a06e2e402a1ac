#include "sampling/process_classification.h"

#include "model/values.h"
#include "sampling/sort_orders.h"
#include "sampling/stable_merge_sort.h"

#include <QCoreApplication>
#include <QHash>
#include <QLatin1StringView>
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace {

struct GroupRule {
  std::string_view needle;
  bool wholeName; // equality instead of a substring test
  QLatin1StringView group;
};

// First match wins, so the order matters: a name with both "docker" and
// "node" is Docker. The bare "arc" test deliberately catches any name with
// those three letters in a row.
constexpr std::array<GroupRule, 16> kGroupRules{{
    {"google chrome", false, QLatin1StringView("Google Chrome")},
    {"chrome helper", false, QLatin1StringView("Google Chrome")},
    {"chrome", true, QLatin1StringView("Google Chrome")},
    {"safari", false, QLatin1StringView("Safari")},
    {"webkit", false, QLatin1StringView("Safari")},
    {"firefox", false, QLatin1StringView("Firefox")},
    {"arc", false, QLatin1StringView("Arc")},
    {"docker", false, QLatin1StringView("Docker")},
    {"electron", false, QLatin1StringView("Electron Apps")},
    {"node", false, QLatin1StringView("Node.js")},
    {"python", false, QLatin1StringView("Python")},
    {"swift", false, QLatin1StringView("Developer Tools")},
    {"xcode", false, QLatin1StringView("Developer Tools")},
    {"clang", false, QLatin1StringView("Developer Tools")},
    {"virtualization", false, QLatin1StringView("Virtualization")},
    {"virtualmachine", false, QLatin1StringView("Virtualization")},
}};

template <typename Text> std::optional<QLatin1StringView> firstRuleHit(const Text &lowered) {
  for (const GroupRule &rule : kGroupRules) {
    const bool hit = rule.wholeName ? lowered.matches(rule.needle) : lowered.contains(rule.needle);
    if (hit) return rule.group;
  }
  return std::nullopt;
}

// ASCII lowers to ASCII, so nearly every name is lowered into a byte buffer
// and searched without allocating. Anything else takes full Unicode lowering
// (which may turn a non-ASCII letter such as the Kelvin sign into ASCII).
struct AsciiLowered {
  std::string_view text;
  bool matches(std::string_view needle) const { return text == needle; }
  bool contains(std::string_view needle) const { return text.find(needle) != text.npos; }
};
struct UnicodeLowered {
  QString text;
  bool matches(std::string_view needle) const {
    return text == QLatin1StringView(needle.data(), qsizetype(needle.size()));
  }
  bool contains(std::string_view needle) const {
    return text.contains(QLatin1StringView(needle.data(), qsizetype(needle.size())));
  }
};

std::optional<QLatin1StringView> matchedGroup(QStringView displayName) {
  std::array<char, 256> buffer;
  if (displayName.size() <= qsizetype(buffer.size())) {
    bool ascii = true;
    for (qsizetype i = 0; i < displayName.size() && ascii; ++i) {
      const char16_t c = displayName[i].unicode();
      ascii = c < 0x80;
      buffer[std::size_t(i)] = char(c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c);
    }
    if (ascii)
      return firstRuleHit(AsciiLowered{std::string_view(buffer.data(), displayName.size())});
  }
  return firstRuleHit(UnicodeLowered{displayName.toString().toLower()});
}

// A process the kernel does not flag as its own thread but whose only name
// is in the kernel-thread form is shown as "process <pid> \"<name>\"" by the
// reader; that whole text is its name.
bool isQuotedByNumber(QStringView command) {
  const QLatin1StringView prefix("process ");
  if (!command.startsWith(prefix) || !command.endsWith(u'"')) return false;
  qsizetype at = prefix.size();
  const qsizetype digits = at;
  while (at < command.size() && command[at].isDigit())
    ++at;
  return at > digits && command.mid(at).startsWith(u" \"") && command.size() >= at + 3;
}

// Protection that depends on the command alone, not on who is asking.
bool protectedByNameOrPath(const QString &command, const ProtectedProcessSet &protection) {
  const QStringView name = displayNameView(command);
  for (const QString &protectedName : protection.names) {
    if (name == protectedName) return true;
  }
  for (const QString &prefix : protection.commandPrefixes) {
    if (command.startsWith(prefix)) return true;
  }
  return false;
}

// Protection by what the process is, whatever its name: this program; PID 1,
// the init of the pid namespace this program sees (a container's tini or
// dumb-init, a shell started as init), whose end takes every other process
// of the namespace with it; and a kernel thread, which no signal ends.
bool protectedByIdentity(const ProcessSample &process, const ProcessIdentity &identity) {
  return process.pid == identity.ownPid || process.pid == 1 || process.kernelThread;
}

struct Member {
  const ProcessSample *process;
  bool builtInProtected;
};

// `memberGroupListed(member)` tells whether a member's own app group is on the
// Never Quit list; the grouping pass already knows it, a lone call does not.
template <typename MemberGroupListed>
AppImpact impactOf(QString name, std::span<const Member> members, bool nameListed,
                   std::vector<const ProcessSample *> &candidates,
                   MemberGroupListed memberGroupListed) {
  // Sorting pointers keeps the candidates cheap to move; the order still
  // compares the processes themselves. The caller lends the vector so one
  // allocation serves a whole pass.
  candidates.clear();
  std::int64_t builtInProtected = 0;
  double totalCPU = 0;
  double totalMemoryMB = 0;
  for (const Member &member : members) {
    totalCPU += member.process->cpu;
    totalMemoryMB += member.process->rssMB;
    if (member.builtInProtected)
      ++builtInProtected;
    else if (!memberGroupListed(member))
      candidates.push_back(member.process);
  }
  if (candidates.empty()) {
    for (const Member &member : members)
      candidates.push_back(member.process);
  }
  std::optional<std::int64_t> topPID;
  if (!candidates.empty()) {
    stableMergeSort(candidates, [](const ProcessSample *a, const ProcessSample *b) {
      return ProcessLoadOrder{}(*a, *b);
    });
    topPID = candidates.front()->pid;
  }
  const auto processCount = std::int64_t(members.size());
  return AppImpact(std::move(name), processCount, totalCPU, totalMemoryMB, topPID,
                   nameListed ? processCount : builtInProtected);
}

} // namespace

ProcessIdentity ProcessIdentity::current() {
  return current(ProtectedProcessSet::host());
}

ProcessIdentity ProcessIdentity::current(const ProtectedProcessSet &protection) {
  return ProcessIdentity{static_cast<std::int64_t>(QCoreApplication::applicationPid()), protection};
}

QString appGroupName(const QString &displayName) {
  if (const auto group = matchedGroup(QStringView(displayName))) return QString(*group);
  return displayName;
}

bool isKernelThreadForm(QStringView name) {
  return name.size() > 2 && name.startsWith(u'[') && name.endsWith(u']');
}

QStringView displayNameView(const QString &command) {
  // The form the process list gives a kernel thread, "[name]", is shown whole.
  // Only the shown name follows it; protection follows the kernel's flag,
  // since any process may name itself so.
  if (isKernelThreadForm(command) || isQuotedByNumber(command)) return command;
  QStringView path(command);
  while (path.endsWith(u'/'))
    path.chop(1);
  const qsizetype slash = path.lastIndexOf(u'/');
  const QStringView last = slash < 0 ? path : path.mid(slash + 1);
  // An executable named "[name]" keeps its folder in view, so it never
  // passes for a kernel thread.
  return last.isEmpty() || isKernelThreadForm(last) ? QStringView(command) : last;
}

bool hasBuiltInProtection(const ProcessSample &process, const ProcessIdentity &identity) {
  return protectedByIdentity(process, identity) ||
         protectedByNameOrPath(process.command, identity.protection);
}

QString ProcessSample::displayName() const {
  const QStringView name = displayNameView(command);
  return name.size() == command.size() ? command : name.toString();
}

QString ProcessSample::appGroupName() const {
  return ::appGroupName(displayName());
}

bool ProcessSample::isProtected() const {
  return hasBuiltInProtection(*this, ProcessIdentity::current());
}

NeverQuitNames::NeverQuitNames(const QSet<QString> &names) {
  for (const QString &name : names)
    canonical_.insert(canonicalText(name));
}

NeverQuitNames::NeverQuitNames(const QStringList &names) {
  for (const QString &name : names)
    canonical_.insert(canonicalText(name));
}

bool NeverQuitNames::contains(const QString &groupName) const {
  return !canonical_.isEmpty() && canonical_.contains(canonicalText(groupName));
}

AppImpact makeAppImpact(const QString &name, const QList<ProcessSample> &processes,
                        const NeverQuitNames &neverQuit, const ProcessIdentity &identity) {
  std::vector<Member> members;
  members.reserve(std::size_t(processes.size()));
  for (const ProcessSample &process : processes)
    members.push_back(Member{&process, hasBuiltInProtection(process, identity)});
  std::vector<const ProcessSample *> candidates;
  return impactOf(name, members, neverQuit.contains(name), candidates, [&](const Member &member) {
    return !neverQuit.isEmpty() && neverQuit.contains(member.process->appGroupName());
  });
}

QList<AppImpact> makeAppImpacts(const QList<ProcessSample> &processes,
                                const NeverQuitNames &neverQuit, const ProcessIdentity &identity) {
  // A desktop runs many copies of the same executable (browser and editor
  // helpers), so the name-derived facts are worked out once per command.
  struct CommandFacts {
    std::size_t group;
    bool protectedByNameOrPath;
  };
  QHash<QString, CommandFacts> factsByCommand;
  QHash<QString, std::size_t> groupByCanonicalName;
  factsByCommand.reserve(processes.size());
  groupByCanonicalName.reserve(processes.size());
  QStringList groupNames;
  std::vector<std::size_t> groupOf;
  std::vector<Member> unplaced;
  groupOf.reserve(std::size_t(processes.size()));
  unplaced.reserve(std::size_t(processes.size()));
  for (const ProcessSample &process : processes) {
    auto facts = factsByCommand.constFind(process.command);
    if (facts == factsByCommand.constEnd()) {
      QString name = appGroupName(process.displayName());
      const QString canonicalName = canonicalText(name);
      auto group = groupByCanonicalName.constFind(canonicalName);
      if (group == groupByCanonicalName.constEnd()) {
        group = groupByCanonicalName.insert(canonicalName, std::size_t(groupNames.size()));
        groupNames.append(std::move(name));
      }
      facts = factsByCommand.insert(
          process.command,
          CommandFacts{*group, protectedByNameOrPath(process.command, identity.protection)});
    }
    groupOf.push_back(facts->group);
    unplaced.push_back(
        Member{&process, facts->protectedByNameOrPath || protectedByIdentity(process, identity)});
  }

  // Lay the members out group after group in one array (a counting sort,
  // which keeps input order within each group).
  std::vector<std::size_t> start(std::size_t(groupNames.size()) + 1, 0);
  for (const std::size_t group : groupOf)
    ++start[group + 1];
  for (std::size_t g = 1; g < start.size(); ++g)
    start[g] += start[g - 1];
  std::vector<Member> members(unplaced.size());
  std::vector<std::size_t> next(start.begin(), start.end() - 1);
  for (std::size_t i = 0; i < unplaced.size(); ++i)
    members[next[groupOf[i]]++] = unplaced[i];

  QList<AppImpact> impacts;
  impacts.reserve(groupNames.size());
  std::vector<const ProcessSample *> candidates;
  candidates.reserve(members.size());
  for (qsizetype g = 0; g < groupNames.size(); ++g) {
    const std::span<const Member> group(members.data() + start[std::size_t(g)],
                                        start[std::size_t(g) + 1] - start[std::size_t(g)]);
    // Every member was grouped under this very name (up to canonical
    // equivalence, which the list ignores too), so one lookup serves all.
    const bool listed = neverQuit.contains(groupNames[g]);
    impacts.append(impactOf(std::move(groupNames[g]), group, listed, candidates,
                            [listed](const Member &) { return listed; }));
  }
  return impacts;
}

QList<ProcessSample> relatedHelperProcesses(const QList<ProcessSample> &latest,
                                            const ProcessSample &process) {
  const QString group = process.appGroupName();
  QList<ProcessSample> members;
  for (const ProcessSample &candidate : latest) {
    if (textEquals(candidate.appGroupName(), group)) members.append(candidate);
  }
  stableMergeSort(members, HelperProcessOrder{});
  if (members.size() > 8) members.resize(8);
  return members;
}
