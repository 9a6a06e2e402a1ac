#pragma once

#include <QString>

class QWidget;

// The one way a tooltip shows data. Qt shows a tooltip as rich text whenever
// it looks like markup, and a rich text loads the images it names (a path to
// /dev/zero reads until memory runs out, a FIFO blocks the window). Data is
// therefore always escaped and laid in a paragraph that keeps its blanks and
// line breaks, so it shows exactly as written, and cut to a few lines first
// (ShownText::toolTipLimit), so no text makes a tooltip larger than a screen.
// No text gives no tooltip.
QString plainToolTip(const QString &text);

// Gives `widget` the tooltip for `text` and tells a screen reader the same
// text, plain and bounded alike, as the widget's description. Without a
// description of its own, Qt reads the tooltip out as the description, and
// the screen reader would speak the paragraph markup and the escapes.
void setPlainToolTip(QWidget *widget, const QString &text);
