#pragma once

// The application badge at the head of every page: a navy disc ringed and
// marked with the badge gradient, glowing faintly in cyan. Decorative only.

#include <QWidget>

class AppBadge : public QWidget {
  Q_OBJECT
public:
  explicit AppBadge(QWidget *parent = nullptr);

protected:
  void paintEvent(QPaintEvent *event) override;
};
