#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include "ui/kit/symbol_icon.h"
#include "ui/kit/theme.h"

namespace {

bool anyInk(const QImage &image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) return true;
  return false;
}

TEST(SymbolIcons, EveryBundledDrawingRenders) {
  ASSERT_TRUE(hasSymbol("speedometer")); // initialises the resource
  const QStringList names = QDir(":/symbols").entryList(QDir::Files);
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
        prefix = xml.attributes().value(QStringLiteral("prefix")).toString();
      } else if (xml.name() == QStringLiteral("file")) {
        const QString alias = xml.attributes().value(QStringLiteral("alias")).toString();
        const QString name = alias.isEmpty() ? xml.readElementText() : alias;
        const QString path = prefix + QLatin1Char('/') + name;
        EXPECT_FALSE(owner.contains(path)) << path.toStdString() << " in " << qrc.toStdString()
                                           << " and " << owner.value(path).toStdString();
        owner.insert(path, qrc);
        ++registered;
      }
    }
    ASSERT_FALSE(xml.hasError()) << qrc.toStdString();
  }
  EXPECT_GE(registered, 40);
}

} // namespace
