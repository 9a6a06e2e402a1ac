/*
 * Checks the bundled symbol drawings. Each SVG under :/symbols must parse and draw some ink, and
 * symbolPixmap must fill a drawing with the given brush and still draw something for an unknown
 * name. No resource path may be listed by two .qrc files under the source tree. symbolIcon must
 * match a QIcon built from pixmaps at 16, 20, 24, 32 and 48 pixels in sizes, pixmaps and painting.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include "ui/kit/symbol_icon.h"
#include "ui/kit/theme.h"

namespace {

// Returns true at the first pixel with nonzero alpha, so a fully transparent image, such as one
// from a drawing that rendered nothing, gives false.
bool anyInk(const QImage &image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) return true;
  return false;
}

TEST(SymbolIcons, EveryBundledDrawingRenders) {
  ASSERT_TRUE(hasSymbol("speedometer")); // initialises the resource
  const QStringList names = QDir(":/symbols").entryList(QDir::Files);
  // The floor of 40 fails when the folder is empty or only partly bundled; it does not pin an
  // exact count.
  ASSERT_GE(names.size(), 40);
  for (const QString &file : names) {
    SCOPED_TRACE(file.toStdString());
    EXPECT_TRUE(QSvgRenderer(":/symbols/" + file).isValid());
    const QString name = file.chopped(4);
    EXPECT_TRUE(anyInk(symbolPixmap(name, 20, Qt::black).toImage()));
  }
}

TEST(SymbolIcons, BrushColoursTheDrawingAndUnknownNamesStillShow) {
  const QImage red = symbolPixmap("network", 24, Qt::red).toImage();
  bool sawRed = false;
  for (int y = 0; y < red.height(); ++y)
    for (int x = 0; x < red.width(); ++x) {
      const QColor c = QColor::fromRgba(red.pixel(x, y));
      // Edge pixels are partly transparent, so only fully opaque ones must be exactly red; sawRed
      // makes sure at least one such pixel was found.
      if (c.alpha() == 255) {
        EXPECT_EQ(c.rgb(), QColor(Qt::red).rgb());
        sawRed = true;
      }
    }
  EXPECT_TRUE(sawRed);

  EXPECT_FALSE(hasSymbol("no.such.symbol"));
  EXPECT_TRUE(anyInk(symbolPixmap("no.such.symbol", 20, Qt::black).toImage()));
  EXPECT_FALSE(symbolIcon("gearshape").isNull());
}

// Two resource files naming the same path leave the drawing shown to the
// order the files happen to be registered in.
TEST(SymbolIcons, EveryResourcePathIsRegisteredOnce) {
  // Maps each resource path to the .qrc file that first listed it, so a duplicate's message can
  // name both files.
  QHash<QString, QString> owner;
  QDirIterator files(QStringLiteral(TARNWICK_SOURCE_DIR "/src"), {QStringLiteral("*.qrc")},
                     QDir::Files, QDirIterator::Subdirectories);
  int registered = 0;
  while (files.hasNext()) {
    const QString qrc = files.next();
    QFile file(qrc);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qrc.toStdString();
    QXmlStreamReader xml(&file);
    QString prefix;
    while (!xml.atEnd()) {
      if (xml.readNext() != QXmlStreamReader::StartElement) continue;
      if (xml.name() == QStringLiteral("qresource")) {
        // The prefix of the enclosing qresource applies to each file element that follows, until
        // the next qresource replaces it.
        prefix = xml.attributes().value(QStringLiteral("prefix")).toString();
      } else if (xml.name() == QStringLiteral("file")) {
        const QString alias = xml.attributes().value(QStringLiteral("alias")).toString();
        // An alias replaces the file's own path in the resource name.
        const QString name = alias.isEmpty() ? xml.readElementText() : alias;
        // For prefix "/symbols" and name "gear.svg" this gives "/symbols/gear.svg"; an empty
        // prefix gives "/gear.svg".
        const QString path = prefix + QLatin1Char('/') + name;
        EXPECT_FALSE(owner.contains(path)) << path.toStdString() << " in " << qrc.toStdString()
                                           << " and " << owner.value(path).toStdString();
        owner.insert(path, qrc);
        ++registered;
      }
    }
    // readNext ends the loop early on a parse error, which would otherwise pass as a file with
    // fewer entries.
    ASSERT_FALSE(xml.hasError()) << qrc.toStdString();
  }
  EXPECT_GE(registered, 40);
}

// The icon draws its sizes when first asked; what a view gets must be what a
// pixmap icon holding all five sizes gave, at every size, in every mode and
// when painted.
TEST(SymbolIcons, IconMatchesTheFiveSizePixmapIcon) {
  for (const QString &name : {QStringLiteral("gearshape"), QStringLiteral("sparkles")}) {
    QLinearGradient gradient(0, 0, 1, 1);
    // In ObjectMode the gradient runs across each painted object's own box, so its colours depend
    // on where and how large the icon is drawn.
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, Qt::red);
    gradient.setColorAt(1, Qt::blue);
    for (const QBrush &brush : {QBrush(Qt::black), QBrush(gradient)}) {
      QIcon eager;
      for (int side : {16, 20, 24, 32, 48})
        eager.addPixmap(symbolPixmap(name, side, brush));
      const QIcon lazy = symbolIcon(name, brush);
      EXPECT_EQ(lazy.availableSizes(), eager.availableSizes());
      // Sizes below, between and above the five drawn ones, and one that is not square, make both
      // icons choose and scale a pixmap the same way.
      for (const QSize &size : {QSize(10, 10), QSize(16, 16), QSize(18, 18), QSize(20, 20),
                                QSize(22, 22), QSize(24, 24), QSize(28, 28), QSize(32, 32),
                                QSize(40, 40), QSize(48, 48), QSize(64, 64), QSize(16, 24)}) {
        for (const QIcon::Mode mode :
             {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
          SCOPED_TRACE(QStringLiteral("%1 %2x%3 mode %4")
                           .arg(name)
                           .arg(size.width())
                           .arg(size.height())
                           .arg(mode)
                           .toStdString());
          EXPECT_EQ(lazy.actualSize(size, mode), eager.actualSize(size, mode));
          EXPECT_EQ(lazy.pixmap(size, mode).toImage(), eager.pixmap(size, mode).toImage());
        }
      }
      // Rects that are off the origin or not square and match none of the five sizes, painted in
      // the Disabled mode, must give the same pixels.
      for (const QRect &rect : {QRect(2, 3, 17, 17), QRect(0, 0, 40, 30)}) {
        QImage painted[2];
        int which = 0;
        for (const QIcon &icon : {lazy, eager}) {
          QImage &image = painted[which++];
          image = QImage(48, 48, QImage::Format_ARGB32_Premultiplied);
          image.fill(Qt::transparent);
          QPainter painter(&image);
          icon.paint(&painter, rect, Qt::AlignCenter, QIcon::Disabled);
        }
        EXPECT_EQ(painted[0], painted[1]);
      }
    }
  }
}

} // namespace
