/*
 * Lays out a headline title in a vertical stack with 12-pixel margins and paints the panel as a
 * rounded rectangle in the control background colour. paintEvent does not call the frame's own
 * painting, so no frame border is drawn.
 */
#include "ui/main/optimize_workspace_card.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/main/theme.h"

OptimizeWorkspaceCard::OptimizeWorkspaceCard(QWidget *parent) : QFrame(parent) {
  setObjectName(QStringLiteral("optimize.workspaceCard"));
  // The maximum vertical policy keeps the panel at its content height.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  auto *stack = new QVBoxLayout(this);
  stack->setContentsMargins(12, 12, 12, 12);
  stack->setSpacing(8);
  auto *title = new QLabel(QStringLiteral("Optimize Workspace"), this);
  title->setTextFormat(Qt::PlainText);
  title->setFont(SystemStyle::font(SystemStyle::TextStyle::Headline));
  stack->addWidget(title);
}

void OptimizeWorkspaceCard::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // Read from the palette on each paint, so the fill follows a palette switch.
  painter.setBrush(TarnTheme::controlBackground());
  painter.drawRoundedRect(QRectF(rect()), 8, 8);
}
