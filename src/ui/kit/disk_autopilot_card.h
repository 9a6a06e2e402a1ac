#pragma once

// The Disk Autopilot card: free space, trust, the cleanup rule and the
// largest storage areas. The Overview, the Cleanup page and the Suggestions
// page each show one. Built once with every row it can show; sync restates
// it from the store in place and touches only the widgets whose content
// changed.

#include <QWidget>
#include <array>

#include "ui/kit/card_frame.h"

class QLabel;
class QProgressBar;
class QPushButton;
class SystemMonitor;
struct SystemSnapshot;

class DiskAutopilotCard : public CardFrame {
  Q_OBJECT
public:
  // The identifier names the card and prefixes its children's, so a second
  // copy on another page stays apart from the Overview's in window-wide lookups.
  DiskAutopilotCard(SystemMonitor &monitor, QWidget *parent = nullptr,
                    const QString &identifier = QStringLiteral("overview.diskAutopilot"));
  void sync(const SystemSnapshot &snapshot);

private:
  struct AreaRow {
    QWidget *widget;
    QLabel *rank;
    QLabel *name;
    QLabel *path;
    QLabel *size;
    QPushButton *reveal;
  };
  SystemMonitor &monitor_;
  QLabel *status_;
  QLabel *free_;
  QLabel *capacity_;
  QLabel *trust_;
  QPushButton *review_;
  QPushButton *findOffenders_;
  QPushButton *emergency_;
  QProgressBar *trustBar_;
  QLabel *rules_;
  QWidget *areas_;
  QLabel *areasEmpty_;
  std::array<AreaRow, 6> areaRows_{};
  bool trustWarns_ = true;
};
