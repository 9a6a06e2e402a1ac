/*
 * Tests the cleaning of outside text: flattenedOutsideText turns each line break, control
 * character, separator and direction mark into one space and swaps lone surrogates for U+FFFD.
 * boundedOutsideText flattens, then trims to a UTF-8 byte limit, placing an ellipsis at the end or
 * in the middle.
 */
#include "model/outside_text.h"

#include <gtest/gtest.h>

namespace {

// Limits are checked against encoded bytes, not QChar units, so sizes are measured in UTF-8.
qsizetype utf8Size(const QString &text) {
  return text.toUtf8().size();
}

TEST(OutsideText, LineBreaksControlsAndDirectionMarksBecomeSpaces) {
  const struct {
    const char *what;
    QString text;
    QString flattened;
  } cases[] = {
      {"line breaks", QStringLiteral("studio\nQuit everything?\r\n"),
       QStringLiteral("studio Quit everything?  ")},
      {"tab and escape", QStringLiteral("a\tb\x1b[2Jc"), QStringLiteral("a b [2Jc")},
      {"NUL and C1", QString::fromUtf16(u"a\u0000b\u0085c\u009b", 6), QStringLiteral("a b c ")},
      {"separators", QString::fromUtf16(u"a\u2028b\u2029c"), QStringLiteral("a b c")},
      {"direction overrides", QString::fromUtf16(u"host\u202Egpj.exe\u2066x\u2069\u200F"),
       QStringLiteral("host gpj.exe x  ")},
      {"lone surrogates",
       QString::fromUtf16(u"a\xD800"
                          u"b\xDC00"),
       QString::fromUtf16(u"a\uFFFDb\uFFFD")},
      {"kept as it was", QString::fromUtf16(u"  Café 🖥 Mac-mini.local "),
       QString::fromUtf16(u"  Café 🖥 Mac-mini.local ")},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(flattenedOutsideText(c.text), c.flattened) << c.what;
    // With the default limit these short inputs come back flattened but uncut.
    EXPECT_EQ(boundedOutsideText(c.text), c.flattened) << c.what;
  }
}

TEST(OutsideText, LongTextIsCutAtWholeCharactersWithinTheByteLimit) {
  const QString path = QStringLiteral("/Applications/") + QString(100'000, u'x') +
                       QStringLiteral(".app/Contents/MacOS/Render\nTool");
  const QString end = boundedOutsideText(path, 256);
  EXPECT_LE(utf8Size(end), 256);
  EXPECT_TRUE(end.startsWith(u"/Applications/xxx"));
  EXPECT_TRUE(end.endsWith(u'\u2026'));
  const QString middle = boundedOutsideText(path, 256, OutsideTextCut::inMiddle);
  EXPECT_LE(utf8Size(middle), 256);
  EXPECT_TRUE(middle.startsWith(u"/Applications/xxx"));
  // The kept tail already has its newline turned into a space, so flattening happens before the
  // cut.
  EXPECT_TRUE(middle.endsWith(u"/MacOS/Render Tool"));
  EXPECT_EQ(middle.count(u'\u2026'), 1);

  // Four-byte characters are never split, at either end.
  const QString emoji = QString::fromUtf16(u"🖥").repeated(1000);
  for (OutsideTextCut cut : {OutsideTextCut::atEnd, OutsideTextCut::inMiddle}) {
    const QString cutText = boundedOutsideText(emoji, 30, cut);
    EXPECT_LE(utf8Size(cutText), 30);
    // Worked: 30 bytes less 3 for the ellipsis leaves 27, which holds six whole 4-byte characters
    // (24), so the result is 24 + 3 = 27 bytes, not 30.
    EXPECT_EQ(utf8Size(cutText), 6 * 4 + 3);
    EXPECT_FALSE(cutText.toUtf8().contains("\xEF\xBF\xBD")); // no replacement characters
  }
  // Exactly at the limit is not cut; one byte over is.
  EXPECT_EQ(boundedOutsideText(QString(10, u'a'), 10), QString(10, u'a'));
  // Eleven bytes exceed ten, so 10 − 3 = 7 letters remain, plus the 3-byte ellipsis, filling
  // exactly 10.
  EXPECT_EQ(boundedOutsideText(QString(11, u'a'), 10), QString(7, u'a') + u'\u2026');
}

} // namespace
