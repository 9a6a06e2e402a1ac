#include "ui/kit/busy_indicator.h"

#include <QEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QtMath>

#include "ui/kit/theme.h"

BusyIndicator::BusyIndicator(int diameter, QWidget *parent) : QWidget(parent), diameter_(diameter) {
  setFixedSize(diameter, diameter);
  setAccessibleName(QStringLiteral("Busy"));
}

QSize BusyIndicator::sizeHint() const {
  return {diameter_, diameter_};
}

const QImage &BusyIndicator::frame(int step) {
  QImage &image = frames_[static_cast<std::size_t>(step)];
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  if (image.size() == pixels && image.devicePixelRatio() == ratio) return image;
  image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal radius = std::min(width(), height()) / 2.0;
  const qreal thickness = std::max(1.5, radius / 4.5);
  painter.translate(width() / 2.0, height() / 2.0);
  QColor ink = SystemStyle::secondary();
  for (int spoke = 0; spoke < spokes; ++spoke) {
    // The bright spoke, then each one behind it fainter.
    const int behind = (step - spoke + spokes) % spokes;
    QColor color = ink;
    color.setAlphaF(static_cast<float>(ink.alphaF() * (1.0 - 0.75 * behind / (spokes - 1))));
    painter.setPen(QPen(color, thickness, Qt::SolidLine, Qt::RoundCap));
    const qreal angle = 2 * M_PI * spoke / spokes - M_PI / 2;
    const QPointF direction(std::cos(angle), std::sin(angle));
    painter.drawLine(direction * (radius * 0.45), direction * (radius - thickness / 2));
  }
  return image;
}

const QImage &BusyIndicator::frameOverCard(int step) {
  const CardUnderlay::Key key = underlay_.key(*this);
  if (key != framesOverCardKey_) {
    framesOverCard_ = {};
    framesOverCardKey_ = key;
  }
  QImage &drawing = framesOverCard_[static_cast<std::size_t>(step)];
  if (underlay_.drawingFits(drawing, *this, key)) return drawing;
  drawing = underlay_.startDrawing(*this);
  QPainter painter(&drawing);
  painter.drawImage(QPointF(0, 0), frame(step));
  return drawing;
}

void BusyIndicator::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  // On a card the step is one copy of a picture without an alpha channel:
  // the card's fill is not painted again under every step, nor the spokes
  // blended over it.
  painter.drawImage(QPointF(0, 0), underlay_.card() ? frameOverCard(step_) : frame(step_));
}

void BusyIndicator::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  underlay_.attach(*this);
  timer_.start(stepMilliseconds, Qt::CoarseTimer, this);
}

void BusyIndicator::hideEvent(QHideEvent *event) {
  QWidget::hideEvent(event);
  timer_.stop();
}

void BusyIndicator::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (changesLook(event)) {
    frames_ = {};
    framesOverCard_ = {};
  }
}

void BusyIndicator::timerEvent(QTimerEvent *event) {
  if (event->timerId() != timer_.timerId()) {
    QWidget::timerEvent(event);
    return;
  }
  // Scrolled out of sight or covered by its window's other widgets: the
  // step would repaint nothing.
  if (visibleRegion().isEmpty()) return;
  step_ = (step_ + 1) % spokes;
  // Painted now, from this timer event: a posted update would cost a turn
  // of the event loop more on every step.
  repaint();
}
