/*
 * Tests boundedText, which cuts text at a length limit or after a number of lines and marks the
 * cut with an ellipsis, and oneLineText, which shows line breaks and tabs as blanks.
 */
#include "ui/kit/shown_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ShownText, CutsAtTheLimitOrTheLineAndMarksTheCut) {
  // With limit 10, nine units can stand before the ellipsis, and the ninth would be the first half
  // of this pair, so the whole character goes and the eight letters stay.
  const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // two code units
  const struct {
    QString text;
    qsizetype limit;
    qsizetype lines;
    QString expected;
  } cases[] = {
      {"short", 10, -1, "short"},
      {"exactly10!", 10, -1, "exactly10!"},
      {"eleven char", 10, -1, QStringLiteral("eleven ch\u2026")},
      {"abcdefgh" + face, 10, -1, "abcdefgh" + face},
      {"abcdefgh" + face + "z", 10, -1, QStringLiteral("abcdefgh\u2026")},
      {"one\ntwo\nthree", 100, 2, QStringLiteral("one\ntwo\u2026")},
      {"one\ntwo", 100, 2, "one\ntwo"},
      {"", 10, 1, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(boundedText(c.text, c.limit, c.lines), c.expected);
  }
}

TEST(ShownText, OneLineTextShowsBreaksAsBlanks) {
  EXPECT_EQ(oneLineText(QStringLiteral("a\nb\r\tc\u2028d <b>e</b>")),
            QStringLiteral("a b  c d <b>e</b>"));
  EXPECT_EQ(oneLineText(QString(5000, u'x')).size(), ShownText::lineLimit);
}

} // namespace
