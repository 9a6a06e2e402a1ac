#include "ui/kit/plain_tool_tip.h"

#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// What a tooltip shows: Qt renders it as rich text exactly when it looks like
// markup, else as it is.
QString shown(const QString &toolTip) {
  if (!Qt::mightBeRichText(toolTip)) return toolTip;
  QTextDocument document;
  document.setHtml(toolTip);
  return document.toPlainText();
}

TEST(PlainToolTip, ShowsDataTextExactlyAsWritten) {
  const QString texts[] = {
      "Xcode",
      "Asked process 4242 to quit.",
      "<b>Bold Helper</b>",
      "<img src=x> Helper",
      "Tom & Jerry <i>",
      "<qt>a  b\nc</qt>",
      "",
  };
  for (const QString &text : texts) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(shown(plainToolTip(text)), text);
  }
  // Ordinary text is left untouched.
  EXPECT_EQ(plainToolTip("Xcode"), "Xcode");
}

} // namespace
