#include "ui/workspaces/remote_timeline_card.h"

#include <QVBoxLayout>

#include "monitor/system_monitor.h"
#include "ui/main/card_section_title.h"

RemoteTimelineCard::RemoteTimelineCard(SystemMonitor &monitor, QWidget *parent)
    : CardFrame(14, Shadow::Soft, parent), monitor_(monitor) {
  setObjectName(QStringLiteral("remote.timeline"));
  auto *stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->addWidget(new SectionTitle(QStringLiteral("Remote Timeline"),
                                    QStringLiteral("chart.xyaxis.line"), this));
}

void RemoteTimelineCard::sync() {}
