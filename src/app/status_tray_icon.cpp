#include "app/status_tray_icon.h"

#include "app/tray_icon_picture.h"
#include "monitor/system_monitor.h"

#include <QMenu>
#include <QSystemTrayIcon>

StatusTrayIcon::StatusTrayIcon(SystemMonitor &monitor, QMenu *contextMenu, QObject *parent)
    : QObject(parent), monitor_(monitor), contextMenu_(contextMenu),
      icon_(new QSystemTrayIcon(this)) {
  icon_->setContextMenu(contextMenu_);
  // A double click is told after the clicks it is made of, each told as a
  // click already: it opens the panel and closes it, as two clicks do.
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
    if (why == QSystemTrayIcon::Trigger) emit activated();
  });
  connect(&monitor_, &SystemMonitor::changed, this, [this](SystemMonitor::Property property) {
    using P = SystemMonitor::Property;
    if (property == P::snapshot || property == P::warningThreshold) sync();
  });
  sync();
  icon_->show();
}

// The tray takes no ownership of its menu, and must go before it.
StatusTrayIcon::~StatusTrayIcon() {
  delete icon_;
  delete contextMenu_;
}

void StatusTrayIcon::sync() {
  MenuBarLabel next = menuBarLabel(monitor_.snapshot());
  const double threshold = monitor_.warningThreshold();
  if (next == label_ && threshold == threshold_ && !icon_->icon().isNull()) return;
  label_ = std::move(next);
  threshold_ = threshold;
  icon_->setIcon(trayIconPicture(label_, threshold_));
  icon_->setToolTip(label_.text.isEmpty() ? QStringLiteral("Tarnwick") : label_.text);
}
