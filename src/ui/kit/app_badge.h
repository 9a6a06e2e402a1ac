#pragma once

// The application badge at the head of every page: a navy disc ringed and
// marked with the badge gradient, glowing faintly in cyan. Decorative only.
// The glow reaches past the badge, so the widget it sits on paints it (from
// an image made once) rather than a graphics effect, which would render the
// badge off-screen and blur it on every repaint of the header.

#include <QWidget>

#include "ui/kit/picture_cache.h"

class QPainter;

class AppBadge : public QWidget {
  Q_OBJECT
public:
  explicit AppBadge(QWidget *parent = nullptr);

  // The cyan glow around a badge at `badge` (in its parent's coordinates):
  // paints it there, under the badge.
  static void paintGlow(QPainter &painter, const QRect &badge);

protected:
  void paintEvent(QPaintEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  PictureCache picture_;
};

// The version shown beside the badge and in the setup wizard: "v" and the
// project's version (the application version when one is set).
QString versionBadgeText();
