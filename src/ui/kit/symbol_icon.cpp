#include "ui/kit/symbol_icon.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

#include <cmath>

#include "model/values.h"

// The resource lives in a static library; without an explicit initialisation
// the linker drops it.
static void initSymbolResources() {
  Q_INIT_RESOURCE(icons);
}

namespace {

QString symbolPath(const QString &name) {
  static const bool initialised = [] {
    initSymbolResources();
    return true;
  }();
  Q_UNUSED(initialised);
  return QStringLiteral(":/symbols/%1.svg").arg(name);
}

void drawShape(QPainter &painter, const QString &name, const QRectF &box) {
  const QString path = symbolPath(name);
  if (QFile::exists(path)) {
    QSvgRenderer renderer(path);
    if (renderer.isValid()) {
      renderer.render(&painter, box);
      return;
    }
  }
  const qreal inset = box.width() * 0.15;
  painter.setPen(QPen(Qt::black, std::max(1.0, box.width() / 12.0)));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), inset / 2, inset / 2);
}

} // namespace

bool hasSymbol(const QString &name) {
  return !name.isEmpty() && QFile::exists(symbolPath(name));
}

QPixmap symbolPixmap(const QString &name, int size, const QBrush &brush, qreal devicePixelRatio) {
  const int side = std::max(1, clampToInt(roundHalfAwayToInt64(size * devicePixelRatio)));
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, side, side);
    drawShape(painter, name, box);
    // Keep the drawing's coverage and replace its colour by the brush.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(box, brush);
  }
  QPixmap pixmap = QPixmap::fromImage(image);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  return pixmap;
}

QIcon symbolIcon(const QString &name, const QBrush &brush) {
  QIcon icon;
  for (int size : {16, 20, 24, 32, 48})
    icon.addPixmap(symbolPixmap(name, size, brush));
  return icon;
}

QIcon symbolIcon(const QString &name) {
  return symbolIcon(name, QGuiApplication::palette().color(QPalette::WindowText));
}

void setLabelSymbol(QLabel *label, const QString &name, int size, const QBrush &brush) {
  label->setProperty("symbolName", name);
  label->setPixmap(symbolPixmap(name, size, brush, label->devicePixelRatioF()));
}
