/*
 * Builds and refreshes the Remote Macs page: three summary tiles, the timeline card, a detail card
 * for one chosen Mac, and a Tailscale panel holding the peer list, local health issues, the setup
 * checklist and the Remote Health list of host cards. The free functions turn the monitor's
 * records into tile and line texts, and the page widgets only display them. The constructor builds
 * every block before calling sync(), and each later sync() reads the monitor afresh and restates
 * every block. Buttons act only through monitor operations, and the detail buttons act on shown_,
 * the record chosen at the last syncDetail().
 */
#include "ui/workspaces/remote_macs_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "model/values.h"
#include "monitor/system_monitor.h"
#include "ui/kit/card_section_title.h"
#include "ui/kit/card_summary.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/symbol_icon.h"
#include "ui/workspaces/remote_host_card.h"
#include "ui/workspaces/remote_timeline_card.h"

namespace {

// Copied by the Copy Health Test button; with the shell's `&&`, the netcheck part runs only if
// `tailscale status` succeeds.
const QString kHealthCommand = QStringLiteral("tailscale status && tailscale netcheck");

// An optional figure as a whole percentage: absent reads 0%, a figure that is
// not a number reads "--%".
QString roundedPercent(const std::optional<double> &value) {
  return wholePercent(value.value_or(0));
}

// A rounded rectangle of corner radius 8 in one colour, without stroke.
class TintedPanel : public QFrame {
public:
  // The padding goes into the frame's contents margins, so a layout set on the panel with zero
  // margins of its own still sits that far inside the painted fill.
  TintedPanel(QColor fill, int padding, QWidget *parent) : QFrame(parent), fill_(fill) {
    setContentsMargins(padding, padding, padding, padding);
  }

protected:
  // Only the fill is painted, because QFrame's own paintEvent is never called, so no frame line is
  // drawn.
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
  }

private:
  QColor fill_;
};

// A button in the small control size.
QPushButton *smallButton(const QString &title, const QString &symbol, QWidget *parent) {
  // Takes the usual labelled button and only shrinks its font to Caption and its icon to 13 by 13.
  QPushButton *button = labelledButton(title, symbol, parent);
  button->setFont(SystemStyle::font(SystemStyle::TextStyle::Caption));
  button->setIconSize(QSize(13, 13));
  return button;
}

// The label is really an ElidingLabel returned as a QLabel, so updatePeerRow can still find it
// later with findChild<ElidingLabel *>.
QLabel *secondaryLine(SystemStyle::TextStyle style, QWidget *parent) {
  auto *label = new ElidingLabel(1, parent);
  label->setFont(SystemStyle::font(style));
  setForeground(label, SystemStyle::secondary());
  return label;
}

// The row holds no data of its own. updatePeerRow finds its parts again by these object names, so
// any name changed here must change there too. The dot starts with an empty QColor until the first
// update gives it a colour.
QWidget *makePeerRow(QWidget *parent) {
  auto *row = innerPanel(12, parent);
  row->setObjectName(QStringLiteral("tailscale.peer"));
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  auto *dot = new ColorDot(10, QColor(), row);
  dot->setObjectName(QStringLiteral("tailscale.peer.dot"));
  layout->addWidget(dot, 0, Qt::AlignVCenter);
  auto *lines = new QVBoxLayout;
  lines->setSpacing(3);
  auto *name = new ElidingLabel(1, row);
  name->setObjectName(QStringLiteral("tailscale.peer.name"));
  QFont medium = SystemStyle::font(SystemStyle::TextStyle::Body);
  medium.setWeight(QFont::Medium);
  name->setFont(medium);
  lines->addWidget(name);
  auto *address = secondaryLine(SystemStyle::TextStyle::Caption, row);
  address->setObjectName(QStringLiteral("tailscale.peer.address"));
  lines->addWidget(address);
  auto *path = secondaryLine(SystemStyle::TextStyle::Caption, row);
  path->setObjectName(QStringLiteral("tailscale.peer.path"));
  lines->addWidget(path);
  layout->addLayout(lines, 1);
  return row;
}

// Expects a row made by makePeerRow, because each findChild result is used directly.
void updatePeerRow(QWidget *row, const TailDevice &peer) {
  // The dot is looked up as a plain QWidget and cast to ColorDot. Online peers get the good colour
  // and all others the secondary one.
  static_cast<ColorDot *>(row->findChild<QWidget *>(QStringLiteral("tailscale.peer.dot")))
      ->setColor(peer.online ? TarnTheme::good() : SystemStyle::secondary());
  row->findChild<ElidingLabel *>(QStringLiteral("tailscale.peer.name"))->setFullText(peer.hostName);
  row->findChild<ElidingLabel *>(QStringLiteral("tailscale.peer.address"))
      ->setFullText(tailPeerAddressLine(peer));
  row->findChild<ElidingLabel *>(QStringLiteral("tailscale.peer.path"))
      ->setFullText(tailPeerPathLine(peer));
}

} // namespace

// Every record whose status is not reachable counts as needing attention. With four records and
// one reachable, the tiles read "1" with "3 remote Macs need attention.". Known Peers counts every
// peer, even though the peer list shows at most kTailPeerRows of them. Highest Memory is the
// largest finite memory figure, and it stays empty when no record has one.
std::array<StatusTile, 3> remoteSummaryTiles(const QList<RemoteHealth> &health,
                                             const QList<TailDevice> &peers) {
  qsizetype reachable = 0;
  std::optional<double> highest;
  for (const RemoteHealth &mac : health) {
    if (mac.status == RemoteHealth::Status::reachable) ++reachable;
    // A figure that is not a number is no figure: it cannot be the highest.
    if (mac.memoryPercent && std::isfinite(*mac.memoryPercent) &&
        (!highest || *mac.memoryPercent > *highest))
      highest = mac.memoryPercent;
  }
  const qsizetype attention = health.size() - reachable;
  // The tile order must match the object names in buildTiles, which pairs them by index.
  return {{
      {QStringLiteral("Reachable"), QString::number(reachable),
       QString::number(attention) +
           (attention == 1 ? QStringLiteral(" remote Mac") : QStringLiteral(" remote Macs")) +
           QStringLiteral(" need attention.")},
      {QStringLiteral("Known Peers"), QString::number(peers.size()),
       QStringLiteral("Discovered from Tailscale status.")},
      {QStringLiteral("Highest Memory"), roundedPercent(highest),
       QStringLiteral("Highest pressure from the last remote scan.")},
  }};
}

// The selection is matched against hostName, not against id. With no selection, or a selection
// that matches no record, the first record is used, and an empty list gives nothing.
std::optional<RemoteHealth> chosenRemoteMac(const QList<RemoteHealth> &health,
                                            const std::optional<QString> &selectedRemoteID) {
  if (health.isEmpty()) return std::nullopt;
  if (selectedRemoteID)
    for (const RemoteHealth &mac : health)
      if (mac.hostName == *selectedRemoteID) return mac;
  return health.first();
}

std::array<StatusTile, 3> remoteDetailTiles(const RemoteHealth &health,
                                            const RemoteProfile &profile) {
  // An empty role reads "Mac" and an empty nickname falls back to the host name. The threshold
  // goes through truncateToInt64 before it is formatted, so the text shows a whole number followed
  // by "%".
  const QString role = profile.role.isEmpty() ? QStringLiteral("Mac") : profile.role;
  return {{
      {QStringLiteral("Profile"), profile.nickname.isEmpty() ? health.hostName : profile.nickname,
       role + QStringLiteral(" · warn at ") +
           QString::number(truncateToInt64(profile.warningThreshold)) + QLatin1Char('%')},
      {QStringLiteral("Status"), rawValue(health.status), health.setupHint},
      {QStringLiteral("Load"), roundedPercent(health.cpuPercent) + QStringLiteral(" CPU"),
       QStringLiteral("Memory ") + roundedPercent(health.memoryPercent)},
  }};
}

// Uses only the first address. For example, os "macOS" with no addresses reads "macOS · no
// address".
QString tailPeerAddressLine(const TailDevice &peer) {
  return peer.os + QStringLiteral(" · ") +
         (peer.addresses.isEmpty() ? QStringLiteral("no address") : peer.addresses.first());
}

// The path checks come before the online check, so a peer with an active or magic-socket path gets
// a path line even when it is not listed online. Within the path line, the current address wins
// over the relay, and the relay wins over the plain "path active".
QString tailPeerPathLine(const TailDevice &peer) {
  if (peer.active || peer.inMagicSock) {
    const QString path = !peer.currentAddress.isEmpty() ? peer.currentAddress
                         : !peer.relay.isEmpty()        ? QStringLiteral("relay ") + peer.relay
                                                        : QStringLiteral("path active");
    return QStringLiteral("Tailscale path: ") + path;
  }
  if (peer.online) return QStringLiteral("Listed online, but no active path yet");
  return QStringLiteral("Offline");
}

// The blocks are added top to bottom in page order. sync() has to come last because it uses the
// tiles, the timeline, the detail card and every panel widget built here.
RemoteMacsPage::RemoteMacsPage(SystemMonitor &monitor, QWidget *parent)
    : WorkspacePage(parent), monitor_(monitor) {
  setObjectName(QStringLiteral("page.remoteMacs"));
  auto *blocks = new QVBoxLayout(this);
  blocks->setContentsMargins(0, 0, 0, 0);
  blocks->setSpacing(18);
  blocks->addWidget(buildTiles());
  timeline_ = new RemoteTimelineCard(monitor_, this);
  blocks->addWidget(timeline_);
  blocks->addWidget(buildDetail());
  blocks->addWidget(buildTailscalePanel());
  sync();
}

// Three tiles paired with three object names by index. They stay blank until sync() sets their
// content.
QWidget *RemoteMacsPage::buildTiles() {
  auto *tiles = new QWidget(this);
  tiles->setObjectName(QStringLiteral("remote.tiles"));
  auto *stack = new QVBoxLayout(tiles);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(10);
  const char *names[] = {"remote.reachable", "remote.known-peers", "remote.highest-memory"};
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    tiles_[i] = new SummaryCard({}, {}, {}, tiles);
    tiles_[i]->setObjectName(QString::fromLatin1(names[i]));
    stack->addWidget(tiles_[i]);
  }
  return tiles;
}

// The detail block is hidden by syncDetail whenever no Mac is chosen, leaving only the title and
// sentence.
WorkspaceCard *RemoteMacsPage::buildDetail() {
  detail_ =
      new WorkspaceCard(QStringLiteral("Remote Detail"), QStringLiteral("desktopcomputer"), this);
  detail_->setObjectName(QStringLiteral("remote.detail"));
  detail_->setSentence({});
  detail_->titleRow()->setObjectName(QStringLiteral("remote.detail.title"));

  detailBlock_ = new QWidget(detail_);
  detailBlock_->setObjectName(QStringLiteral("remote.detail.block"));
  auto *stack = new QVBoxLayout(detailBlock_);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(10);
  const char *names[] = {"remote.detail.profile", "remote.detail.status", "remote.detail.load"};
  for (std::size_t i = 0; i < detailTiles_.size(); ++i) {
    detailTiles_[i] = new SummaryCard({}, {}, {}, detailBlock_);
    detailTiles_[i]->setObjectName(QString::fromLatin1(names[i]));
    stack->addWidget(detailTiles_[i]);
  }
  auto *buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  auto *copyReport =
      labelledButton(QStringLiteral("Copy Report"), QStringLiteral("doc.on.doc"), detailBlock_);
  copyReport->setObjectName(QStringLiteral("remote.detail.copy-report"));
  remoteSafe_ =
      labelledButton(QStringLiteral("Remote Safe"), QStringLiteral("wand.and.stars"), detailBlock_);
  remoteSafe_->setObjectName(QStringLiteral("remote.detail.remote-safe"));
  buttons->addWidget(copyReport);
  buttons->addWidget(remoteSafe_);
  buttons->addStretch(1);
  stack->addLayout(buttons);
  // Both handlers act on the copy of the record chosen at the last sync, and a click does nothing
  // when there is none.
  connect(copyReport, &QPushButton::clicked, this, [this] {
    if (shown_) monitor_.copyRemoteReport(*shown_);
  });
  connect(remoteSafe_, &QPushButton::clicked, this, [this] {
    if (shown_) monitor_.remoteOptimizeSafely(*shown_);
  });
  detail_->addWidget(detailBlock_);
  return detail_;
}

// The panel is stacked in six parts, in the order the numbered comments below follow.
QWidget *RemoteMacsPage::buildTailscalePanel() {
  auto *panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("tailscale.panel"));
  auto *parts = new QVBoxLayout(panel);
  parts->setContentsMargins(0, 0, 0, 0);
  parts->setSpacing(10);

  // 1. The action row, at the trailing edge.
  auto *actions = new QHBoxLayout;
  actions->addStretch(1);
  scan_ = labelledButton(QStringLiteral("Scan Remote Macs"),
                         QStringLiteral("antenna.radiowaves.left.and.right"), panel);
  scan_->setObjectName(QStringLiteral("tailscale.scan"));
  auto *open = labelledButton(QStringLiteral("Open Tailscale"), QStringLiteral("network"), panel);
  open->setObjectName(QStringLiteral("tailscale.open"));
  actions->addWidget(scan_);
  actions->addWidget(open);
  parts->addLayout(actions);
  // syncPanel disables this button and retitles it while a scan is running, so repeated clicks
  // cannot start overlapping scans from here.
  connect(scan_, &QPushButton::clicked, this, [this] { monitor_.scanRemoteMacs(); });
  connect(open, &QPushButton::clicked, this, [this] { monitor_.openTailscaleApp(); });

  // 2. The peer list, or its empty text.
  peersEmpty_ = wrappingLabel(QStringLiteral("No Tailscale peers were reported by the local CLI."),
                              SystemStyle::TextStyle::Body, true, panel);
  peersEmpty_->setObjectName(QStringLiteral("tailscale.peers.empty"));
  peersEmpty_->setContentsMargins(0, 8, 0, 8);
  parts->addWidget(peersEmpty_);
  peerList_ = new QWidget(panel);
  peerList_->setObjectName(QStringLiteral("tailscale.peers"));
  auto *peerStack = new QVBoxLayout(peerList_);
  peerStack->setContentsMargins(0, 0, 0, 0);
  peerStack->setSpacing(10);
  // Peer rows are keyed by the string that syncPanel takes from each peer's id.
  peers_ = std::make_unique<KeyedRows<QString, QWidget>>(peerStack);
  parts->addWidget(peerList_);

  // 3. The discovery note.
  auto *note = wrappingLabel(
      QStringLiteral("Remote process control should be enabled per Mac via SSH or a small helper "
                     "agent; this panel is the discovery layer."),
      SystemStyle::TextStyle::Caption, true, panel);
  note->setObjectName(QStringLiteral("tailscale.note"));
  parts->addWidget(note);

  // 4. The health issues box.
  QColor tint = TarnTheme::warning();
  // The warning colour at 18% opacity gives the box its tint, while the symbol in it uses the full
  // orange.
  tint.setAlphaF(0.18f);
  healthBox_ = new TintedPanel(tint, 12, panel);
  healthBox_->setObjectName(QStringLiteral("tailscale.health"));
  auto *health = new QVBoxLayout(healthBox_);
  health->setContentsMargins(0, 0, 0, 0);
  health->setSpacing(6);
  auto *healthHeader = new QHBoxLayout;
  auto *warningSymbol = new QLabel(healthBox_);
  setLabelSymbol(warningSymbol, QStringLiteral("exclamationmark.triangle.fill"), 16,
                 SystemStyle::orange());
  healthHeader->addWidget(warningSymbol);
  auto *healthTitle =
      new QLabel(QStringLiteral("Local Tailscale health needs attention"), healthBox_);
  healthTitle->setObjectName(QStringLiteral("tailscale.health.title"));
  healthTitle->setTextFormat(Qt::PlainText);
  healthTitle->setWordWrap(true);
  healthTitle->setFont(SystemStyle::font(SystemStyle::TextStyle::Headline));
  healthHeader->addWidget(healthTitle, 1);
  health->addLayout(healthHeader);
  // The pointer is taken by reference, so each slot of healthLines_ gets its own label. syncPanel
  // fills them in and hides the ones it does not need.
  for (QLabel *&line : healthLines_) {
    line = wrappingLabel({}, SystemStyle::TextStyle::Body, true, healthBox_);
    line->setObjectName(QStringLiteral("tailscale.health.issue"));
    health->addWidget(line);
  }
  auto *healthButtons = new QHBoxLayout;
  auto *healthOpen =
      smallButton(QStringLiteral("Open Tailscale"), QStringLiteral("network"), healthBox_);
  healthOpen->setObjectName(QStringLiteral("tailscale.health.open"));
  auto *copyTest =
      smallButton(QStringLiteral("Copy Health Test"), QStringLiteral("doc.on.doc"), healthBox_);
  copyTest->setObjectName(QStringLiteral("tailscale.health.copy-test"));
  healthButtons->addWidget(healthOpen);
  healthButtons->addWidget(copyTest);
  healthButtons->addStretch(1);
  health->addLayout(healthButtons);
  parts->addWidget(healthBox_);
  connect(healthOpen, &QPushButton::clicked, this, [this] { monitor_.openTailscaleApp(); });
  // setText reports whether the copy worked, and that result picks which of the two status
  // messages is shown.
  connect(copyTest, &QPushButton::clicked, this, [this] {
    // Only the status line tells of this copy; the activity log keeps actions.
    monitor_.assignLastAction(monitor_.services().clipboard->setText(kHealthCommand)
                                  ? QStringLiteral("Copied Tailscale health command.")
                                  : QStringLiteral("Could not copy to the clipboard."));
  });

  // 5. The remote setup checklist.
  auto *checklist = innerPanel(12, panel);
  checklist->setObjectName(QStringLiteral("remote.setup"));
  auto *steps = new QVBoxLayout(checklist);
  steps->setContentsMargins(0, 0, 0, 0);
  steps->setSpacing(6);
  auto *checklistHeader = new QHBoxLayout;
  auto *checklistTitle = new QLabel(QStringLiteral("Remote setup checklist"), checklist);
  checklistTitle->setObjectName(QStringLiteral("remote.setup.title"));
  checklistTitle->setTextFormat(Qt::PlainText);
  checklistTitle->setFont(SystemStyle::font(SystemStyle::TextStyle::Headline));
  checklistHeader->addWidget(checklistTitle);
  checklistHeader->addStretch(1);
  auto *script = smallButton(QStringLiteral("Setup Script"), QStringLiteral("terminal"), checklist);
  script->setObjectName(QStringLiteral("remote.setup.script"));
  checklistHeader->addWidget(script);
  steps->addLayout(checklistHeader);
  auto *instruction = wrappingLabel(
      QStringLiteral("On each Mac: keep Tailscale connected, enable System Settings > General > "
                     "Sharing > Remote Login, and allow this Mac's SSH key for your user account."),
      SystemStyle::TextStyle::Body, true, checklist);
  instruction->setObjectName(QStringLiteral("remote.setup.instruction"));
  steps->addWidget(instruction);
  // Stays empty until sync() sets the monitor's key status text.
  keyStatus_ = wrappingLabel({}, SystemStyle::TextStyle::Caption, true, checklist);
  keyStatus_->setObjectName(QStringLiteral("remote.setup.key-status"));
  steps->addWidget(keyStatus_);
  auto *setupButtons = new QHBoxLayout;
  setupButtons->setSpacing(8);
  auto *copyKey =
      smallButton(QStringLiteral("Copy Public Key"), QStringLiteral("key.horizontal"), checklist);
  copyKey->setObjectName(QStringLiteral("remote.setup.copy-key"));
  auto *sshSettings =
      smallButton(QStringLiteral("SSH Settings"), QStringLiteral("gearshape"), checklist);
  sshSettings->setObjectName(QStringLiteral("remote.setup.ssh-settings"));
  setupButtons->addWidget(copyKey);
  setupButtons->addWidget(sshSettings);
  setupButtons->addStretch(1);
  steps->addLayout(setupButtons);
  parts->addWidget(checklist);
  connect(script, &QPushButton::clicked, this, [this] { monitor_.exportRemoteSetupScript(); });
  connect(copyKey, &QPushButton::clicked, this, [this] { monitor_.copyLocalPublicKey(); });
  // Opens the sheet on the tab it showed last.
  connect(sshSettings, &QPushButton::clicked, this, [this] { monitor_.openSettings(); });

  // 6. The Remote Health list.
  remoteHealth_ = new QWidget(panel);
  remoteHealth_->setObjectName(QStringLiteral("remote.health"));
  auto *list = new QVBoxLayout(remoteHealth_);
  list->setContentsMargins(0, 6, 0, 0);
  list->setSpacing(10);
  auto *listTitle = new QLabel(QStringLiteral("Remote Health"), remoteHealth_);
  listTitle->setObjectName(QStringLiteral("remote.health.title"));
  listTitle->setTextFormat(Qt::PlainText);
  listTitle->setFont(SystemStyle::font(SystemStyle::TextStyle::Headline));
  list->addWidget(listTitle);
  auto *cards = new QVBoxLayout;
  cards->setSpacing(10);
  list->addLayout(cards);
  // Host cards are keyed by the record's id, so a card follows its Mac across refreshes.
  hosts_ = std::make_unique<KeyedRows<QString, RemoteHostCard>>(cards);
  parts->addWidget(remoteHealth_);
  return panel;
}

// Each part reads the monitor itself, in page order, so the blocks never share stale data between
// them.
void RemoteMacsPage::sync() {
  const auto tiles = remoteSummaryTiles(monitor_.remoteHealth(), monitor_.tailDevices());
  for (std::size_t i = 0; i < tiles.size(); ++i)
    tiles_[i]->setContent(tiles[i].title, tiles[i].value, tiles[i].detail);
  timeline_->sync();
  syncDetail();
  syncPanel();
}

void RemoteMacsPage::syncDetail() {
  // shown_ is recomputed on every sync, so the detail buttons always act on the record shown on
  // screen.
  shown_ = chosenRemoteMac(monitor_.remoteHealth(), monitor_.selectedRemoteID());
  detail_->titleRow()->setTitle(shown_ ? QStringLiteral("Remote Detail: ") + shown_->hostName
                                       : QStringLiteral("Remote Detail"));
  detail_->setSentence(shown_ ? shown_->recommendation
                              : QStringLiteral("Scan remote Macs, then inspect one machine here."));
  // Returning early leaves the detail tiles with their last content while the block is hidden.
  // They are restated the next time a Mac is chosen.
  detailBlock_->setVisible(shown_.has_value());
  if (!shown_) return;
  const auto tiles = remoteDetailTiles(*shown_, monitor_.remoteProfile(shown_->hostName));
  for (std::size_t i = 0; i < tiles.size(); ++i)
    detailTiles_[i]->setContent(tiles[i].title, tiles[i].value, tiles[i].detail);
  // Only Remote Safe depends on reachability, and Copy Report stays enabled for a Mac of any
  // status.
  remoteSafe_->setEnabled(shown_->status == RemoteHealth::Status::reachable);
}

void RemoteMacsPage::syncPanel() {
  const bool scanning = monitor_.remoteScanInProgress();
  const QString scanTitle =
      scanning ? QStringLiteral("Scanning") : QStringLiteral("Scan Remote Macs");
  // The button is left alone when its title already matches, and only its enabled state is
  // restated.
  if (scan_->text() != scanTitle) scan_->setText(scanTitle);
  scan_->setEnabled(!scanning);

  const QList<TailDevice> &devices = monitor_.tailDevices();
  peersEmpty_->setVisible(devices.isEmpty());
  peerList_->setVisible(!devices.isEmpty());
  // At most kTailPeerRows peers are shown. The min keeps the count passed to first() within the
  // list's size, which QList requires. New rows come from makePeerRow, and each row is filled by
  // updatePeerRow.
  peers_->reconcile(
      devices.first(std::min(devices.size(), kTailPeerRows)),
      [](const TailDevice &peer) { return peer.id; },
      [this](const TailDevice &) { return makePeerRow(peerList_); }, updatePeerRow);

  const QStringList &issues = monitor_.tailscaleHealthIssues();
  healthBox_->setVisible(!issues.isEmpty());
  // The loop walks every fixed label, not the issues. With two issues, labels 0 and 1 show them
  // and the rest are hidden and cleared, and issues beyond the label count are not shown.
  for (qsizetype i = 0; i < kTailHealthLines; ++i) {
    QLabel *line = healthLines_[static_cast<std::size_t>(i)];
    line->setVisible(i < issues.size());
    setLabelText(line, i < issues.size() ? issues[i] : QString());
  }

  setLabelText(keyStatus_, monitor_.localPublicKeyStatus());

  const QList<RemoteHealth> &health = monitor_.remoteHealth();
  // The whole list, title included, is hidden when there are no records.
  remoteHealth_->setVisible(!health.isEmpty());
  // A new card is given only the monitor. Every card, new or kept, then gets the current record
  // through sync(), as the card expects on each refresh.
  hosts_->reconcile(
      health, [](const RemoteHealth &mac) { return mac.id; },
      [this](const RemoteHealth &) { return new RemoteHostCard(monitor_, remoteHealth_); },
      [](RemoteHostCard *card, const RemoteHealth &mac) { card->sync(mac); });
}
