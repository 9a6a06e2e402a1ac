#include "ui/kit/symbol_icon.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

#include <array>
#include <cmath>
#include <memory>

#include "model/values.h"
#include "ui/kit/palette_follower.h"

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

// Each drawing is read and parsed once, the first time it is drawn, and kept
// for the life of the process: a few dozen small documents, against parsing
// one again for every size of every button. Drawing happens on the GUI
// thread only (the result is a QPixmap), so the table needs no lock.
QSvgRenderer *symbolRenderer(const QString &name) {
  static QHash<QString, std::shared_ptr<QSvgRenderer>> parsed;
  const auto found = parsed.constFind(name);
  if (found != parsed.constEnd()) return found->get();
  std::shared_ptr<QSvgRenderer> renderer;
  const QString path = symbolPath(name);
  if (QFile::exists(path)) {
    renderer = std::make_shared<QSvgRenderer>(path);
    if (!renderer->isValid()) renderer.reset();
  }
  parsed.insert(name, renderer);
  return renderer.get();
}

void drawShape(QPainter &painter, const QString &name, const QRectF &box) {
  if (QSvgRenderer *renderer = symbolRenderer(name)) {
    renderer->render(&painter, box);
    return;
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

namespace {

// The sizes an icon offers; a request between two is drawn at the next larger
// one and scaled down, a larger request gets the largest.
constexpr std::array<int, 5> kIconSides{16, 20, 24, 32, 48};

// The side QIcon would pick among kIconSides for a request: the smallest
// whose area covers the request's, else the largest.
int iconSideFor(const QSize &size) {
  const qint64 wanted = qint64(size.width()) * size.height();
  for (int side : kIconSides)
    if (qint64(side) * side >= wanted) return side;
  return kIconSides.back();
}

// A symbol icon that draws each of its sizes only when a view first asks for
// it. Most buttons are built hidden, or are only ever shown at one size, so
// drawing all five sizes up front cost start-up time and memory for pictures
// nobody saw. What a view gets is what a plain pixmap icon of all five sizes
// would give: the drawn sizes sit in such an icon, which picks, scales and
// greys them as Qt always does.
class SymbolIconEngine final : public QIconEngine {
public:
  SymbolIconEngine(const QString &name, const QBrush &brush, bool followsPalette = false)
      : state_(std::make_shared<State>(State{name, brush, followsPalette, {}, {}})) {}

  QIconEngine *clone() const override { return new SymbolIconEngine(state_); }
  QString key() const override { return QStringLiteral("tarnwick.symbol"); }
  bool isNull() override { return false; }

  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    QList<QSize> sizes;
    if (mode != QIcon::Normal || state != QIcon::Off) return sizes;
    for (int side : kIconSides)
      sizes.append(QSize(side, side));
    return sizes;
  }

  QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override {
    const int side = iconSideFor(size);
    QSize actual(side, side);
    if (actual.width() > size.width() || actual.height() > size.height())
      actual.scale(size, Qt::KeepAspectRatio);
    return actual;
  }

  QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
    if (size.isEmpty()) return {};
    draw(iconSideFor(size));
    return state_->drawn.pixmap(size, 1.0, mode, state);
  }

  QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal) override {
    return pixmap(size, mode, state);
  }

  void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override {
    const QPaintDevice *device = painter->device();
    const qreal ratio = device ? device->devicePixelRatioF() : qApp->devicePixelRatio();
    painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
  }

private:
  // Shared by the copies Qt makes of the engine, so a size is drawn once.
  struct State {
    QString name;
    QBrush brush;
    // Drawn in the window text colour of the application's palette in use,
    // and drawn anew when the palette changes.
    bool followsPalette;
    QIcon drawn;
    QList<int> drawnSides;
  };

  explicit SymbolIconEngine(std::shared_ptr<State> state) : state_(std::move(state)) {}

  void draw(int side) {
    if (state_->followsPalette) {
      const QColor text = QGuiApplication::palette().color(QPalette::WindowText);
      if (state_->brush.color() != text) {
        state_->brush = text;
        state_->drawn = QIcon();
        state_->drawnSides.clear();
      }
    }
    if (state_->drawnSides.contains(side)) return;
    state_->drawnSides.append(side);
    state_->drawn.addPixmap(symbolPixmap(state_->name, side, state_->brush));
  }

  std::shared_ptr<State> state_;
};

} // namespace

QIcon symbolIcon(const QString &name, const QBrush &brush) {
  return QIcon(new SymbolIconEngine(name, brush));
}

QIcon symbolIcon(const QString &name) {
  return QIcon(
      new SymbolIconEngine(name, QGuiApplication::palette().color(QPalette::WindowText), true));
}

const QIcon &symbolIconIn(const QString &name, const QColor &colour) {
  // A handful of symbols in the few colours of the palettes of a session.
  static QHash<std::pair<QString, QRgb>, QIcon> drawn;
  const std::pair<QString, QRgb> key{name, colour.rgba()};
  auto found = drawn.find(key);
  if (found == drawn.end()) found = drawn.insert(key, symbolIcon(name, colour));
  return *found;
}

void setLabelSymbol(QLabel *label, const QString &name, int size, const QBrush &brush) {
  label->setProperty("symbolName", name);
  label->setPixmap(symbolPixmap(name, size, brush, label->devicePixelRatioF()));
  // A symbol in a colour of the palette is drawn again in the same colour of
  // the next one; one in a colour of its own, or a gradient, stays.
  if (brush.style() != Qt::SolidPattern) {
    onPaletteSwitch(label, {});
    return;
  }
  onPaletteSwitch(
      label, [label, name, size, colour = brush.color(), drawnIn = QGuiApplication::palette()] {
        if (const auto same = sameColourIn(drawnIn, QGuiApplication::palette(), colour))
          setLabelSymbol(label, name, size, *same);
      });
}
