#include "app/status_tray_icon.h"

#include "model/values.h"
#include "monitor/system_monitor.h"
#include "ui/kit/symbol_icon.h"
#include "ui/kit/theme.h"

#include <QFont>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <algorithm>

namespace {

QPixmap textPixmap(const QString &text, int side) {
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  // Split before the memory figure so each half gets a line of its own.
  const qsizetype split = text.indexOf(QStringLiteral(" MEM "));
  const QStringList lines =
      split < 0 ? QStringList{text} : QStringList{text.left(split), text.mid(split + 1)};
  QFont font = SystemStyle::sizedFont(side, QFont::DemiBold);
  QFontMetricsF metrics(font);
  qreal widest = 1;
  for (const QString &line : lines)
    widest = std::max(widest, metrics.horizontalAdvance(line));
  const qreal lineHeight = metrics.height() * lines.size();
  const qreal scale = std::min(side / widest, side / lineHeight);
  font.setPixelSize(std::max(1, truncateToInt(side * scale)));

  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font);
  painter.setPen(SystemStyle::primary());
  const qreal rowHeight = qreal(side) / lines.size();
  for (qsizetype i = 0; i < lines.size(); ++i)
    painter.drawText(QRectF(0, rowHeight * i, side, rowHeight), Qt::AlignCenter, lines[i]);
  return pixmap;
}

} // namespace

QIcon menuBarIcon(const MenuBarLabel &label) {
  if (!label.systemImage.isEmpty()) return symbolIcon(label.systemImage);
  QIcon icon;
  for (int side : {22, 32, 64})
    icon.addPixmap(textPixmap(label.text, side));
  return icon;
}

StatusTrayIcon::StatusTrayIcon(SystemMonitor &monitor, QMenu *contextMenu, QObject *parent)
    : QObject(parent), monitor_(monitor), contextMenu_(contextMenu),
      icon_(new QSystemTrayIcon(this)) {
  icon_->setContextMenu(contextMenu_);
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
    if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick) emit activated();
  });
  connect(&monitor_, &SystemMonitor::changed, this, [this](SystemMonitor::Property property) {
    if (property == SystemMonitor::Property::snapshot) sync();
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
  if (next == label_ && !icon_->icon().isNull()) return;
  label_ = std::move(next);
  icon_->setIcon(menuBarIcon(label_));
  icon_->setToolTip(label_.text.isEmpty() ? QStringLiteral("Tarnwick") : label_.text);
}
