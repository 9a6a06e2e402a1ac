#include "ui/workspaces/remote_host_card.h"

#include <QLabel>
#include <QVBoxLayout>

#include "monitor/system_monitor.h"

RemoteHostCard::RemoteHostCard(SystemMonitor &monitor, QWidget *parent)
    : QWidget(parent), monitor_(monitor), title_(new QLabel(this)) {
  auto *stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  title_->setTextFormat(Qt::PlainText);
  stack->addWidget(title_);
}

void RemoteHostCard::sync(const RemoteHealth &health) {
  health_ = health;
  title_->setText(health.hostName);
}
