#pragma once

// The Remote Macs page: three summary tiles, the Remote Timeline, the Remote
// Detail card of one chosen Mac with its two quick actions, and the Tailscale
// panel (scan and Open Tailscale, the peer list, the health issues box, the
// remote setup checklist and one host card per scanned Mac). It keeps nothing
// of its own: every sync restates it from the store.

#include <QString>
#include <array>
#include <memory>
#include <optional>

#include "model/remote_records.h"
#include "ui/kit/keyed_rows.h"
#include "ui/workspaces/suggestions_page.h"
#include "ui/workspaces/workspace_page.h"

class QLabel;
class QPushButton;
class RemoteHostCard;
class RemoteTimelineCard;
class SummaryCard;
class WorkspaceCard;

// How many peers the peer list shows; the Known Peers tile counts them all.
inline constexpr qsizetype kTailPeerRows = 12;
// How many health lines the health issues box shows.
inline constexpr qsizetype kTailHealthLines = 3;

// Reachable, Known Peers and Highest Memory, in that order.
std::array<StatusTile, 3> remoteSummaryTiles(const QList<RemoteHealth> &health,
                                             const QList<TailDevice> &peers);
// The Mac the Remote Detail card shows: the first whose host name equals the
// selection, else the first one; none for an empty list.
std::optional<RemoteHealth> chosenRemoteMac(const QList<RemoteHealth> &health,
                                            const std::optional<QString> &selectedRemoteID);
// Profile, Status and Load of one Mac, in that order.
std::array<StatusTile, 3> remoteDetailTiles(const RemoteHealth &health,
                                            const RemoteProfile &profile);
// The second and third lines of a peer row.
QString tailPeerAddressLine(const TailDevice &peer);
QString tailPeerPathLine(const TailDevice &peer);

class RemoteMacsPage : public WorkspacePage {
  Q_OBJECT
public:
  explicit RemoteMacsPage(SystemMonitor &monitor, QWidget *parent = nullptr);
  void sync() override;

  RemoteTimelineCard *timeline() const { return timeline_; }
  // The host card of a scanned Mac by the record's id; null when not listed.
  RemoteHostCard *hostCard(const QString &id) const { return hosts_->row(id); }

private:
  QWidget *buildTiles();
  WorkspaceCard *buildDetail();
  QWidget *buildTailscalePanel();
  void syncDetail();
  void syncPanel();

  SystemMonitor &monitor_;
  std::array<SummaryCard *, 3> tiles_{};
  RemoteTimelineCard *timeline_;

  WorkspaceCard *detail_;
  QWidget *detailBlock_;
  std::array<SummaryCard *, 3> detailTiles_{};
  QPushButton *remoteSafe_;
  // The Mac as it was when the card was last restated; its buttons act on it.
  std::optional<RemoteHealth> shown_;

  QPushButton *scan_;
  QLabel *peersEmpty_;
  QWidget *peerList_;
  std::unique_ptr<KeyedRows<QString, QWidget>> peers_;
  QWidget *healthBox_;
  std::array<QLabel *, kTailHealthLines> healthLines_{};
  QLabel *keyStatus_;
  QWidget *remoteHealth_;
  std::unique_ptr<KeyedRows<QString, RemoteHostCard>> hosts_;
};
