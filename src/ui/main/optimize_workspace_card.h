#pragma once

// The panel above the four Optimize workflow pages: a control-background
// box with 8-point corners that holds the workspace's header.

#include <QFrame>

class OptimizeWorkspaceCard : public QFrame {
  Q_OBJECT
public:
  explicit OptimizeWorkspaceCard(QWidget *parent = nullptr);

protected:
  void paintEvent(QPaintEvent *event) override;
};
