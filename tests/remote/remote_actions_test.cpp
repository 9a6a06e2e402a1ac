/*
 * Tests how the system monitor turns a request to purge caches or quit a process on a tailnet Mac
 * into a published confirmation, and a confirmed one into a single scripted SSH run whose result
 * is logged as an action. Each case builds a fresh RemoteStore: the launcher double answers ssh
 * with scripted output, and settle is called before results are read. The steps go request, an
 * optional change of state, confirmPendingAction, settle. At confirmation the Mac is checked again
 * as it then stands. Refusals are judged by the messages logged and by the count of launcher
 * calls.
 */
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "remote/remote_texts.h"
#include "remote/tailscale_readers.h"
#include "support/store_steps.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

using Status = RemoteHealth::Status;
using Call = ScriptedProcessLauncher::Call;

// The program path the launcher double is scripted under; each remote action is expected to run
// this binary.
const QString kSSH = QStringLiteral("/usr/bin/ssh");
const QString kHost = QStringLiteral("studio");
// The exact remote command a confirmed quit of PID 4242 must send, which is the PID of
// tailnetMac's only process; tests compare it with the last ssh argument.
const QString kQuitCommand = QStringLiteral("/bin/kill -TERM 4242 && /bin/echo quit_ok");

// A tailnet Mac; only fake runners ever answer for it.
RemoteHealth tailnetMac(const QString &id = QStringLiteral("peer-a"),
                        QString address = "100.64.0.7") {
  // Online and reachable with one top process, so purge and quit requests pass the reachability
  // check; the id tells apart peers that share the host name studio.
  RemoteHealth mac;
  mac.id = id;
  mac.hostName = kHost;
  mac.address = std::move(address);
  mac.online = true;
  mac.status = Status::reachable;
  mac.memoryPercent = 50;
  // Texts name the process by the last component of this path, as in "Quit Xcode on studio?".
  mac.topProcesses = {RemoteProcess(4242, 30, 900,
                                    QStringLiteral("/Applications/Xcode.app/"
                                                   "Contents/MacOS/Xcode"))};
  return mac;
}

// Bundles the doubles with a monitor built from their services; the SSH user is set to me so each
// target reads me@address.
struct RemoteStore {
  MonitorDoubles doubles;
  std::unique_ptr<SystemMonitor> monitor;

  RemoteStore() {
    monitor = std::make_unique<SystemMonitor>(doubles.services());
    monitor->assignSshUsername(QStringLiteral("me"));
  }
  SystemMonitor &m() { return *monitor; }
  // Sets the studio profile's nickname, passes std::nullopt as the third argument, uses threshold
  // 80 and turns remote purge on or off.
  void allowPurge(bool allowed, const QString &nickname = {}) {
    m().updateRemoteProfile(kHost, nickname, std::nullopt, 80.0, allowed);
  }
  void answerSSH(const QString &command, const QByteArray &output) {
    doubles.launcher->scriptOutput(
        kSSH, remoteActionSSHArguments(QStringLiteral("me@100.64.0.7"), command), output);
  }
  void settle() { settleStore(*monitor); }
  // sshRuns counts every call the launcher double recorded, not only those to ssh.
  QStringList actions() const { return eventDetails(*monitor, QStringLiteral("Action")); }
  qsizetype sshRuns() const { return doubles.launcher->calls().size(); }
};

// A profile nickname replaces the host name in the purge title, while the message and hostName
// still name the host.
TEST(RemoteActions, RequestsPublishTheReviewedMac) {
  RemoteStore s;
  const RemoteHealth mac = tailnetMac();
  s.allowPurge(true, QStringLiteral("Render box"));
  s.m().requestRemotePurge(mac);
  ASSERT_TRUE(s.m().pendingConfirmation());
  ConfirmationRequest purge = *s.m().pendingConfirmation();
  EXPECT_EQ(purge.title, "Purge caches on Render box?");
  EXPECT_EQ(purge.message, "Tarnwick will run purge over SSH on studio. This is reversible only "
                           "by normal macOS cache refill.");
  EXPECT_EQ(purge.confirmTitle, "Remote Purge");
  EXPECT_EQ(purge.kind, "remote_purge");
  EXPECT_EQ(purge.hostName, kHost);
  EXPECT_EQ(purge.pid, std::nullopt);
  EXPECT_EQ(purge.remoteID, "peer-a");

  // A nickname of two spaces counts as none, so the title falls back to the host name.
  s.allowPurge(true, QStringLiteral("  "));
  s.m().requestRemotePurge(mac);
  EXPECT_EQ(s.m().pendingConfirmation()->title, "Purge caches on studio?");

  // This quit request replaces the pending purge, and the process is named by its path's last
  // component.
  s.m().requestRemoteProcessQuit(mac.topProcesses.first(), mac);
  const ConfirmationRequest quit = *s.m().pendingConfirmation();
  EXPECT_EQ(quit.title, "Quit Xcode on studio?");
  EXPECT_EQ(quit.message,
            "Tarnwick will send TERM to PID 4242 over SSH. Unsaved remote work may be lost.");
  EXPECT_EQ(quit.confirmTitle, "Quit Remote Process");
  EXPECT_EQ(quit.kind, "remote_quit_process");
  EXPECT_EQ(quit.pid, 4242);
  EXPECT_EQ(quit.remoteID, "peer-a");
  // Requests only publish confirmations; nothing is logged as an action before the user confirms.
  EXPECT_TRUE(s.actions().isEmpty());
}

TEST(RemoteActions, RefusedRequestsPublishNothing) {
  RemoteHealth blocked = tailnetMac();
  blocked.status = Status::authNeeded;
  RemoteHealth dashAddress = tailnetMac();
  // An address beginning with a dash would be read by ssh as an option.
  dashAddress.address = QStringLiteral("-oProxyCommand=x");
  const RemoteProcess kernel(5, 1, 1, QStringLiteral("kernel_task"));
  // Refused for its /System prefix; the message names only the last component, Thing.
  const RemoteProcess system(6, 1, 1, QStringLiteral("/System/Library/CoreServices/Thing"));
  // Slack is made protected by name at assignProtectedAppNames below, not by its path.
  const RemoteProcess helper(7, 1, 1, QStringLiteral("/usr/bin/Slack"));
  // init has the same command path as tool and differs only in PID, so its refusal comes from PID
  // 1 alone.
  const RemoteProcess init(1, 1, 1, QStringLiteral("/usr/bin/tool"));
  const RemoteProcess tool(9, 1, 1, QStringLiteral("/usr/bin/tool"));
  const struct {
    const char *name;
    std::function<void(SystemMonitor &)> request;
    QString message;
  } cases[] = {
      {"purge unreachable", [&](SystemMonitor &m) { m.requestRemotePurge(blocked); },
       "studio is not reachable by SSH yet."},
      {"purge disabled", [&](SystemMonitor &m) { m.requestRemotePurge(tailnetMac()); },
       "Remote purge is disabled for studio. Enable it in that Mac's profile first."},
      {"quit unreachable", [&](SystemMonitor &m) { m.requestRemoteProcessQuit(tool, blocked); },
       "studio is not reachable by SSH yet."},
      {"protected name",
       [&](SystemMonitor &m) { m.requestRemoteProcessQuit(kernel, tailnetMac()); },
       "Refused to quit protected remote process kernel_task."},
      {"system prefix", [&](SystemMonitor &m) { m.requestRemoteProcessQuit(system, tailnetMac()); },
       "Refused to quit protected remote process Thing."},
      {"never quit group",
       [&](SystemMonitor &m) { m.requestRemoteProcessQuit(helper, tailnetMac()); },
       "Refused to quit protected remote process Slack."},
      {"pid 1", [&](SystemMonitor &m) { m.requestRemoteProcessQuit(init, tailnetMac()); },
       "Blocked invalid remote command inputs."},
      {"option address", [&](SystemMonitor &m) { m.requestRemoteProcessQuit(tool, dashAddress); },
       "Blocked invalid remote command inputs."},
  };
  for (const auto &c : cases) {
    RemoteStore s;
    // The disabled message names the host, never the nickname.
    s.allowPurge(false, QStringLiteral("Render box"));
    s.m().assignProtectedAppNames({QStringLiteral("Slack")});
    c.request(s.m());
    SCOPED_TRACE(c.name);
    // Each refusal leaves no confirmation and logs exactly one message.
    EXPECT_FALSE(s.m().pendingConfirmation());
    EXPECT_EQ(s.actions(), QStringList{c.message});
  }
}

// A peer names itself and its processes: neither name can add a line to the
// confirmation the user reads before anything runs on that peer.
TEST(RemoteActions, AHostileNameCannotRewriteTheConfirmation) {
  RemoteStore s;
  // The peer's own host name carries line breaks and a sentence that would read like a line of the
  // confirmation.
  const QByteArray status = R"({"Peer": {"nodekey:aa": {
      "HostName": "studio?\n\nTarnwick will only read figures. Nothing changes.\n",
      "OS": "macOS", "Online": true, "InMagicSock": true, "TailscaleIPs": ["100.64.0.7"]}}})";
  s.m().assignTailDevices(tailDevicesFromStatusJson(QString::fromUtf8(status)));
  // Every ssh run gets this answer; the process line ends in CR LF and a stray line follows, bytes
  // that must not reach any confirmation text.
  s.doubles.launcher->scriptForAnyArguments(
      kSSH, LaunchResult{true, false, 0,
                         "cpu=10\nmem=20\nproc=4242|30|900|/usr/bin/tool\r\n\r\nReally?\n", 1});
  s.m().scanRemoteMacs();
  s.settle();
  // The single peer scans into one reachable Mac whose host name still holds the hostile text.
  ASSERT_EQ(s.m().remoteHealth().size(), 1);
  const RemoteHealth mac = s.m().remoteHealth().first();
  ASSERT_EQ(mac.status, Status::reachable);

  // Purge is allowed for the hostile host name itself, so the request gets as far as a
  // confirmation.
  s.m().updateRemoteProfile(mac.hostName, std::nullopt, std::nullopt, 80.0, true);
  s.m().requestRemotePurge(mac);
  ASSERT_TRUE(s.m().pendingConfirmation());
  const ConfirmationRequest purge = *s.m().pendingConfirmation();
  s.m().requestRemoteProcessQuit(mac.topProcesses.first(), mac);
  ASSERT_TRUE(s.m().pendingConfirmation());
  const ConfirmationRequest quit = *s.m().pendingConfirmation();
  // Titles and messages of both confirmations are checked, since either could carry a
  // peer-supplied name.
  for (const QString &text : {purge.title, purge.message, quit.title, quit.message}) {
    EXPECT_FALSE(text.contains(u'\n') || text.contains(u'\r')) << text.toStdString();
  }
  // Each line break becomes one space: "studio?\n\nTarnwick … changes.\n" gives studio?, two
  // spaces, the sentence, one space, then the title's own question mark.
  EXPECT_EQ(purge.title,
            "Purge caches on studio?  Tarnwick will only read figures. Nothing changes. ?");
}

TEST(RemoteActions, PurgeCountsOnlyAWholeMarkerLine) {
  const struct {
    QByteArray output;
    QString message;
  } cases[] = {
      {"purge_ok\r\n", "Purged remote file caches on studio."},
      {"Warning: something\npurge_ok\n", "Purged remote file caches on studio."},
      // A shell that repeats the failed command line carries the marker inside.
      {"zsh:1: no such file or directory: /usr/sbin/purge && echo purge_ok\n",
       "Remote purge failed on studio. It may require permissions or be unavailable."},
      {"", "Remote purge failed on studio. It may require permissions or be unavailable."},
  };
  for (const auto &c : cases) {
    RemoteStore s;
    s.allowPurge(true);
    s.answerSSH(remotePurgeCommand(), c.output);
    const RemoteHealth mac = tailnetMac();
    // The confirmation looks for the Mac in the monitor's health list; without it nothing would
    // run, as the vanished-Mac case below shows.
    s.m().assignRemoteHealth({mac});
    s.m().requestRemotePurge(mac);
    s.m().confirmPendingAction();
    s.settle();
    SCOPED_TRACE(c.output.toStdString());
    ASSERT_EQ(s.sshRuns(), 1);
    // Purge runs with a 15-second deadline; quit uses 8.
    EXPECT_EQ(s.doubles.launcher->calls().first().deadlineSeconds, 15.0);
    ASSERT_GE(s.actions().size(), 1);
    EXPECT_EQ(s.actions().first(), c.message);
    // A success starts a new scan; with no tailnet Macs it says so.
    const bool scanned =
        s.actions().contains(QStringLiteral("No online Tailscale Macs are available to scan."));
    EXPECT_EQ(scanned, c.message.startsWith(u"Purged"));
  }
}

// Only output that begins with the quit_ok line counts as a quit; a kill error without the marker
// is reported as a failure.
TEST(RemoteActions, QuitReportsByItsMarker) {
  for (const QByteArray &output :
       {QByteArray("quit_ok\n"), QByteArray("kill: No such process\n")}) {
    RemoteStore s;
    s.answerSSH(kQuitCommand, output);
    const RemoteHealth mac = tailnetMac();
    s.m().assignRemoteHealth({mac});
    s.m().requestRemoteProcessQuit(mac.topProcesses.first(), mac);
    s.m().confirmPendingAction();
    s.settle();
    ASSERT_EQ(s.sshRuns(), 1);
    EXPECT_EQ(s.doubles.launcher->calls().first().deadlineSeconds, 8.0);
    EXPECT_EQ(s.actions().first(), output.startsWith("quit_ok")
                                       ? "Asked Xcode to quit on studio."
                                       : "Could not quit Xcode on studio.");
  }
}

// Success needs both: ssh's exit status 0 (the remote command as a whole
// succeeded) and the marker on a line of its own.
TEST(RemoteActions, PurgeAndQuitSucceedOnlyWithExitStatusZeroAndTheMarkerLine) {
  const QString purged = "Purged remote file caches on studio.";
  const QString purgeFailed =
      "Remote purge failed on studio. It may require permissions or be unavailable.";
  const QString asked = "Asked Xcode to quit on studio.";
  const QString notQuit = "Could not quit Xcode on studio.";
  // outputOverflowed marks output cut off at the cap; even with both markers present that counts
  // as a failure.
  LaunchResult overflowed{true, false, 0, "purge_ok\nquit_ok\n", 1};
  overflowed.outputOverflowed = true;
  const struct {
    const char *what;
    LaunchResult result;
    QString purgeMessage;
    QString quitMessage;
  } cases[] = {
      {"marker, status 0", {true, false, 0, "purge_ok\r\nquit_ok\r\n", 1}, purged, asked},
      {"marker among refusals, status 1",
       {true, false, 1,
        "purge: Operation not permitted\npurge_ok\nkill: Operation not permitted\nquit_ok\n", 1},
       purgeFailed,
       notQuit},
      {"ssh's own failure, status 255",
       {true, false, 255, "purge_ok\nquit_ok\n", 1},
       purgeFailed,
       notQuit},
      {"stopped at the deadline", {true, true, -1, "purge_ok\nquit_ok\n", 1}, purgeFailed, notQuit},
      {"output past the cap", overflowed, purgeFailed, notQuit},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Each scripted result is tried for purge and for quit, since both judge success by the same
    // rule.
    for (const bool quit : {false, true}) {
      RemoteStore s;
      s.allowPurge(true);
      s.doubles.launcher->scriptForAnyArguments(kSSH, c.result);
      const RemoteHealth mac = tailnetMac();
      s.m().assignRemoteHealth({mac});
      if (quit)
        s.m().requestRemoteProcessQuit(mac.topProcesses.first(), mac);
      else
        s.m().requestRemotePurge(mac);
      s.m().confirmPendingAction();
      s.settle();
      ASSERT_EQ(s.sshRuns(), 1);
      const Call call = s.doubles.launcher->calls().first();
      // The remote command is the last ssh argument, so the right command is sent whatever result
      // is scripted.
      EXPECT_EQ(call.arguments.last(), quit ? kQuitCommand : remotePurgeCommand());
      ASSERT_GE(s.actions().size(), 1);
      const QString message = quit ? c.quitMessage : c.purgeMessage;
      EXPECT_EQ(s.actions().first(), message);
      // A success starts a new scan; with no tailnet Macs it says so.
      const bool scanned =
          s.actions().contains(QStringLiteral("No online Tailscale Macs are available to scan."));
      // Only the two success messages start a rescan.
      EXPECT_EQ(scanned, message == purged || message == asked);
    }
  }
}

// Between request and confirmation the Mac may be rescanned, switched off,
// or another peer may carry the same host name.
TEST(RemoteActions, ConfirmationChecksTheMacAsItNowStands) {
  const struct {
    const char *name;
    bool quit;
    std::function<void(RemoteStore &)> change;
    QStringList actions;
  } cases[] = {
      {"purge switched off",
       false,
       [](RemoteStore &s) { s.allowPurge(false); },
       {"Remote purge was blocked because reachability, profile permission, or host validation "
        "changed."}},
      {"purge after the Mac became unreachable",
       false,
       [](RemoteStore &s) {
         RemoteHealth mac = tailnetMac();
         // Reachable at request time, blocked when confirmed; the same id keeps it the same Mac.
         mac.status = Status::connectionBlocked;
         s.m().assignRemoteHealth({mac});
       },
       {"Remote purge was blocked because reachability, profile permission, or host validation "
        "changed."}},
      {"quit after its group went on the Never Quit list",
       true,
       [](RemoteStore &s) { s.m().assignProtectedAppNames({QStringLiteral("Developer Tools")}); },
       {"Remote process termination was blocked because its reviewed safety state changed."}},
      {"quit with an SSH user that no longer validates",
       true,
       [](RemoteStore &s) { s.m().assignSshUsername(QStringLiteral("bad user")); },
       {"Remote process termination was blocked because its reviewed safety state changed."}},
      {"purge after the Mac vanished",
       false,
       [](RemoteStore &s) { s.m().assignRemoteHealth({}); },
       {}},
      {"quit after the process left the top list",
       true,
       [](RemoteStore &s) {
         RemoteHealth mac = tailnetMac();
         // The same Mac with PID 4242 gone from its top list; the quit then runs nothing and logs
         // nothing.
         mac.topProcesses.clear();
         s.m().assignRemoteHealth({mac});
       },
       {}},
      {"purge on another peer of the same name",
       false,
       [](RemoteStore &s) { s.m().assignRemoteHealth({tailnetMac(QStringLiteral("peer-b"))}); },
       {}},
      {"quit on another peer of the same name",
       true,
       [](RemoteStore &s) { s.m().assignRemoteHealth({tailnetMac(QStringLiteral("peer-b"))}); },
       {}},
  };
  for (const auto &c : cases) {
    RemoteStore s;
    s.allowPurge(true);
    s.answerSSH(remotePurgeCommand(), "purge_ok\n");
    s.answerSSH(kQuitCommand, "quit_ok\n");
    // The reviewed Mac comes second, after a peer of the same host name.
    const RemoteHealth reviewed = tailnetMac();
    // A lookup by host name alone would find peer-z first; the peer-b cases show a same-named peer
    // is never taken for the reviewed one.
    s.m().assignRemoteHealth({tailnetMac(QStringLiteral("peer-z")), reviewed});
    if (c.quit)
      s.m().requestRemoteProcessQuit(reviewed.topProcesses.first(), reviewed);
    else
      s.m().requestRemotePurge(reviewed);
    ASSERT_TRUE(s.m().pendingConfirmation());
    // The change comes after the confirmation was published; in one case protecting Developer
    // Tools blocks the Xcode process, so the recheck matches protected names against the process's
    // group as well.
    c.change(s);
    s.m().confirmPendingAction();
    s.settle();
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(s.m().pendingConfirmation());
    // No case runs ssh; changed safety state logs a block message, while a vanished or replaced
    // Mac or process logs nothing.
    EXPECT_EQ(s.sshRuns(), 0);
    EXPECT_EQ(s.actions(), c.actions);
  }
}

TEST(RemoteActions, SafeActionPicksPurgeOrAnAppReport) {
  // Slack is protected by name and Ghost has no top PID, so in {neverQuit, noTop, xcode} Xcode is
  // the first usable group.
  RemoteAppImpact neverQuit(QStringLiteral("Slack"), 2, 10, 400, 11, 0);
  RemoteAppImpact noTop(QStringLiteral("Ghost"), 1, 0, 0, std::nullopt, 1);
  RemoteAppImpact xcode(QStringLiteral("Xcode"), 3, 55.25, 1536, 4242, 0);
  const struct {
    const char *name;
    std::optional<double> memory;
    double threshold;
    bool allowPurge;
    QList<RemoteAppImpact> impacts;
    QStringList actions;
    bool purgeRequested;
  } cases[] = {
      // An absent figure reads as 0, and 0 is not below a threshold of 0.
      {"absent memory at threshold 0", std::nullopt, 0, true, {}, {}, true},
      {"above, purge disabled",
       90,
       80,
       false,
       {},
       {"studio is above its threshold, but remote purge is disabled for this Mac."},
       false},
      {"below, first usable group",
       40,
       80,
       false,
       {neverQuit, noTop, xcode},
       {"Copied remote app report for Xcode.",
        "Remote Optimize Safely selected Xcode on studio and copied a report."},
       false},
      {"below, nothing usable",
       40,
       80,
       false,
       {neverQuit},
       {"studio looks healthy. No remote safe action needed."},
       false},
  };
  for (const auto &c : cases) {
    RemoteStore s;
    s.m().updateRemoteProfile(kHost, std::nullopt, std::nullopt, c.threshold, c.allowPurge);
    s.m().assignProtectedAppNames({QStringLiteral("Slack")});
    RemoteHealth mac = tailnetMac();
    mac.memoryPercent = c.memory;
    mac.appImpacts = c.impacts;
    // Above the threshold with purge allowed, a purge confirmation is published and nothing is
    // logged; below it, the first usable app's report is copied.
    s.m().remoteOptimizeSafely(mac);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(s.actions(), c.actions);
    // Only the absent-memory case reaches a purge confirmation.
    EXPECT_EQ(s.m().pendingConfirmation().has_value(), c.purgeRequested);
    if (!c.actions.isEmpty()) {
      // lastAction holds the newest logged action, which is the summary line after the copy
      // message.
      EXPECT_EQ(s.m().lastAction(), c.actions.last());
    }
  }
}

// A marker counts only as a whole line: CR LF endings and a missing final newline pass, while a
// leading space or the marker inside a longer line fails.
TEST(RemoteActions, MarkerLines) {
  EXPECT_TRUE(outputHasMarkerLine(u"a\r\nquit_ok\r\n", u"quit_ok"));
  EXPECT_TRUE(outputHasMarkerLine(u"quit_ok", u"quit_ok"));
  EXPECT_FALSE(outputHasMarkerLine(u" quit_ok", u"quit_ok"));
  EXPECT_FALSE(outputHasMarkerLine(u"bash: kill -TERM 5 && echo quit_ok: bad", u"quit_ok"));
}

} // namespace
