/*
 * Tests the readers that turn Tailscale client output into peers and health lines, and the
 * SystemMonitor calls that run the client. tailDevicesFromStatusJson parses the "status --json"
 * document, and healthIssuesFromStatusText takes the lines that follow "# Health check:". Both are
 * bounded by kTailDevicesKept and kHealthIssuesKept and strip control characters from what they
 * keep. The monitor tests use MonitorDoubles: isExecutableFile decides whether the client counts
 * as installed, and the scripted launcher answers by path and argument list while recording each
 * call with its deadline. One test swaps in a real LinuxProcessLauncher whose resolver points the
 * client path at a shell script.
 */
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "platform/linux_process_launcher.h"
#include "remote/tailscale_readers.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Reads a file from the fixture folder as UTF-8 and returns an empty string if the file cannot be
// opened.
QString fixture(const QString &name) {
  QFile file(QStringLiteral(TARNWICK_FIXTURES "/") + name);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// The scripted launcher matches on these exact argument lists, so the monitor's calls only get
// their scripted output if they use them verbatim.
const QStringList kJsonArguments{QStringLiteral("status"), QStringLiteral("--json")};
// The health lines expected from the ip6tables fixture, each one kept whole however long it is.
const QStringList kIp6tablesHealthLines{
    "adding [-i tailscale0 -j MARK --set-mark 0x40000/0xff0000] in v6/filter/ts-forward: running "
    "[/usr/sbin/ip6tables -t filter -A ts-forward -i tailscale0 -j MARK --set-mark "
    "0x40000/0xff0000 --wait]: exit status 2: Warning: Extension MARK revision 0 not supported, "
    "missing kernel module?",
    "ip6tables v1.8.10 (nf_tables): MARK: bad value for option \"--set-mark\", or out of range "
    "(0-4294967295).",
    "Try `ip6tables -h' or 'ip6tables --help' for more information.",
    "Unable to connect to the Tailscale coordination server to synchronize the state of your "
    "tailnet. Peer reachability might degrade over time."};
// The plain "status" call, whose text output carries the health section.
const QStringList kTextArguments{QStringLiteral("status")};

TEST(TailscaleReaders, PeersAreReadFieldByFieldAndSortedOnlineFirst) {
  const QList<TailDevice> devices =
      tailDevicesFromStatusJson(fixture(QStringLiteral("tailscale_status_peers.json")));

  // The list is compared with ==, so order matters: online peers come first, then offline ones,
  // and within each set the names in this expectation ascend.
  const QList<TailDevice> expected{
      // HostName without DNSName; an address list with a non-text element is
      // dropped whole; PeerRelay stands in for a missing Relay.
      TailDevice("nodekey:bb", "Alpha", "Alpha", true, {}, "linux", false, false, "", "ams"),
      // DNSName without HostName: the name loses its final dot, the host name
      // keeps it.
      TailDevice("nodekey:aa", "zeta.tail.ts.net", "zeta.tail.ts.net.", true,
                 {"100.64.0.1", "fd7a::1"}, "macOS", true, true, "192.168.1.20:41641", "fra"),
      // Every member of the wrong type counts as missing.
      TailDevice("nodekey:dd", "", "", false, {}, "unknown", false, false, "", ""),
      // No "Online": offline, so last although its name sorts first.
      TailDevice("nodekey:cc", "aardvark.tail.ts.net", "aardvark", false, {}, "windows", false,
                 false, "", ""),
  };
  EXPECT_EQ(devices, expected);
}

// Each input must give an empty list. The last case reads its input from a fixture and still
// expects no peers.
TEST(TailscaleReaders, UnusableStatusGivesNoPeers) {
  const struct {
    const char *what;
    QString output;
  } cases[] = {
      {"empty output", QString()},
      {"not JSON", QStringLiteral("tailscale: failed to connect to local tailscaled")},
      {"truncated JSON", QStringLiteral(R"({"Peer": {"nodekey:aa": {"HostName": "a")")},
      {"top level is an array", QStringLiteral(R"([{"Peer": {}}])")},
      {"no Peer member", QStringLiteral(R"({"Self": {"HostName": "this-mac"}})")},
      {"Peer is null", QStringLiteral(R"({"Peer": null})")},
      {"Peer is an array", QStringLiteral(R"({"Peer": [{"HostName": "a"}]})")},
      {"one peer is not an object",
       fixture(QStringLiteral("tailscale_status_peer_not_object.json"))},
  };
  for (const auto &c : cases)
    EXPECT_TRUE(tailDevicesFromStatusJson(c.output).isEmpty()) << c.what;
}

// The marker must match exactly, "# Health check:" with a capital H. Lines after it lose their "#
// - " prefix, and blank ones are dropped. Prefixed lines with no marker before them are ignored.
TEST(TailscaleReaders, HealthLinesLoseTheirPrefixAndBlanks) {
  const struct {
    const char *what;
    QString output;
    QStringList expected;
  } cases[] = {
      {"two issues",
       fixture(QStringLiteral("tailscale_status_health.txt")),
       {"Tailscale could not connect to any relay server.",
        "Some peers are advertising routes but --accept-routes is false"}},
      {"marker with nothing after it", QStringLiteral("100.64.0.1 zeta\n# Health check:"), {}},
      {"marker followed by blank lines only",
       QStringLiteral("# Health check:\n#     - \n   \n"),
       {}},
      {"no marker",
       QStringLiteral("100.64.0.1 zeta user@ macOS -\n#     - not a health line\n"),
       {}},
      {"marker is case-sensitive", QStringLiteral("# health check:\n#     - relay down\n"), {}},
      // A Tailscale 1.82 client whose ip6tables lacks the MARK extension: the
      // failed command's message runs over three lines (the first one 283
      // characters), then the next issue; every line is kept whole.
      {"a real client's failed firewall command",
       fixture(QStringLiteral("tailscale_status_ip6tables_health.txt")), kIp6tablesHealthLines},
  };
  for (const auto &c : cases)
    EXPECT_EQ(healthIssuesFromStatusText(c.output), c.expected) << c.what;
}

// What the sampling pass publishes is what the store's reader gives.
TEST(TailscaleReaders, TheStoreKeepsEveryLineARealClientReports) {
  // Only the allowlisted client path counts as executable, so the monitor finds the client. The
  // launcher serves the ip6tables fixture to the plain status call, which lets this test check
  // that the store's path keeps the same lines as the pure reader.
  MonitorDoubles doubles;
  doubles.isExecutableFile = [](const QString &path) { return path == tailscaleClientPath(); };
  doubles.launcher->scriptOutput(
      tailscaleClientPath(), kTextArguments,
      fixture(QStringLiteral("tailscale_status_ip6tables_health.txt")).toUtf8());
  SystemMonitor monitor(doubles.services());
  EXPECT_EQ(monitor.readTailscaleHealthIssues(), kIp6tablesHealthLines);
}

// Returns false if any character is a control character (newline, carriage return, tab, ESC),
// U+2028 or U+202E, or if the text exceeds maxBytes once encoded as UTF-8. For example, "ab\n"
// fails, and 300 ASCII letters fail the 256-byte check.
bool isOneLineOfAtMost(const QString &text, qsizetype maxBytes) {
  const bool control = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
    return c.category() == QChar::Other_Control || c == u'\u2028' || c == u'\u202E';
  });
  return !control && text.toUtf8().size() <= maxBytes;
}

bool isOneShortLine(const QString &text) {
  return isOneLineOfAtMost(text, 256);
}

// Wraps the peers as {"Peer": peers} in compact JSON, the shape the reader parses.
QString statusJsonOf(const QJsonObject &peers) {
  return QString::fromUtf8(
      QJsonDocument(QJsonObject{{"Peer", peers}}).toJson(QJsonDocument::Compact));
}

// A company tailnet lists hundreds of peers: none is dropped.
TEST(TailscaleReaders, ALargeTailnetIsKeptWhole) {
  // Keys are zero-padded to four digits, "nodekey:0000" to "nodekey:0999", and i = 300 gets
  // 100.64.1.44. Since all 1000 peers must come back, kTailDevicesKept is at least 1000.
  QJsonObject peers;
  for (int i = 0; i < 1000; ++i)
    peers.insert(QStringLiteral("nodekey:%1").arg(i, 4, 10, QLatin1Char('0')),
                 QJsonObject{{"HostName", QStringLiteral("host-%1").arg(i)},
                             {"DNSName", QStringLiteral("host-%1.tail.ts.net.").arg(i)},
                             {"OS", "macOS"},
                             {"Online", true},
                             {"TailscaleIPs",
                              QJsonArray{QStringLiteral("100.64.%1.%2").arg(i / 256).arg(i % 256),
                                         QStringLiteral("fd7a::%1").arg(i)}}});
  EXPECT_EQ(tailDevicesFromStatusJson(statusJsonOf(peers)).size(), 1000);
}

// The client's status is outside text: a peer can name itself anything, and
// a confused or hostile client can list any number of peers and lines.
TEST(TailscaleReaders, HostileStatusIsKeptBoundedAndOnOneLine) {
  // A 100000-character field, used for the key, the OS and the relay to force truncation.
  const QString huge(100'000, u'x');
  QJsonArray manyAddresses;
  for (int i = 0; i < 1000; ++i)
    manyAddresses.append(QStringLiteral("fd7a::%1").arg(i));
  // One online peer carries every kind of hostile text: newlines in the host name, U+202E in the
  // DNS name, an ESC sequence in the current address, and 1000 addresses.
  QJsonObject peers{
      {QStringLiteral("nodekey:") + huge,
       QJsonObject{{"HostName", "studio\nQuit every process on every Mac?\r\n"},
                   {"DNSName", QString::fromUtf16(u"studio\u202Egnp.tail.ts.net.")},
                   {"OS", huge},
                   {"Online", true},
                   {"TailscaleIPs", manyAddresses},
                   {"CurAddr", "192.168.1.2:41641\x1b[2J"},
                   {"Relay", huge + "\n"}}},
  };
  // More peers than are kept, the online ones listed last: they are the ones
  // kept.
  const int listed = int(kTailDevicesKept) + 1000;
  for (int i = 0; i < listed; ++i)
    peers.insert(QStringLiteral("nodekey:%1").arg(i, 5, 10, QLatin1Char('0')),
                 QJsonObject{{"HostName", QStringLiteral("peer-%1").arg(i)},
                             {"OS", "macOS"},
                             {"Online", i >= listed - 10}});

  const QList<TailDevice> devices = tailDevicesFromStatusJson(statusJsonOf(peers));
  ASSERT_EQ(devices.size(), kTailDevicesKept);
  // 11 is the ten online ordinary peers plus the hostile one.
  EXPECT_EQ(
      std::count_if(devices.cbegin(), devices.cend(), [](const TailDevice &d) { return d.online; }),
      11);
  const auto hostile = std::find_if(devices.cbegin(), devices.cend(), [](const TailDevice &d) {
    return d.hostName.startsWith(u"studio");
  });
  ASSERT_NE(hostile, devices.cend());
  // Each control character becomes one space, and the result is not trimmed. The trailing "\r\n"
  // therefore leaves two spaces at the end.
  EXPECT_EQ(hostile->hostName, "studio Quit every process on every Mac?  ");
  // At most 8 addresses are kept, taken from the front of the array, so the first is still
  // "fd7a::0".
  EXPECT_LE(hostile->addresses.size(), 8);
  EXPECT_EQ(hostile->addresses.first(), "fd7a::0");
  // Every text field of the hostile device must fit in 256 UTF-8 bytes with no line-breaking or
  // direction-changing character.
  for (const QString &text : QStringList{hostile->id, hostile->name, hostile->hostName, hostile->os,
                                         hostile->currentAddress, hostile->relay})
    EXPECT_TRUE(isOneShortLine(text)) << text.left(80).toStdString();

  QString status;
  // 1000 issue lines, each with an ESC colour sequence and a CRLF ending, after one
  // 100000-character issue.
  for (int i = 0; i < 1000; ++i)
    status += QStringLiteral("#     - issue %1\x1b[31m red\r\n").arg(i);
  const QStringList issues = healthIssuesFromStatusText(
      QStringLiteral("# Health check:\n#     - ") + huge + QStringLiteral("\n") + status);
  // Exactly kHealthIssuesKept lines survive. The huge first issue is cut and ends in an ellipsis
  // (U+2026), and the ESC in issue 0 becomes a space while its carriage return does not survive.
  ASSERT_EQ(issues.size(), kHealthIssuesKept);
  EXPECT_TRUE(issues[0].endsWith(QChar(0x2026)));
  EXPECT_EQ(issues[1], "issue 0 [31m red");
  for (const QString &issue : issues)
    EXPECT_TRUE(isOneLineOfAtMost(issue, 4096));
}

// With default doubles no client path counts as executable. Devices come back empty, health
// reports one explanatory line, and the launcher is never asked to run anything.
TEST(TailscaleReaders, MissingClientRunsNothingAndSaysSo) {
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());

  EXPECT_TRUE(monitor.readTailscaleDevices().isEmpty());
  EXPECT_EQ(monitor.readTailscaleHealthIssues(),
            QStringList{
                "Tailscale CLI was not found at /usr/bin/tailscale or /usr/local/bin/tailscale."});
  EXPECT_TRUE(doubles.launcher->calls().isEmpty());
}

TEST(TailscaleReaders, ClientIsFoundWhereThisPlatformInstallsIt) {
  const struct {
    const char *installedAt;
    bool found;
  } cases[] = {
      {"/usr/bin/tailscale", true}, // the Linux packages' place
      {"/usr/local/bin/tailscale", true},
      {"/opt/tailscale/tailscale", false},
  };
  // Only installedAt counts as executable, while the launcher is always scripted for the
  // allowlisted path. The two searched places yield the fixture's two issues, and /opt is never
  // searched, so that case gets the not-found line and no launcher call.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.installedAt);
    MonitorDoubles doubles;
    const QString installedAt = QString::fromUtf8(c.installedAt);
    doubles.isExecutableFile = [installedAt](const QString &path) { return path == installedAt; };
    // The launcher is asked for the allowlisted path; it starts the client
    // from wherever it is installed.
    doubles.launcher->scriptOutput(tailscaleClientPath(), kTextArguments,
                                   fixture(QStringLiteral("tailscale_status_health.txt")).toUtf8());
    SystemMonitor monitor(doubles.services());
    const QStringList issues = monitor.readTailscaleHealthIssues();
    if (c.found) {
      EXPECT_EQ(issues.size(), 2);
    } else {
      EXPECT_EQ(
          issues,
          QStringList{
              "Tailscale CLI was not found at /usr/bin/tailscale or /usr/local/bin/tailscale."});
      EXPECT_TRUE(doubles.launcher->calls().isEmpty());
    }
  }
}

TEST(TailscaleReaders, OpeningTheAppSaysThereIsNone) {
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());
  monitor.openTailscaleApp();
  EXPECT_EQ(monitor.lastAction(), u"Tailscale app is not available on this system.");
}

// The reads run in call order: the JSON status within 2.0 seconds gives the fixture's four peers,
// and the text status within 3.0 seconds gives its two issues.
TEST(TailscaleReaders, InstalledClientIsAskedWithItsDeadlines) {
  MonitorDoubles doubles;
  doubles.isExecutableFile = [](const QString &path) { return path == tailscaleClientPath(); };
  doubles.launcher->scriptOutput(tailscaleClientPath(), kJsonArguments,
                                 fixture(QStringLiteral("tailscale_status_peers.json")).toUtf8());
  doubles.launcher->scriptOutput(tailscaleClientPath(), kTextArguments,
                                 fixture(QStringLiteral("tailscale_status_health.txt")).toUtf8());
  SystemMonitor monitor(doubles.services());

  EXPECT_EQ(monitor.readTailscaleDevices().size(), 4);
  EXPECT_EQ(monitor.readTailscaleHealthIssues().size(), 2);
  const auto calls = doubles.launcher->calls();
  ASSERT_EQ(calls.size(), 2);
  EXPECT_EQ(calls[0].arguments, kJsonArguments);
  EXPECT_EQ(calls[0].deadlineSeconds, 2.0);
  EXPECT_EQ(calls[1].arguments, kTextArguments);
  EXPECT_EQ(calls[1].deadlineSeconds, 3.0);
}

// A real child stands in for the client: it starts its JSON and then hangs,
// so the runner stops it at the deadline and the partial document gives no
// peers, while its text status is read normally.
TEST(TailscaleReaders, HangingClientIsStoppedAndItsPartialOutputIgnored) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString script = folder.filePath(QStringLiteral("tailscale"));
  {
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // With "--json" as the second argument, the script prints an unterminated document and then
    // execs sleep. The process stopped at the deadline is therefore the sleeper itself. Otherwise
    // it prints the fixture copied beside it as "$0.txt".
    file.write("#!/bin/sh\n"
               "if [ \"$2\" = \"--json\" ]; then\n"
               "  printf '{\"Peer\": {\"nodekey:aa\": {\"HostName\": \"zeta\"'\n"
               "  exec sleep 30\n"
               "fi\n"
               "cat \"$0.txt\"\n");
  }
  ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner));
  ASSERT_TRUE(QFile::copy(QStringLiteral(TARNWICK_FIXTURES "/tailscale_status_health.txt"),
                          script + QStringLiteral(".txt")));

  // Redirects only the allowlisted client path to the script, and isExecutableFile checks the real
  // file it resolves to, so the monitor believes the client is installed.
  const ExecutableResolver resolver = [script](const QString &path) {
    return path == tailscaleClientPath() ? script : path;
  };
  MonitorDoubles doubles;
  doubles.isExecutableFile = [resolver](const QString &path) {
    return path == tailscaleClientPath() && isExecutableFileAt(resolver(path));
  };
  MonitorServices services = doubles.services();
  // A real launcher, so the JSON read's deadline actually stops the hanging child instead of being
  // merely recorded.
  services.launcher = std::make_shared<LinuxProcessLauncher>(resolver);
  SystemMonitor monitor(services);

  // The cut-off JSON yields no peers, and the text read that follows still works after the stopped
  // child.
  EXPECT_TRUE(monitor.readTailscaleDevices().isEmpty());
  EXPECT_EQ(monitor.readTailscaleHealthIssues().size(), 2);
}

} // namespace
