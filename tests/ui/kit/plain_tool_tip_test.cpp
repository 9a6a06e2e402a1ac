#include "ui/kit/plain_tool_tip.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTextDocument>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

// What a tooltip shows: Qt renders it as rich text exactly when it looks like
// markup, else as it is. Zero-width spaces only mark where a line may break.
QString shown(const QString &toolTip) {
  if (!Qt::mightBeRichText(toolTip)) return toolTip;
  QTextDocument document;
  document.setHtml(toolTip);
  return document.toPlainText().remove(QChar(0x200B));
}

TEST(PlainToolTip, ShowsDataTextExactlyAsWritten) {
  const QString texts[] = {
      "Xcode",
      "Asked process 4242 to quit.",
      "<b>Bold Helper</b>",
      "<img src=x> Helper",
      "Tom & Jerry <i>",
      "<qt>a  b\nc</qt>",
      "Top CPU: /opt/tool\n<h1>big</h1>",
      "&lt;not an entity&gt;",
      "/a/path/far/longer/than/a/tooltip/line/without/any/blank/in/it/at/all.txt",
  };
  for (const QString &text : texts) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(shown(plainToolTip(text)), text);
  }
  EXPECT_EQ(plainToolTip(""), "");
}

// The tooltip Qt shows for `text` on `widget`, or nothing.
QWidget *shownTip(QWidget &widget, const QString &text) {
  QToolTip::showText(widget.mapToGlobal(QPoint(1, 1)), plainToolTip(text), &widget);
  for (QWidget *top : QApplication::topLevelWidgets())
    if (top->inherits("QTipLabel") && top->isVisible()) return top;
  return nullptr;
}

// However long the data, and however many lines, its tooltip fits the screen
// and ends in an ellipsis where it was cut.
TEST(PlainToolTip, StaysSmallerThanTheScreen) {
  QLabel anchor(QStringLiteral("anchor"));
  anchor.show();
  const QSize screen = anchor.screen()->geometry().size();
  QString words;
  while (words.size() < 200000)
    words += QStringLiteral("a word ");
  const QString cases[] = {words.left(2000), words, QString(200000, u'x'),
                           QStringLiteral("line\n").repeated(5000)};
  for (const QString &text : cases) {
    SCOPED_TRACE(text.left(20).toStdString());
    QWidget *tip = shownTip(anchor, text);
    ASSERT_NE(tip, nullptr);
    EXPECT_LE(tip->width(), screen.width());
    EXPECT_LE(tip->height(), screen.height());
    EXPECT_TRUE(shown(plainToolTip(text)).endsWith(QChar(0x2026)));
  }
  QToolTip::hideText();
}

// A tooltip naming /dev/zero as an image would read it until memory runs
// out; only a tooltip that is certainly escaped is shown.
TEST(PlainToolTip, NeverLoadsAnImageTheDataNames) {
  const QString tip = plainToolTip(QStringLiteral("<img src=\"/dev/zero\">"));
  ASSERT_FALSE(tip.contains(QStringLiteral("<img")));
  QLabel anchor(QStringLiteral("anchor"));
  anchor.show();
  QToolTip::showText(anchor.mapToGlobal(QPoint(1, 1)), tip, &anchor);
  QToolTip::hideText();
}

} // namespace
