// The Remote Macs page on the real window: tiles, the Remote Timeline, the
// Remote Detail card, the Tailscale panel, a scan against the loopback sshd,
// and the filled page at the window's minimum size.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <cmath>
#include <limits>

#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "support/layout_checks.h"
#include "support/ssh_server_fixture.h"
#include "support/store_steps.h"
#include "support/window_harness.h"
#include "ui/kit/card_summary.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/performance_graph.h"
#include "ui/shell/detail_pane.h"
#include "ui/shell/main_window.h"
#include "ui/workspaces/remote_host_card.h"
#include "ui/workspaces/remote_macs_page.h"
#include "ui/workspaces/remote_timeline_card.h"

namespace {

using Status = RemoteHealth::Status;
// Fixed clock value passed to WindowHarness and stamped on the sample snapshot, so the window's
// clock and the shown sample agree.
constexpr double kNow = 800000000.0;

// Builds a RemoteHealth whose id is the host plus "-id". It is online only when the status is
// reachable, and its recommendation and setup hint embed the host name, so tests can identify the
// detail card by its text. CPU and memory stay empty unless given.
RemoteHealth mac(const QString &host, Status status, std::optional<double> cpu = std::nullopt,
                 std::optional<double> memory = std::nullopt) {
  RemoteHealth h;
  h.id = host + QStringLiteral("-id");
  h.hostName = host;
  h.address = QStringLiteral("100.64.0.9");
  h.online = status == Status::reachable;
  h.status = status;
  h.cpuPercent = cpu;
  h.memoryPercent = memory;
  h.recommendation = QStringLiteral("Recommendation for ") + host + QLatin1Char('.');
  h.setupHint = QStringLiteral("Hint for ") + host + QLatin1Char('.');
  return h;
}

// Builds a TailDevice from its id, with id plus ".tail" as the name a peer row shows (checked as
// "peer00.tail" below) and "macOS" as the system. By default it has one address and no active
// path, magic flag, current address or relay.
TailDevice peer(const QString &id, bool online, bool active = false, bool magic = false,
                QList<QString> addresses = {QStringLiteral("100.64.0.1")},
                const QString &current = {}, const QString &relay = {}) {
  return TailDevice(id, id, id + QStringLiteral(".tail"), online, std::move(addresses),
                    QStringLiteral("macOS"), active, magic, current, relay);
}

// Each call draws a fresh random UUID, so no two points share an id; CPU is fixed at 10, and date
// and memory vary per test.
RemoteHistoryPoint point(const QString &host, double date, double memory) {
  return RemoteHistoryPoint(QUuid::createUuid(), host, date, 10, memory,
                            QStringLiteral("Reachable"));
}

// Snapshot handed to showRoute: 20% CPU, fixed memory and disk figures, sampled at kNow.
SystemSnapshot sample() {
  SystemSnapshot s;
  s.cpuPercent = 20;
  s.memory = MemorySnapshot(16, 8, 4, 2, 1, 40);
  s.disk = DiskSnapshot(500, 200);
  s.sampledAt = kNow;
  return s;
}

// The real window on a recorded store, showing the Remote Macs page.
struct Harness : WindowHarness {
  // Filled by the constructor through qobject_cast, so it stays null if the route's page is not a
  // RemoteMacsPage; the first test asserts this before going further.
  RemoteMacsPage *page = nullptr;

  // The lambda captures launcher by reference, so it relies on WindowHarness calling it before
  // this constructor returns; when a launcher is given it replaces the services' launcher, which
  // is how the SSH test routes scans to its wrapper.
  explicit Harness(std::shared_ptr<ProcessLauncher> launcher = nullptr)
      : WindowHarness(kNow, [&launcher](MonitorDoubles &, MonitorServices &services) {
          if (launcher) services.launcher = std::move(launcher);
        }) {
    showRoute(AppRoute::remoteMacs, sample());
    page =
        qobject_cast<RemoteMacsPage *>(window->detailPane()->workspacePage(AppRoute::remoteMacs));
  }

  SummaryCard *tile(const QString &name) const { return find<SummaryCard>(name); }
  // isVisibleTo(page) asks whether the widget would be visible once the page is, so the check does
  // not depend on the window being on screen; a missing widget counts as not shown.
  bool shown(const QString &name) const {
    const QWidget *widget = find(name);
    return widget && widget->isVisibleTo(page);
  }
  // Both lookups are dereferenced unchecked, so a renamed title or label crashes the test instead
  // of failing an expectation.
  QString detailTitle() const {
    return find("remote.detail.title")->findChild<QLabel *>("sectionTitle.title")->text();
  }
  QString detailSentence() const {
    return find<QWidget>("remote.detail")->findChild<QLabel *>("card.sentence")->text();
  }
  // findChildren promises no layout order, so the cards are sorted by their y position to match
  // the top-to-bottom order on screen.
  QList<RemoteHostCard *> cards() const {
    QList<RemoteHostCard *> ordered = page->findChildren<RemoteHostCard *>();
    std::sort(ordered.begin(), ordered.end(),
              [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    return ordered;
  }
};

// Reduces series to their ids in order, so series order can be compared as a QStringList.
QStringList ids(const QList<StableGraphSeries> &series) {
  QStringList names;
  for (const StableGraphSeries &line : series)
    names << line.id;
  return names;
}

TEST(RemoteMacsPage, EmptyStoreShowsZerosAndNoDetail) {
  Harness h;
  ASSERT_NE(h.page, nullptr);
  // Each row gives a tile's object name with the value and detail it must show before any scan or
  // peer list; the memory tile shows "0%" rather than a blank.
  const struct {
    const char *tile;
    QString value, detail;
  } tiles[] = {
      {"remote.reachable", "0", "0 remote Macs need attention."},
      {"remote.known-peers", "0", "Discovered from Tailscale status."},
      {"remote.highest-memory", "0%", "Highest pressure from the last remote scan."},
  };
  for (const auto &t : tiles) {
    SCOPED_TRACE(t.tile);
    EXPECT_EQ(h.tile(t.tile)->value(), t.value);
    EXPECT_EQ(h.tile(t.tile)->detail(), t.detail);
  }
  EXPECT_EQ(h.detailTitle(), "Remote Detail");
  EXPECT_EQ(h.detailSentence(), "Scan remote Macs, then inspect one machine here.");
  // With nothing scanned, the detail block, the host health section and the Tailscale health box
  // are all hidden, and only the empty-peers message shows.
  EXPECT_FALSE(h.shown("remote.detail.block"));
  EXPECT_FALSE(h.shown("remote.health")) << "no Remote Health title without scanned Macs";
  EXPECT_FALSE(h.shown("tailscale.health"));
  EXPECT_TRUE(h.shown("tailscale.peers.empty"));
  EXPECT_EQ(h.text("tailscale.peers.empty"), "No Tailscale peers were reported by the local CLI.");
  EXPECT_EQ(h.text("remote.timeline.caption"),
            "Run a remote scan to begin tracking remote CPU and memory trends.");
  EXPECT_FALSE(h.shown("remote.timeline.block"));
  // The key status label repeats the store's text unchanged.
  EXPECT_EQ(h.text("remote.setup.key-status"), h.monitor->localPublicKeyStatus());
}

TEST(RemoteMacsPage, WhileAScanRunsOnlyThePanelButtonIsDisabled) {
  Harness h;
  // A scan in progress relabels and disables the Tailscale panel's button only; the timeline's
  // scan button must stay visible and enabled.
  h.monitor->assignRemoteScanInProgress(true);
  auto *panelScan = h.find<QPushButton>("tailscale.scan");
  EXPECT_EQ(panelScan->text(), "Scanning");
  EXPECT_FALSE(panelScan->isEnabled());

  auto *timelineScan = h.find<QPushButton>("remote.timeline.scan");
  ASSERT_TRUE(timelineScan->isVisibleTo(h.page));
  ASSERT_TRUE(timelineScan->isEnabled());
  // With no online peers, the store answers with a message instead of starting a scan; that
  // message is what proves the click reached the store.
  timelineScan->click();
  EXPECT_EQ(h.monitor->lastAction(), "No online Tailscale Macs are available to scan.")
      << "the timeline's button asks the store for a scan";

  // Clearing the flag restores both the label and the enabled state of the panel button.
  h.monitor->assignRemoteScanInProgress(false);
  EXPECT_EQ(panelScan->text(), "Scan Remote Macs");
  EXPECT_TRUE(panelScan->isEnabled());
}

TEST(RemoteMacsPage, SummaryTilesCountAndRoundTheLastScan) {
  // NaN memory is treated like a missing figure and never becomes the highest value.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char *name;
    QList<RemoteHealth> health;
    QString reachable, attention, highest;
  } cases[] = {
      {"one unreachable",
       {mac("a", Status::connectionBlocked)},
       "0",
       "1 remote Mac need attention.",
       "0%"},
      {"halves round away",
       {mac("a", Status::reachable, 5, 41.4), mac("b", Status::reachable, 5, 41.5),
        mac("c", Status::authNeeded)},
       "2",
       "1 remote Mac need attention.",
       "42%"},
      {"no figure is skipped, not a number too",
       {mac("a", Status::reachable, 5, nan), mac("b", Status::reachable, 5, 7.2),
        mac("c", Status::hostKeyIssue), mac("d", Status::unknown)},
       "2",
       "2 remote Macs need attention.",
       "7%"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // One online peer is passed, so tile 1 (known peers) is "1" in every case. Tile 0 counts
    // reachable hosts and, in its detail, the rest; tile 2 shows the highest memory. In "halves
    // round away", 41.5 beats 41.4 and rounds to 42%. In the NaN case, 7.2 is the only figure and
    // shows as 7%.
    const auto tiles = remoteSummaryTiles(c.health, {peer("x", true)});
    EXPECT_EQ(tiles[0].value, c.reachable);
    EXPECT_EQ(tiles[0].detail, c.attention);
    EXPECT_EQ(tiles[1].value, "1");
    EXPECT_EQ(tiles[2].value, c.highest);
  }
}

TEST(RemoteMacsPage, OneUnreachableMacOffersItsReportButNotRemoteSafe) {
  Harness h;
  RemoteHealth down = mac("studio.tail", Status::authNeeded);
  // A single auth-needed Mac counts as needing attention. The detail card falls back to it, and
  // its recommendation becomes the detail sentence.
  h.monitor->assignRemoteHealth({down});
  EXPECT_EQ(h.tile("remote.reachable")->value(), "0");
  EXPECT_EQ(h.tile("remote.reachable")->detail(), "1 remote Mac need attention.");
  EXPECT_EQ(h.detailTitle(), "Remote Detail: studio.tail");
  EXPECT_EQ(h.detailSentence(), "Recommendation for studio.tail.");

  // A profile with no nickname or role and a fractional threshold.
  RemoteProfileMap profiles;
  // With an empty nickname and role, the profile tile shows the host name and "Mac"; the 82.9
  // threshold prints as 82, cut rather than rounded.
  profiles.insert("studio.tail", RemoteProfile("studio.tail", "", "", 82.9, false));
  h.monitor->assignRemoteProfiles(profiles);
  // Without CPU or memory figures, the Load tile reads 0% for both.
  const struct {
    const char *tile;
    QString value, detail;
  } tiles[] = {
      {"remote.detail.profile", "studio.tail", "Mac · warn at 82%"},
      {"remote.detail.status", "Auth Needed", "Hint for studio.tail."},
      {"remote.detail.load", "0% CPU", "Memory 0%"},
  };
  for (const auto &t : tiles) {
    SCOPED_TRACE(t.tile);
    EXPECT_EQ(h.tile(t.tile)->value(), t.value);
    EXPECT_EQ(h.tile(t.tile)->detail(), t.detail);
  }

  auto *remoteSafe = h.find<QPushButton>("remote.detail.remote-safe");
  auto *copyReport = h.find<QPushButton>("remote.detail.copy-report");
  // Remote Safe needs a reachable Mac, but the report can be copied for any host; the copied text
  // must name the host.
  EXPECT_FALSE(remoteSafe->isEnabled());
  ASSERT_TRUE(copyReport->isEnabled());
  copyReport->click();
  EXPECT_TRUE(h.doubles.clipboard->text().contains("studio.tail"));

  // Reachable with figures: Remote Safe opens, Load rounds half away.
  h.monitor->assignRemoteHealth({mac("studio.tail", Status::reachable, 12.5, 61.49)});
  // The same host now scans reachable with figures: 12.5 CPU rounds half away to 13%, and 61.49
  // memory rounds down to 61%.
  EXPECT_TRUE(remoteSafe->isEnabled());
  EXPECT_EQ(h.tile("remote.detail.load")->value(), "13% CPU");
  EXPECT_EQ(h.tile("remote.detail.load")->detail(), "Memory 61%");
}

TEST(RemoteMacsPage, DetailFollowsTheSelectionAndFallsBackToTheFirstMac) {
  Harness h;
  // The selection is compared with the host name, not the "-id" field: "second" matches exactly,
  // "Second" differs in case and an unknown host is absent, so both fall back to the first Mac, as
  // does no selection.
  h.monitor->assignRemoteHealth(
      {mac("first", Status::reachable), mac("second", Status::reachable)});
  const struct {
    std::optional<QString> selected;
    QString title;
  } cases[] = {
      {std::nullopt, "Remote Detail: first"},
      {QStringLiteral("second"), "Remote Detail: second"},
      {QStringLiteral("Second"), "Remote Detail: first"}, // exact match only
      {QStringLiteral("gone.tail"), "Remote Detail: first"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.selected.value_or("none").toStdString());
    h.monitor->assignSelectedRemoteID(c.selected);
    EXPECT_EQ(h.detailTitle(), c.title);
  }
  // After a new scan without the selected host, the first host shows.
  h.monitor->assignSelectedRemoteID(QStringLiteral("second"));
  // The new scan lacks "second", so the detail shows the scan's first entry, "third", even though
  // it has no address.
  h.monitor->assignRemoteHealth({mac("third", Status::noAddress), mac("first", Status::reachable)});
  EXPECT_EQ(h.detailTitle(), "Remote Detail: third");
}

TEST(RemoteTimeline, SeriesTakeTheNewestEightySamplesPerHostInOrder) {
  // 100 samples: the first 20 belong to a host that must not be drawn.
  QList<RemoteHistoryPoint> history;
  // Point i has date and memory i; indices 0 to 19 belong to "old". Only the newest 80 samples
  // overall survive, so "old" vanishes entirely and "kept" starts at memory 20.
  for (int i = 0; i < 100; ++i)
    history << point(i < 20 ? QStringLiteral("old") : QStringLiteral("kept"), i, i);
  QList<StableGraphSeries> series = remoteTimelineSeries(history);
  ASSERT_EQ(ids(series), QStringList{"kept"});
  EXPECT_EQ(series[0].values.size(), 80);
  EXPECT_EQ(series[0].values.first(), 20);
  // Timeline lines are drawn without a filled area.
  EXPECT_FALSE(series[0].fillsArea);

  // Names in code-point order, capitals first; dates put a host's line in order.
  series = remoteTimelineSeries({point("beta", 1, 1), point("alpha", 5, 50), point("Alpha", 1, 1),
                                 point("alpha", 2, 20), point("alpha", 2, 21)});
  const QList<QColor> palette = remoteTimelinePalette();
  // Ids sort by code point, so "Alpha" comes before "alpha". The alpha points, dated 5, 2 and 2,
  // sort to memories 20, 21, 50, and the two date-2 points keep their input order here.
  ASSERT_EQ(ids(series), (QStringList{"Alpha", "alpha", "beta"}));
  EXPECT_EQ(series[1].values, (QList<double>{20, 21, 50}));
  // Colours follow series position in the palette, so the first three series take its first three
  // entries.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(series[i].color, palette[i]) << i;
  EXPECT_EQ(palette[0], TarnTheme::accent());
  EXPECT_EQ(palette[1], SystemStyle::orange());
  EXPECT_EQ(palette[2], TarnTheme::mint());

  QList<RemoteHistoryPoint> six;
  for (const char *host : {"h1", "h2", "h3", "h4", "h5", "h6"})
    six << point(host, 1, 1);
  series = remoteTimelineSeries(six);
  ASSERT_EQ(series.size(), 6);
  // Colour assignment wraps around: the sixth host reuses the first colour while the fifth does
  // not.
  EXPECT_EQ(series[5].color, palette[0]) << "the sixth host takes the first colour again";
  EXPECT_NE(series[4].color, palette[0]);
}

TEST(RemoteTimeline, CardCountsEverySampleAndDrawsTheNewest) {
  Harness h;
  QList<RemoteHistoryPoint> history;
  // Even indices go to "Alpha" and odd ones to "beta", 50 each, dated and valued by index.
  for (int i = 0; i < 100; ++i)
    history << point(i % 2 ? QStringLiteral("beta") : QStringLiteral("Alpha"), i, i);
  h.monitor->assignRemoteHistory(history);
  // The caption counts every retained sample (100), while the graph draws only 80. Once history
  // exists the timeline's scan button is hidden.
  EXPECT_EQ(h.text("remote.timeline.caption"), "100 remote samples retained across recent scans.");
  EXPECT_FALSE(h.shown("remote.timeline.scan"));
  ASSERT_TRUE(h.shown("remote.timeline.block"));

  StableLineGraph *graph = h.page->timeline()->graph();
  // The card's graph must hold exactly what remoteTimelineSeries computes, so the cap and ordering
  // tested above apply on screen too.
  EXPECT_EQ(graph->series(), remoteTimelineSeries(history));
  qsizetype drawn = 0;
  for (const StableGraphSeries &line : graph->series())
    drawn += line.values.size();
  EXPECT_EQ(drawn, 80);
  // The timeline graph carries no warning threshold and no event markers.
  EXPECT_FALSE(graph->warningThreshold().has_value());
  EXPECT_TRUE(graph->eventFractions().isEmpty());

  QStringList legend;
  for (auto *entry : h.find("remote.timeline.legend")->findChildren<ElidingLabel *>())
    legend << entry->fullText();
  // The legend lists hosts in series order, by their full names.
  EXPECT_EQ(legend, (QStringList{"Alpha", "beta"}));
}

// What the legend shows, not the name it keeps: a host name with room to
// spare is drawn whole, on Remote Macs and on History alike.
TEST(RemoteTimeline, LegendShowsEveryNameWholeWhenThereIsRoom) {
  Harness h;
  // The window is made large so that every legend entry has room; six hosts each get five of the
  // 30 points.
  h.window->resize(1440, 900);
  QList<RemoteHistoryPoint> history;
  const QStringList hosts{"Alpha", "d-host", "beta-mini", "Studio.local", "m", "WWW"};
  for (int i = 0; i < 30; ++i)
    history << point(hosts[i % hosts.size()], i, 30 + i);
  h.monitor->assignRemoteHistory(history);
  for (AppRoute route : {AppRoute::remoteMacs, AppRoute::history}) {
    SCOPED_TRACE(rawValue(route).toStdString());
    // The same legend appears on the History route, so both pages are checked after the layout
    // settles.
    h.monitor->assignSelectedRoute(route);
    layout_checks::settleLayout();
    QWidget *page = h.window->detailPane()->routePage(route)->widget();
    const auto legend =
        page->findChild<QWidget *>("remote.timeline.legend")->findChildren<ElidingLabel *>();
    ASSERT_EQ(legend.size(), hosts.size());
    for (const ElidingLabel *host : legend)
      EXPECT_EQ(host->text().toStdString(), host->fullText().toStdString());
  }
}

TEST(TailscalePanel, PeerPathAndAddressLines) {
  const struct {
    const char *name;
    TailDevice device;
    QString path;
  } cases[] = {
      {"online without a path", peer("a", true), "Listed online, but no active path yet"},
      {"offline but active", peer("b", false, true, false, {}, "1.2.3.4:41641"),
       "Tailscale path: 1.2.3.4:41641"},
      {"relay when no address", peer("c", true, true, false, {}, "", "fra"),
       "Tailscale path: relay fra"},
      {"magic socket, nothing known", peer("d", true, false, true), "Tailscale path: path active"},
      {"offline", peer("e", false), "Offline"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tailPeerPathLine(c.device), c.path);
  }
  // The address line is the system name plus the first address only, or "no address" for an empty
  // list; the IPv6 second address is not shown.
  EXPECT_EQ(tailPeerAddressLine(peer("f", true, false, false, {})), "macOS · no address");
  EXPECT_EQ(tailPeerAddressLine(peer("g", true, false, false, {"100.1.1.1", "fd7a::1"})),
            "macOS · 100.1.1.1");
}

TEST(TailscalePanel, ListsTwelvePeersWithTheirDotsAndCountsAll) {
  Harness h;
  QList<TailDevice> peers;
  // Names are zero-padded to two digits (peer00 to peer14), and only peer01 is offline.
  for (int i = 0; i < 15; ++i)
    peers << peer(QStringLiteral("peer%1").arg(i, 2, 10, QLatin1Char('0')), i != 1);
  h.monitor->assignTailDevices(peers);
  // The known-peers tile counts all 15 peers, although the panel lists only 12 rows.
  EXPECT_EQ(h.tile("remote.known-peers")->value(), "15");
  EXPECT_FALSE(h.shown("tailscale.peers.empty"));
  const QList<QWidget *> rows =
      h.find("tailscale.peers")->findChildren<QWidget *>("tailscale.peer");
  ASSERT_EQ(rows.size(), 12);
  auto dot = [&](int row) {
    return rows[row]
        ->findChild<QWidget *>("tailscale.peer.dot")
        ->property("dotColor")
        .value<QColor>();
  };
  // Online peers get the good colour for their dot and offline ones the secondary colour.
  EXPECT_EQ(dot(0), TarnTheme::good());
  EXPECT_EQ(dot(1), SystemStyle::secondary());
  EXPECT_EQ(rows[0]->findChild<ElidingLabel *>("tailscale.peer.name")->fullText(), "peer00.tail");

  // A refresh keeps the rows of peers still listed.
  QWidget *kept = rows[3];
  peers[3].online = false;
  h.monitor->assignTailDevices(peers);
  EXPECT_EQ(h.find("tailscale.peers")->findChildren<QWidget *>("tailscale.peer").size(), 12);
  EXPECT_EQ(kept->findChild<ElidingLabel *>("tailscale.peer.path")->fullText(), "Offline");
}

TEST(TailscalePanel, HealthBoxShowsThreeLinesAndCopiesTheTestCommand) {
  Harness h;
  // Five issues are given, but only the first three labels are visible; the rest stay hidden.
  h.monitor->assignTailscaleHealthIssues({"one", "two", "three", "four", "five"});
  ASSERT_TRUE(h.shown("tailscale.health"));
  QStringList shownLines;
  for (QLabel *line : h.find("tailscale.health")->findChildren<QLabel *>("tailscale.health.issue"))
    if (line->isVisibleTo(h.page)) shownLines << line->text();
  EXPECT_EQ(shownLines, (QStringList{"one", "two", "three"}));

  const qsizetype events = h.monitor->activityLog().size();
  auto *copy = h.find<QPushButton>("tailscale.health.copy-test");
  // Two clicks, yet the activity log length must not change, while lastAction and the clipboard
  // both update.
  copy->click();
  copy->click();
  EXPECT_EQ(h.doubles.clipboard->text(), "tailscale status && tailscale netcheck");
  EXPECT_EQ(h.monitor->lastAction(), "Copied Tailscale health command.");
  EXPECT_EQ(h.monitor->activityLog().size(), events) << "the copy is not logged";

  // An empty issue list hides the whole health box.
  h.monitor->assignTailscaleHealthIssues({});
  EXPECT_FALSE(h.shown("tailscale.health"));
}

TEST(TailscalePanel, ChecklistButtonsOpenSettingsOnTheLastTabAndCopyTheKey) {
  Harness h;
  h.monitor->assignSettingsTab(QStringLiteral("Safety"));
  // The markup-like text must display literally, which the PlainText format check confirms.
  h.monitor->assignLocalPublicKeyStatus(QStringLiteral("No SSH public key found <b>yet</b>."));
  EXPECT_EQ(h.text("remote.setup.key-status"), "No SSH public key found <b>yet</b>.");
  EXPECT_EQ(h.find<QLabel>("remote.setup.key-status")->textFormat(), Qt::PlainText);

  // Settings opens on the tab already assigned ("Safety") rather than a default; showSettings is
  // reset afterwards so later steps start clean.
  h.find<QPushButton>("remote.setup.ssh-settings")->click();
  EXPECT_TRUE(h.monitor->showSettings());
  EXPECT_EQ(h.monitor->settingsTab(), "Safety");
  h.monitor->assignShowSettings(false);

  // With no key available, the copy button puts the key generation command on the clipboard
  // instead.
  h.find<QPushButton>("remote.setup.copy-key")->click();
  EXPECT_EQ(h.monitor->lastAction(), "Copied SSH key generation command.");
}

TEST(TailscalePanel, HostCardsFollowTheScanOrderAndKeepTheirWidgets) {
  Harness h;
  // Cards follow the scan's order (b before a), not alphabetical order, and are looked up by the
  // RemoteHealth id.
  h.monitor->assignRemoteHealth({mac("b", Status::reachable), mac("a", Status::noAddress)});
  ASSERT_TRUE(h.shown("remote.health"));
  QList<RemoteHostCard *> cards = h.cards();
  ASSERT_EQ(cards.size(), 2);
  EXPECT_EQ(cards[0]->health().hostName, "b");
  EXPECT_EQ(cards[1]->health().hostName, "a");
  RemoteHostCard *a = h.page->hostCard("a-id");

  // The next scan reorders and changes figures; the card of "a" stays.
  h.monitor->assignRemoteHealth({mac("a", Status::reachable, 9, 9), mac("c", Status::unknown)});
  // Lets queued events run before card positions are read.
  QCoreApplication::processEvents();
  cards = h.cards();
  ASSERT_EQ(cards.size(), 2);
  // The card for "a" is the same widget as before, moved to the top and updated to reachable. The
  // card for "b", which is no longer scanned, is gone, and "c" gets a new card.
  EXPECT_EQ(cards[0], a);
  EXPECT_EQ(a->health().status, Status::reachable);
  EXPECT_EQ(cards[1]->health().hostName, "c");
  EXPECT_EQ(h.page->hostCard("b-id"), nullptr);

  // An empty scan hides the Remote Health section.
  h.monitor->assignRemoteHealth({});
  EXPECT_FALSE(h.shown("remote.health"));
}

// A scan from the page against the real sshd on 127.0.0.1, which answers as
// a Linux peer of the tailnet.
class RemoteMacsPageSSH : public sshd_fixture::SSHServerFixture {};

TEST_F(RemoteMacsPageSSH, ScanFromThePageThenInspectShowsTheReachablePeer) {
  // The wrapper runs ssh against the fixture's port with its client key and known_hosts, and
  // becomes the launcher, so the page's scan reaches the loopback sshd.
  const QString wrapper = sshWrapper("page_scan", port_, path("client_key"), path("known_hosts"));
  Harness h(launcherFor(wrapper));
  // The SSH username must be the local user that the fixture's sshd accepts.
  h.monitor->assignSshUsername(sshd_fixture::currentUserName());
  // The first peer has no address, so the detail card starts on it.
  h.monitor->assignTailDevices(
      {TailDevice("lost", "lost", "lost.tail", true, {}, "macOS", false, false, "", ""),
       TailDevice("node", "node", "node.tail", true, {"127.0.0.1"}, "macOS", true, true, "", "")});

  // The button disables as soon as it is clicked; settleStore waits for the asynchronous scan, and
  // the processEvents pass lets the page catch up before the flag is read.
  h.find<QPushButton>("tailscale.scan")->click();
  EXPECT_FALSE(h.find<QPushButton>("tailscale.scan")->isEnabled());
  settleStore(*h.monitor);
  QCoreApplication::processEvents();
  EXPECT_FALSE(h.monitor->remoteScanInProgress());

  // hostCard is keyed by the device id "node"; lastAction is printed on failure to explain a
  // missing card.
  RemoteHostCard *card = h.page->hostCard("node");
  ASSERT_NE(card, nullptr) << h.monitor->lastAction().toStdString();
  EXPECT_EQ(card->health().status, Status::reachable) << card->health().summary.toStdString();
  // "node" is reachable while "lost" has no address and needs attention. The scan leaves one
  // history sample, and the detail still shows the first scanned entry, "lost.tail".
  EXPECT_EQ(h.tile("remote.reachable")->value(), "1");
  EXPECT_EQ(h.tile("remote.reachable")->detail(), "1 remote Mac need attention.");
  EXPECT_EQ(h.text("remote.timeline.caption"), "1 remote samples retained across recent scans.");
  EXPECT_EQ(h.detailTitle(), "Remote Detail: lost.tail");

  // Inspect on the card; the way the card's button does it when it has none yet.
  QPushButton *inspect = nullptr;
  // The card's own Inspect button is used if it has one; otherwise the host is selected by host
  // name, which is how selection matches.
  for (QPushButton *button : card->findChildren<QPushButton *>())
    if (button->text() == "Inspect") inspect = button;
  if (inspect)
    inspect->click();
  else
    h.monitor->assignSelectedRemoteID(card->health().hostName);
  EXPECT_EQ(h.detailTitle(), "Remote Detail: node.tail");
  EXPECT_EQ(h.tile("remote.detail.status")->value(), "Reachable");
  EXPECT_EQ(h.tile("remote.detail.status")->detail(),
            "SSH is configured and remote metrics are available.");
  EXPECT_TRUE(h.find<QPushButton>("remote.detail.remote-safe")->isEnabled());
}

// The page with every part filled, at the window's minimum size.
TEST(RemoteMacsPageLayout, FilledPageFitsAtTheMinimumSize) {
  Harness h;
  QList<RemoteHealth> health;
  // One reachable host and three kinds of failure, so the host cards show both the healthy and the
  // failing layouts.
  const Status statuses[] = {Status::reachable, Status::noTailnetPath, Status::hostKeyIssue,
                             Status::authNeeded};
  for (int i = 0; i < 4; ++i) {
    // Long host names and long recommendation and hint sentences stress wrapping and elision; CPU
    // runs 40 to 43 and memory 55.5 to 58.5.
    RemoteHealth m = mac(QStringLiteral("studio-%1-with-a-rather-long-host-name.tail").arg(i),
                         statuses[i], 40.0 + i, 55.5 + i);
    m.recommendation = QStringLiteral("Memory pressure on this Mac stays high across several "
                                      "scans; review the heaviest app group before purging.");
    m.setupHint = QStringLiteral("On the remote Mac, enable System Settings > General > Sharing "
                                 "> Remote Login, then retry 100.64.0.9.");
    health << m;
  }
  QList<TailDevice> peers;
  // Every third peer is offline, even-numbered peers are active, and each has a relay and its own
  // address, so all path and dot variants appear among the 12 listed rows.
  for (int i = 0; i < 15; ++i)
    peers << peer(QStringLiteral("peer-%1-long-device-name").arg(i), i % 3 != 0, i % 2 == 0, false,
                  {QStringLiteral("100.64.0.%1").arg(i)}, {}, QStringLiteral("fra"));
  QList<RemoteHistoryPoint> history;
  // 100 points spread over six hosts, with memory cycling through 30 to 69.
  for (int i = 0; i < 100; ++i)
    history << point(QStringLiteral("host-%1").arg(i % 6), i, 30 + i % 40);
  h.monitor->assignRemoteHealth(health);
  h.monitor->assignTailDevices(peers);
  h.monitor->assignTailscaleHealthIssues(
      {"Tailscale could not connect to the coordination server; some peers may be unreachable.",
       "DNS configuration is managed by another program.", "Key expiry is near.",
       "A fourth line."});
  h.monitor->assignRemoteHistory(history);
  h.monitor->assignLocalPublicKeyStatus(
      QStringLiteral("Found this Mac's SSH public key at ~/.ssh/id_ed25519.pub."));

  // The page is laid out at the window's smallest allowed size; screenshots of the window and the
  // page are saved for inspection.
  h.window->resize(h.window->minimumSize());
  layout_checks::settleLayout();
  layout_checks::saveShot(h.window.get(), QStringLiteral("remote-macs-minimum"));
  layout_checks::saveShot(h.page, QStringLiteral("remote-macs-page-minimum"));

  QWidget *viewport = h.window->detailPane()->routePage(AppRoute::remoteMacs)->viewport();
  const QRect pageRect(h.page->mapTo(h.window.get(), QPoint(0, 0)), h.page->size());
  // The page's right edge must not pass the viewport's, so the page never needs horizontal
  // scrolling.
  EXPECT_LE(pageRect.right(), viewport->mapTo(h.window.get(), QPoint(0, 0)).x() + viewport->width())
      << "the page is wider than its scroll area";
  layout_checks::expectNothingCutOrOverlapping(h.page, h.window.get(), pageRect);
  const auto legend = h.find("remote.timeline.legend")->findChildren<ElidingLabel *>();
  // Even at the minimum size, the six short host names in the legend fit without eliding.
  ASSERT_EQ(legend.size(), 6);
  for (const ElidingLabel *host : legend)
    EXPECT_EQ(host->text(), host->fullText()) << "a short host name is shown whole";
}

} // namespace
