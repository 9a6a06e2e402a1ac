#pragma once

// Named symbols drawn from the bundled monochrome SVGs. The name a view asks
// for is kept on the widget as the "symbolName" property, so the choice of
// symbol stays visible even where no icon theme exists.

#include <QBrush>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QLabel;

// Whether a bundled drawing exists for the name.
bool hasSymbol(const QString &name);

// The symbol in the given brush (a colour or a gradient spread over the
// symbol's box). An unknown name gives a plain outlined square so a missing
// drawing never leaves a hole in the layout.
QPixmap symbolPixmap(const QString &name, int size, const QBrush &brush,
                     qreal devicePixelRatio = 1.0);

// An icon in the text colour of the application palette in use, for buttons
// and list rows: it is drawn anew in the new colour when the palette changes.
QIcon symbolIcon(const QString &name);
QIcon symbolIcon(const QString &name, const QBrush &brush);

// The symbol as an icon in `colour`, drawn once for each symbol and colour:
// for a view that paints many in the palette it is painted in (an item
// delegate, which draws in its option's palette), so that what it paints is
// always the picture of that palette.
const QIcon &symbolIconIn(const QString &name, const QColor &colour);

// Shows the symbol in the label and records its name as "symbolName". A
// symbol in a colour of the application's palette follows a switch of it.
void setLabelSymbol(QLabel *label, const QString &name, int size, const QBrush &brush);
