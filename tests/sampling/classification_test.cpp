#include "sampling/process_classification.h"

#include "sampling/sort_orders.h"

#include <QCoreApplication>
#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <string>

// Readable failures instead of a byte dump.
void PrintTo(const AppImpact &impact, std::ostream *out) {
  *out << impact.name.toStdString() << " count " << impact.processCount << " cpu "
       << impact.totalCPU << " mb " << impact.totalMemoryMB << " top "
       << (impact.topPID ? std::to_string(*impact.topPID) : "none") << " protected "
       << impact.protectedCount;
}

namespace {

// Far from any pid a test process could have, so only the tests that mean to
// hit the own-process rule do.
constexpr std::int64_t kOwnPid = 4242424;
const ProcessIdentity kIdentity{kOwnPid, ProtectedProcessSet::mac()};
const ProcessIdentity kLinuxIdentity{kOwnPid, ProtectedProcessSet::linuxDesktop()};

ProcessSample process(std::int64_t pid, const QString &command, double cpu = 0, double rssMB = 0) {
  return ProcessSample(pid, cpu, 0, rssMB, command, command);
}

// A row the kernel marks as its own thread, listed as "[name]".
ProcessSample kernelThread(std::int64_t pid, const QString &command, double cpu = 0) {
  ProcessSample sample = process(pid, command, cpu);
  sample.kernelThread = true;
  return sample;
}

std::int64_t pidOf(const ProcessSample &p) {
  return p.pid;
}

} // namespace

TEST(Classification, AppGroupOfDisplayName) {
  struct Case {
    const char *displayName;
    const char *group;
  };
  const Case cases[] = {
      {"Google Chrome Helper (Renderer)", "Google Chrome"},
      {"Google Chrome", "Google Chrome"},
      {"Chrome", "Google Chrome"},
      {"CHROME", "Google Chrome"},
      {"chrome_crashpad_handler", "chrome_crashpad_handler"}, // contains chrome, but no rule holds
      {"Chromeo", "Chromeo"},
      {"searchpartyd", "Arc"}, // the bare substring rule
      {"parcel", "Arc"},
      {"com.apple.WebKit.WebContent", "Safari"},
      {"Safari", "Safari"},
      {"firefox-bin", "Firefox"},
      {"com.docker.node", "Docker"}, // earlier rule wins over "node"
      {"Electron Helper", "Electron Apps"},
      {"node", "Node.js"},
      {"Python3.11", "Python"},
      {"swift-frontend", "Developer Tools"},
      {"Xcode", "Developer Tools"},
      {"clangd", "Developer Tools"},
      {"com.apple.Virtualization.VirtualMachine", "Virtualization"},
      {"VirtualMachineService", "Virtualization"},
      {"Spotify Helper", "Spotify Helper"}, // no rule: the name itself, capitals kept
      {"", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(appGroupName(QString::fromUtf8(c.displayName)), QString::fromUtf8(c.group))
        << c.displayName;
}

TEST(Classification, AppGroupLowerCasesBeyondAscii) {
  // Full Unicode lowering: the Kelvin sign lowers to an ASCII k.
  EXPECT_EQ(appGroupName(QString::fromUtf8("DOC\u212AER")), "Docker");
  EXPECT_EQ(appGroupName(QString::fromUtf8("Ünicode Tool")), QString::fromUtf8("Ünicode Tool"));
}

TEST(Classification, DisplayNameIsLastPathComponent) {
  struct Case {
    const char *command;
    const char *displayName;
  };
  const Case cases[] = {
      {"/Applications/Google Chrome.app/Contents/Frameworks/Google Chrome Framework.framework/"
       "Versions/120.0/Helpers/Google Chrome Helper (Renderer).app/Contents/MacOS/"
       "Google Chrome Helper (Renderer)",
       "Google Chrome Helper (Renderer)"},
      {"launchd", "launchd"},
      {"/usr/sbin/cfprefsd", "cfprefsd"},
      {"/Applications/Tool.app/", "Tool.app"}, // a trailing slash does not count
      {"relative/path//", "path"},
      {"/", "/"}, // no component: the command itself
      {"", ""},
      // Only the kernel's threads look like "[name]": an executable named so
      // keeps its folder, and a process shown by its number with its own
      // name quoted keeps the whole text, slashes included.
      {"/tmp/.x/[kswapd0]", "/tmp/.x/[kswapd0]"},
      {"process 4242 \"[kworker/9:9]\"", "process 4242 \"[kworker/9:9]\""},
      {"process 4242 \"a/b\"", "process 4242 \"a/b\""},
  };
  for (const Case &c : cases) {
    const ProcessSample p = process(1, QString::fromUtf8(c.command));
    EXPECT_EQ(p.displayName(), QString::fromUtf8(c.displayName)) << c.command;
  }
  EXPECT_EQ(process(1, "/opt/x/Google Chrome Helper (GPU)").appGroupName(), "Google Chrome");
}

TEST(Classification, BuiltInProtection) {
  struct Case {
    std::int64_t pid;
    const char *command;
    bool isProtected;
  };
  const Case cases[] = {
      {10, "kernel_task", true},
      {11, "/sbin/launchd", true},
      {12, "/usr/libexec/trustd", true},
      {13, "/System/Library/CoreServices/Spotlight", true},
      {14, "/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder", true},
      {15, "/Applications/Tarnwick.app/Contents/MacOS/Tarnwick", true},
      {16, "finder", false}, // names match case-sensitively
      {17, "/usr/libexecutable/tool", false},
      {18, "/Users/me/System/tool", false}, // only a leading /System/ counts
      {19, "Dock Helper", false},
      {kOwnPid, "/usr/local/bin/whatever", true}, // this program, whatever its name
  };
  for (const Case &c : cases)
    EXPECT_EQ(hasBuiltInProtection(process(c.pid, c.command), kIdentity), c.isProtected)
        << c.command;
}

TEST(Classification, LinuxDesktopProtection) {
  struct Case {
    std::int64_t pid;
    const char *command;
    bool isProtected;
  };
  const Case cases[] = {
      {1, "/sbin/init", true},
      {4, "/usr/lib/systemd/systemd", true},
      {5, "/lib/systemd/systemd-journald", true},
      {6, "/usr/lib/xorg/Xorg", true},
      {7, "/usr/bin/Xwayland", true},
      {8, "/usr/bin/gnome-shell", true},
      {9, "/usr/bin/kwin_wayland", true},
      {10, "/usr/bin/plasmashell", true},
      {11, "/usr/sbin/gdm3", true},
      {12, "/usr/bin/dbus-daemon", true},
      {13, "/usr/bin/pipewire", true},
      {14, "/usr/libexec/xdg-desktop-portal", true},
      {15, "/usr/bin/gnome-keyring-daemon", true},
      {16, "/usr/lib/polkit-1/polkitd", true},
      {17, "/usr/libexec/gnome-session-binary", true},
      {18, "/opt/tarnwick/bin/tarnwick", true},
      {19, "/usr/bin/firefox", false},
      {20, "/home/me/bin/Gnome-Shell", false}, // names match case-sensitively
      {21, "/home/me/usr/lib/systemd/tool", false},
      {22, "kernel_task", false}, // the Mac's names are not this desktop's
      {kOwnPid, "/usr/bin/python3", true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(hasBuiltInProtection(process(c.pid, c.command), kLinuxIdentity), c.isProtected)
        << c.command;
  for (const ProcessSample &thread :
       {kernelThread(2, "[kthreadd]"), kernelThread(3, "[kworker/0:1H-kblockd]")})
    EXPECT_TRUE(hasBuiltInProtection(thread, kLinuxIdentity)) << thread.command.toStdString();
  // A kernel thread keeps its bracketed name whole, slash included.
  EXPECT_EQ(kernelThread(3, "[kworker/0:1H-kblockd]").displayName(), "[kworker/0:1H-kblockd]");
}

// PID 1 is the init of the pid namespace this program sees (a container's
// tini or dumb-init, a shell started as init): its end takes every other
// process of the namespace with it. Kernel threads cannot be signalled
// away. Both are protected under any set of names, an empty one included;
// a kernel thread is known by the kernel's flag, never by a bracketed name,
// which any process may give itself.
TEST(Classification, PidOneAndKernelThreadsAreProtectedWhateverTheirNames) {
  struct Case {
    ProcessSample process;
    bool isProtected;
  };
  const Case cases[] = {
      {process(1, "/sbin/tini"), true},
      {process(1, "/usr/bin/dumb-init"), true},
      {process(1, "/bin/bash"), true},
      {process(1, "node"), true},
      {process(7, "/sbin/tini"), false},
      {kernelThread(2, "[kthreadd]"), true},
      {kernelThread(300, "[kworker/0:1H-kblockd]"), true},
      {kernelThread(301, "kworker/1:0"), true}, // the flag, whatever the name
      {process(2, "/app/server"), false},       // a container's second process is an ordinary one
      {process(302, "[kworker/9:9]"), false},   // a user process named like a kernel thread
      {process(303, "[x"), false},
      {process(304, "[]"), false},
  };
  for (const ProcessIdentity &identity :
       {ProcessIdentity{kOwnPid, {}}, kIdentity, kLinuxIdentity}) {
    for (const Case &c : cases)
      EXPECT_EQ(hasBuiltInProtection(c.process, identity), c.isProtected)
          << c.process.pid << " " << c.process.command.toStdString();
  }
  // The grouping pass counts them the same way, also when a user process
  // shares a kernel thread's name (and so its command).
  const QList<AppImpact> impacts =
      makeAppImpacts({process(1, "/sbin/tini", 1, 1), process(40, "/sbin/tini", 0, 1),
                      kernelThread(41, "[kswapd0]", 9), kernelThread(42, "[kworker/9:9]", 20),
                      process(43, "[kworker/9:9]", 5)},
                     NeverQuitNames(), ProcessIdentity{kOwnPid, {}});
  ASSERT_EQ(impacts.size(), 3);
  EXPECT_EQ(impacts[0], AppImpact("tini", 2, 1, 2, 40, 1));
  EXPECT_EQ(impacts[1], AppImpact("[kswapd0]", 1, 9, 0, 41, 1));
  EXPECT_EQ(impacts[2], AppImpact("[kworker/9:9]", 2, 25, 0, 43, 1));
}

TEST(Classification, IsProtectedRecognisesThisVeryProcess) {
  const std::int64_t self = QCoreApplication::applicationPid();
  EXPECT_TRUE(process(self, "some-unlisted-name").isProtected());
  EXPECT_FALSE(process(self + 1, "some-unlisted-name").isProtected());
}

TEST(Classification, NeverQuitMatchesCanonicallyAndCaseSensitively) {
  const NeverQuitNames list(QStringList{QString::fromUtf8("Caf\u00e9"), "Safari"});
  EXPECT_TRUE(list.contains(QString::fromUtf8("Cafe\u0301")));
  EXPECT_TRUE(list.contains("Safari"));
  EXPECT_FALSE(list.contains("safari"));
  EXPECT_FALSE(NeverQuitNames().contains("Safari"));
}

TEST(Classification, AppImpactOfGroups) {
  struct Case {
    const char *what;
    QString name;
    QList<ProcessSample> members;
    QStringList neverQuit;
    std::optional<std::int64_t> topPID;
    std::int64_t protectedCount;
  };
  const QList<ProcessSample> fiveSlack{
      process(1, "Slack", 10.0, 100), process(2, "Slack", 10.5, 900), // within the band: memory
      process(3, "Slack", 3.0, 5000), process(4, "Slack", 0, 0), process(5, "Slack", 9.0, 50)};
  const Case cases[] = {
      {"Never Quit group: all count as protected, top is the load leader of all",
       "Slack",
       fiveSlack,
       {"Slack"},
       2,
       5},
      {"a busier member under /System/ is skipped",
       "Mixed",
       {process(20, "/System/Library/Mixed", 50, 10), process(21, "/Applications/Mixed", 5, 10)},
       {},
       21,
       1},
      {"every member protected: the top of all members",
       "Core",
       {process(30, "launchd", 1, 10), process(31, "kernel_task", 40, 10),
        process(32, "/usr/libexec/x", 3, 10)},
       {},
       31,
       3},
      {"a member whose own group is on the list is no candidate",
       "Mixed",
       {process(40, "node", 90, 10), process(41, "Mixed", 1, 10)},
       {"Node.js"},
       41,
       0},
      {"this program counts as protected",
       "Self",
       {process(kOwnPid, "Self", 99, 10), process(51, "Self", 1, 10)},
       {},
       51,
       1},
  };
  for (const Case &c : cases) {
    const AppImpact impact =
        makeAppImpact(c.name, c.members, NeverQuitNames(c.neverQuit), kIdentity);
    double cpu = 0;
    double rss = 0;
    for (const ProcessSample &p : c.members) {
      cpu += p.cpu;
      rss += p.rssMB;
    }
    EXPECT_EQ(impact, AppImpact(c.name, c.members.size(), cpu, rss, c.topPID, c.protectedCount))
        << c.what;
  }
}

TEST(Classification, AppImpactsOfAWholePass) {
  const QList<ProcessSample> processes{
      process(11, "/Applications/Firefox.app/Contents/MacOS/firefox", 30, 500),
      process(2, "/usr/libexec/trustd", 2, 20),
      process(3, "Firefox Helper", 45, 300),
      process(4, "/usr/bin/python3", 5, 40),
      // Same command: only the one that is this program is protected.
      process(kOwnPid, "/opt/Editor", 90, 10),
      process(6, "/opt/Editor", 1, 10),
      // Canonically equal names form one group.
      process(7, QString::fromUtf8("/x/Caf\u00e9"), 1, 1),
      process(8, QString::fromUtf8("/y/Cafe\u0301"), 5, 1),
  };
  const QList<AppImpact> impacts =
      makeAppImpacts(processes, NeverQuitNames(QStringList{"Python"}), kIdentity);
  QHash<QString, AppImpact> byName;
  for (const AppImpact &impact : impacts)
    byName.insert(canonicalText(impact.name), impact);
  ASSERT_EQ(byName.size(), 5);
  EXPECT_EQ(byName.value("Firefox"), AppImpact("Firefox", 2, 75, 800, 3, 0));
  EXPECT_EQ(byName.value("trustd"), AppImpact("trustd", 1, 2, 20, 2, 1));
  EXPECT_EQ(byName.value("Python"), AppImpact("Python", 1, 5, 40, 4, 1));
  EXPECT_EQ(byName.value("Editor"), AppImpact("Editor", 2, 91, 20, 6, 1));
  const QString cafe = QString::fromUtf8("Caf\u00e9");
  EXPECT_EQ(byName.value(cafe), AppImpact(cafe, 2, 6, 2, 8, 0));
  EXPECT_TRUE(makeAppImpacts({}, NeverQuitNames(), kIdentity).isEmpty());
}

TEST(Classification, RelatedHelpersAreTheLargestEightOfTheGroup) {
  QList<ProcessSample> latest;
  for (int i = 0; i < 12; ++i)
    latest.append(process(100 + i, "Google Chrome Helper", i, 100.0 * i));
  latest.append(process(500, "Finder", 1, 9000));
  const ProcessSample gone = process(999, "Google Chrome Helper (GPU)", 0, 0);
  for (const ProcessSample &target : {latest.first(), gone}) {
    const QList<ProcessSample> related = relatedHelperProcesses(latest, target);
    QList<std::int64_t> pids;
    std::transform(related.begin(), related.end(), std::back_inserter(pids), pidOf);
    EXPECT_EQ(pids, (QList<std::int64_t>{111, 110, 109, 108, 107, 106, 105, 104}));
  }
  EXPECT_TRUE(relatedHelperProcesses({}, gone).isEmpty());
}
