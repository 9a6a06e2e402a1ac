/*
 * Checks that LiveTextLabel, used wherever a QLabel is expected, gives a layout the same sizes and
 * paints the same pixels as a plain QLabel, and that it shapes each new text only once. The
 * measuring test sets every text of kTexts on a label pair prepared by configure for each entry of
 * kSetups and each font. It compares sizeHint, minimumSizeHint and heightForWidth across fixed
 * widths and across the widths from widthsAroundTheUnbrokenText. The painting test renders both
 * labels onto white images and compares them. shapings() is the count the tests read to see how
 * often the text was laid out.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <QtMath>
#include <algorithm>

#include "ui/kit/label_slot.h"
#include "ui/kit/live_text_label.h"
#include "ui/kit/theme.h"

namespace {

// The texts are set one after another on the same two labels, so each comparison also checks that
// the sizes follow a change from the text before. The list covers the empty text, hard breaks with
// a blank line between them, and a long run with no spaces to break at.
const QString kTexts[] = {
    QString(),
    QStringLiteral("42%"),
    QStringLiteral("12.0 GB used of 16.0 GB"),
    QString::fromUtf8("Current session · last 120 seconds · updates every 4 seconds"),
    QString::fromUtf8("Waiting for the next sample…"),
    QStringLiteral("04:37:06 memory pressure is higher than it was at the last sample\nand "
                   "still rising\n\nsince 04:36:50"),
    QStringLiteral("averages_CPU_12.5%_memory_85.0%_over_the_whole_session_so_far"),
    QStringLiteral("<b>Normal</b> pressure"), // rich text: QLabel's own code answers
};

// One set of QLabel settings. An indent of -1 leaves QLabel's own default, and minimumWidth 0 sets
// no floor.
struct LabelSetup {
  const char *name;
  bool wrap;
  int margin;
  int indent;
  Qt::Alignment alignment;
  QMargins contents;
  int minimumWidth;
};

const LabelSetup kSetups[] = {
    {"plain", false, 0, -1, Qt::AlignLeft | Qt::AlignVCenter, {}, 0},
    {"wrapping", true, 0, -1, Qt::AlignLeft | Qt::AlignVCenter, {}, 0},
    {"margin and indent, right and top",
     true,
     3,
     7,
     Qt::AlignRight | Qt::AlignTop,
     {2, 1, 4, 5},
     0},
    {"indent, bottom, not wrapping", false, 0, 5, Qt::AlignHCenter | Qt::AlignBottom, {}, 0},
    {"minimum width", true, 0, -1, Qt::AlignLeft, {}, 60},
};

// Both labels of a pair go through this one function, so they differ in nothing but their class.
void configure(QLabel &label, const LabelSetup &setup, const QFont &font) {
  label.setWordWrap(setup.wrap);
  label.setMargin(setup.margin);
  label.setIndent(setup.indent);
  label.setAlignment(setup.alignment);
  label.setContentsMargins(setup.contents);
  label.setMinimumWidth(setup.minimumWidth);
  label.setFont(font);
}

// Widths a pixel or two either side of where the text's longest line just
// fits unbroken, where breaking starts.
QList<int> widthsAroundTheUnbrokenText(const LabelSetup &setup, const QFont &font,
                                       const QString &text) {
  // The widest hard-broken line sets where breaking starts. Example: a longest line of 100.3 px
  // with margin 3, indent 7 and contents margins 2 and 4 gives extra = 6 + 7 + 6 = 19, so the
  // widths are 118 to 122 around 101 + 19.
  const QFontMetricsF metrics(font);
  qreal longest = 0;
  for (const QString &line : text.split(u'\n'))
    longest = std::max(longest, metrics.horizontalAdvance(line));
  // The margin is counted on both sides. A negative indent means the default and is taken as 0
  // here.
  const int extra = 2 * setup.margin + std::max(setup.indent, 0) + setup.contents.left() +
                    setup.contents.right();
  QList<int> widths;
  for (int step = -2; step <= 2; ++step)
    widths.append(qCeil(longest) + extra + step);
  return widths;
}

// Every size a layout asks of a label, the same as a QLabel's whatever the
// text, font and settings, through successive changes of the text.
TEST(LiveTextLabel, MeasuresExactlyLikeAPlainLabel) {
  QFont italic = SystemStyle::font(SystemStyle::TextStyle::Body);
  italic.setItalic(true);
  const QFont fonts[] = {SystemStyle::font(SystemStyle::TextStyle::Callout),
                         SystemStyle::sizedFont(22, QFont::DemiBold), italic};
  // 0, 1 and QWIDGETSIZE_MAX try the extremes, and the others fall between where the texts break.
  const int widths[] = {0, 1, 24, 57, 90, 133, 200, 310, 640, QWIDGETSIZE_MAX};
  for (const LabelSetup &setup : kSetups) {
    for (const QFont &font : fonts) {
      QLabel plain;
      LiveTextLabel live;
      configure(plain, setup, font);
      configure(live, setup, font);
      for (const QString &text : kTexts) {
        SCOPED_TRACE(testing::Message() << setup.name << " / " << font.toString().toStdString()
                                        << " / \"" << text.toStdString() << '"');
        plain.setText(text);
        live.setText(text);
        EXPECT_EQ(live.sizeHint(), plain.sizeHint());
        EXPECT_EQ(live.minimumSizeHint(), plain.minimumSizeHint());
        for (int width : widths)
          EXPECT_EQ(live.heightForWidth(width), plain.heightForWidth(width)) << width;
        for (int width : widthsAroundTheUnbrokenText(setup, font, text))
          EXPECT_EQ(live.heightForWidth(width), plain.heightForWidth(width)) << width;
      }
    }
  }
}

// The white fill gives both images the same background wherever a label paints nothing, so only
// drawn pixels can differ.
QImage rendered(QWidget &widget) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  widget.render(&image);
  return image;
}

// The same pixels as a QLabel's: placed by the alignment, centred by the
// lines that fit, cut at the label's edge, in the palette's foreground role
// and the disabled colours.
TEST(LiveTextLabel, PaintsTheSamePixelsAsAPlainLabel) {
  const QString wrapping = kTexts[3];
  const struct {
    const char *name;
    QString text;
    QSize size;
    bool wrap;
    Qt::Alignment alignment;
    int indent;
    bool enabled;
    QPalette::ColorRole role;
  } cases[] = {
      {"left, centred",
       kTexts[2],
       {220, 40},
       false,
       Qt::AlignLeft | Qt::AlignVCenter,
       -1,
       true,
       QPalette::WindowText},
      {"wrapping",
       wrapping,
       {170, 90},
       true,
       Qt::AlignLeft | Qt::AlignVCenter,
       -1,
       true,
       QPalette::WindowText},
      {"right with an indent",
       wrapping,
       {230, 70},
       true,
       Qt::AlignRight | Qt::AlignTop,
       6,
       true,
       QPalette::WindowText},
      {"centred lines",
       kTexts[5],
       {260, 120},
       true,
       Qt::AlignCenter,
       -1,
       true,
       QPalette::WindowText},
      {"cut below",
       kTexts[5],
       {150, 30},
       true,
       Qt::AlignLeft | Qt::AlignVCenter,
       -1,
       true,
       QPalette::WindowText},
      {"cut at the side",
       kTexts[4],
       {60, 24},
       false,
       Qt::AlignRight | Qt::AlignBottom,
       -1,
       true,
       QPalette::WindowText},
      {"disabled",
       kTexts[4],
       {200, 30},
       false,
       Qt::AlignLeft | Qt::AlignVCenter,
       -1,
       false,
       QPalette::WindowText},
      {"another role",
       kTexts[1],
       {80, 30},
       false,
       Qt::AlignHCenter | Qt::AlignVCenter,
       -1,
       true,
       QPalette::Highlight},
  };
  // Both labels get the same palette, font and settings in the same order. The distinct red on
  // WindowText shows whether the colour comes from the foreground role: the Highlight case must
  // not use it.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QLabel plain;
    LiveTextLabel live;
    for (QLabel *label : {&plain, static_cast<QLabel *>(&live)}) {
      QPalette palette = label->palette();
      palette.setColor(QPalette::WindowText, QColor(200, 30, 60));
      label->setPalette(palette);
      label->setFont(SystemStyle::font(SystemStyle::TextStyle::Body));
      label->setWordWrap(c.wrap);
      label->setAlignment(c.alignment);
      label->setIndent(c.indent);
      label->setEnabled(c.enabled);
      label->setForegroundRole(c.role);
      label->setText(c.text);
      label->resize(c.size);
    }
    const QImage expected = rendered(plain);
    const QImage image = rendered(live);
    EXPECT_EQ(image, expected);
    // Drawn from the kept layout, but for the disabled label, which QLabel
    // draws as its style shows disabled text.
    EXPECT_EQ(live.shapings(), c.enabled ? 1 : 0);
    // On a mismatch both images are written to the working folder so the difference can be looked
    // at.
    if (image != expected) {
      expected.save(QStringLiteral("live_text_label_expected.png"));
      image.save(QStringLiteral("live_text_label_actual.png"));
    }
  }
}

// A change of the text is shaped once, however many sizes the layouts ask
// for and however often it is painted; an unchanged text is not shaped again.
TEST(LiveTextLabel, ShapesEachChangeOnce) {
  QWidget window;
  auto *column = new QVBoxLayout(&window);
  auto *label = new LiveTextLabel;
  label->setObjectName(QStringLiteral("clock"));
  label->setWordWrap(true);
  label->setText(QStringLiteral("memory pressure at 04:37:02"));
  // The label is shown in a window with a width-dependent layout, so the layout asks for several
  // heights before the first paint.
  column->addWidget(inLabelSlot(label));
  column->addStretch(1);
  window.resize(260, 300);
  window.show();
  QApplication::processEvents();
  // By this point the layout has asked for sizes and the window has painted, yet the text has been
  // shaped only once.
  ASSERT_EQ(label->shapings(), 1);

  label->setText(QStringLiteral("memory pressure at 04:37:06, higher than at the last sample "
                                "and still rising"));
  QApplication::processEvents();
  label->repaint();
  EXPECT_EQ(label->shapings(), 2);

  // A narrower window asks for new heights and a repaint of the unchanged text, and the count must
  // stay at 2.
  window.resize(180, 300);
  QApplication::processEvents();
  label->repaint();
  EXPECT_EQ(label->shapings(), 2);
}

} // namespace
