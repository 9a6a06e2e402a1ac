#pragma once

// The Remote Timeline card: remote memory per Mac over the recent scans, or
// the Scan Remote Macs button before the first one. It reads the store
// itself, so the Remote Macs and History pages both place it as it is.

#include "ui/main/card_frame.h"

class SystemMonitor;

class RemoteTimelineCard : public CardFrame {
  Q_OBJECT
public:
  RemoteTimelineCard(SystemMonitor &monitor, QWidget *parent = nullptr);

  // Restates the card from the store in place.
  void sync();

private:
  SystemMonitor &monitor_;
};
