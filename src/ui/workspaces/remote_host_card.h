#pragma once

// The card of one scanned remote Mac in the Remote Health list: its name and
// reachability, profile editor, figures, busiest processes and app groups,
// and the actions on that Mac. The list keys cards by the record's id and
// hands each card its record on every refresh; the card reads everything
// else from the store and acts only through store operations.

#include <QWidget>

#include "model/remote_records.h"

class QLabel;
class SystemMonitor;

class RemoteHostCard : public QWidget {
  Q_OBJECT
public:
  RemoteHostCard(SystemMonitor &monitor, QWidget *parent = nullptr);

  // Restates the card for `health` (the record as of this refresh) in place.
  void sync(const RemoteHealth &health);
  const RemoteHealth &health() const { return health_; }

private:
  SystemMonitor &monitor_;
  RemoteHealth health_;
  QLabel *title_;
};
