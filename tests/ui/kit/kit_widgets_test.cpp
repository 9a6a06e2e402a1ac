/*
 * Checks the kit's small widgets and helpers against the stock Qt widgets they imitate or the
 * behaviour they promise. Most tests drive a kit widget and a plain twin through the same sizes,
 * palettes and property changes, and demand identical pixels or measurements after each step. That
 * catches any remembered picture or size that survives a change it should follow. The rest check
 * wrapping, elision, red marking across live palette switches, and row reuse keyed by value.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>
#include <functional>
#include <optional>

#include "support/layout_checks.h"
#include "support/system_palettes.h"
#include "ui/kit/keyed_rows.h"
#include "ui/kit/kit_widgets.h"

namespace {

// What a tooltip shows: Qt renders it as rich text when it looks like markup.
QString shownToolTip(const QString &toolTip) {
  // Plain tooltips are returned as they are; markup is parsed and flattened, so tests compare the
  // text a user reads.
  if (!Qt::mightBeRichText(toolTip)) return toolTip;
  QTextDocument document;
  document.setHtml(toolTip);
  return document.toPlainText();
}

TEST(FlowLayout, WrapsButtonsInsteadOfWideningItsParent) {
  QWidget box;
  auto *flow = new FlowLayout(&box, 8);
  QList<QPushButton *> buttons;
  for (int i = 0; i < 4; ++i) {
    buttons << new QPushButton(QStringLiteral("Button number %1").arg(i), &box);
    flow->addWidget(buttons.last());
  }
  // one is a single line of buttons, and wide is the width that lays all four side by side.
  const int one = buttons.first()->sizeHint().height();
  const int wide = flow->sizeHint().width();
  EXPECT_EQ(flow->heightForWidth(wide), one) << "one line when everything fits";
  EXPECT_GT(flow->heightForWidth(wide / 2), one) << "wraps when narrower";
  EXPECT_LT(flow->minimumSize().width(), wide) << "never asks for the whole row's width";
  // After laying out at half width, every button must end inside the box, so wrapping has moved
  // some to later lines.
  box.resize(wide / 2, flow->heightForWidth(wide / 2));
  flow->setGeometry(box.rect());
  for (QPushButton *button : buttons)
    EXPECT_LE(button->geometry().right(), box.width());
}

// The rule is kept as a picture; it must look exactly like the frame it is,
// and follow a change of colour or shape.
TEST(DividerLine, LooksLikeAPlainRuleAndFollowsChanges) {
  QWidget box;
  QFrame *divider = dividerLine(&box);
  auto *plain = new QFrame(&box);
  plain->setFrameShape(QFrame::HLine);
  plain->setFrameShadow(QFrame::Plain);
  // The plain frame takes the divider's palette, so any difference comes from drawing, not colour.
  plain->setPalette(divider->palette());
  const auto shot = [](QFrame *frame) {
    QImage image(frame->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Rendering with no flags paints only the frame itself onto white, without background or
    // children.
    frame->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
  };
  // A thin wide size and a short tall one shift where the centred rule falls.
  for (const QSize size : {QSize(300, 3), QSize(41, 9)}) {
    divider->resize(size);
    plain->resize(size);
    EXPECT_EQ(shot(divider), shot(plain)) << size.width() << "x" << size.height();
  }
  QPalette red = divider->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  divider->setPalette(red);
  plain->setPalette(red);
  EXPECT_EQ(shot(divider), shot(plain));
  divider->setLineWidth(3);
  plain->setLineWidth(3);
  EXPECT_EQ(shot(divider), shot(plain));
}

// The remembered heights are a plain label's, and never outlive a change of
// text, font or margins.
TEST(WrappingLabel, MeasuresLikeAPlainLabelThroughChanges) {
  WrappingLabel kept;
  QLabel plain;
  for (QLabel *label : {static_cast<QLabel *>(&kept), &plain}) {
    label->setWordWrap(true);
    label->setText(QStringLiteral("A sentence long enough to wrap onto a few lines when narrow"));
  }
  const auto expectSame = [&](const char *step) {
    SCOPED_TRACE(step);
    // The widths revisit 120 and 60 in a different order, so a stale remembered height would show.
    for (int width : {60, 120, 400, 120, 60, 90, 75, 60})
      EXPECT_EQ(kept.heightForWidth(width), plain.heightForWidth(width)) << width;
  };
  expectSame("first measure");
  expectSame("measured again");
  // Each change alters the height at a given width: text, font size, two kinds of margin, indent,
  // and wrapping turned off.
  const std::function<void(QLabel *)> changes[] = {
      [](QLabel *label) { label->setText(QStringLiteral("Short")); },
      [](QLabel *label) {
        label->setText(QStringLiteral("Now a much longer sentence that needs several lines"));
      },
      [](QLabel *label) {
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * 2);
        label->setFont(font);
      },
      [](QLabel *label) { label->setContentsMargins(10, 10, 10, 10); },
      [](QLabel *label) { label->setMargin(6); },
      [](QLabel *label) { label->setIndent(30); },
      [](QLabel *label) { label->setWordWrap(false); },
  };
  for (const auto &change : changes) {
    change(&kept);
    change(&plain);
    expectSame("after a change");
  }
}

TEST(ElidingLabel, CutsAtTheEndAndKeepsTheFullText) {
  const QString text = QStringLiteral("A rather long sentence that cannot fit in a narrow label");
  for (int lines : {1, 2}) {
    SCOPED_TRACE(lines);
    // lines is the line limit. At 120 pixels the text cannot fit, so the shown text ends in U+2026
    // and holds lines−1 newlines.
    ElidingLabel label(lines);
    label.setFullText(text);
    label.show();
    label.resize(120, label.sizeHint().height());
    QCoreApplication::processEvents();
    EXPECT_EQ(label.fullText(), text);
    EXPECT_EQ(shownToolTip(label.toolTip()), text);
    EXPECT_TRUE(label.text().endsWith(QChar(0x2026))) << label.text().toStdString();
    EXPECT_EQ(label.text().count(QLatin1Char('\n')), lines - 1);
    // Widening to 2000 must bring back the full text, so elision is worked out again on resize.
    label.resize(2000, label.height());
    QCoreApplication::processEvents();
    EXPECT_EQ(label.text(), text);
  }
}

// A destructive title is red only while the button can act; disabled, the
// button looks like every other disabled button, its title dimmed against
// its face, in a light and a dark palette alike, and also when the desktop
// changes its palette while the button is shown.
TEST(DestructiveButton, RedOnlyWhileItCanBePressed) {
  const QPalette light = QApplication::palette();
  const QPalette dark = system_palettes::dark();
  const struct {
    const char *what;
    const QPalette &before;
    const QPalette &after;
  } cases[] = {
      {"light", light, light},
      {"dark", dark, dark},
      {"turned dark while shown", light, dark},
      {"turned light while shown", dark, light},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The optional lets the palette scope be swapped mid-test. emplace ends the first Scoped
    // before starting the second, changing the desktop palette while the button is shown.
    std::optional<system_palettes::Scoped> palette(std::in_place, c.before);
    QWidget box;
    auto *row = new QHBoxLayout(&box);
    auto *destructive = new QPushButton(QStringLiteral("Remote Purge"), &box);
    auto *plain = new QPushButton(QStringLiteral("Remote Purge"), &box);
    row->addWidget(destructive);
    row->addWidget(plain);
    markDestructive(destructive);
    box.show();
    QCoreApplication::processEvents();
    palette.emplace(c.after);
    QCoreApplication::processEvents();
    EXPECT_TRUE(layout_checks::paintsRed(destructive));
    // The enabled plain button's contrast is the yardstick. Disabled, the destructive button must
    // match the disabled plain one pixel for pixel and drop below half that contrast.
    const int enabledContrast = system_palettes::inkContrast(plain->grab().toImage());

    destructive->setEnabled(false);
    plain->setEnabled(false);
    EXPECT_FALSE(layout_checks::paintsRed(destructive));
    EXPECT_EQ(destructive->grab().toImage(), plain->grab().toImage());
    EXPECT_LT(system_palettes::inkContrast(destructive->grab().toImage()), enabledContrast / 2);

    // Unmarking after re-enabling shows the red can be removed outright, not just hidden by the
    // disabled state.
    destructive->setEnabled(true);
    markDestructive(destructive, false);
    EXPECT_FALSE(layout_checks::paintsRed(destructive));
  }
}

// A name is data: its markup shows as written, its line breaks as blanks
// (the label breaks its own lines), and no length of it reaches the layout.
TEST(ElidingLabel, ShowsNamesAsPlainBoundedLines) {
  const QString name = QStringLiteral("<b>Helper</b>\nsecond\tline");
  for (int lines : {1, 2}) {
    SCOPED_TRACE(lines);
    ElidingLabel label(lines);
    label.setFullText(name);
    label.show();
    label.resize(2000, label.sizeHint().height());
    QCoreApplication::processEvents();
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    // The angle brackets stay literal, and the newline and the tab each become a single space.
    EXPECT_EQ(label.text(), QStringLiteral("<b>Helper</b> second line"));
    EXPECT_EQ(shownToolTip(label.toolTip()), name);

    // A 200000-character name is cut to at most 1000 characters ending in an ellipsis.
    label.setFullText(QString(200000, u'x'));
    EXPECT_LE(label.fullText().size(), 1000);
    EXPECT_TRUE(label.fullText().endsWith(QChar(0x2026)));
  }
}

TEST(KeyedRows, UpdatesInPlaceReordersAndDropsLeftRows) {
  QWidget box;
  auto *stack = new QVBoxLayout(&box);
  // reconcile takes the keys, a key extractor, a factory run only for unseen keys, and an update
  // step given a row and its key.
  KeyedRows<int, QWidget> rows(stack);
  int made = 0;
  const auto apply = [&](const QList<int> &keys) {
    rows.reconcile(
        keys, [](int k) { return k; },
        [&](int) {
          ++made;
          return new QWidget(&box);
        },
        [](QWidget *row, int k) { row->setObjectName(QString::number(k)); });
  };
  apply({1, 2, 3});
  QWidget *two = rows.row(2);
  apply({3, 2, 4});
  EXPECT_EQ(made, 4) << "only the new key makes a row";
  // The second call reuses key 2's row, drops key 1's, and puts the layout in the new list's
  // order.
  EXPECT_EQ(rows.row(2), two);
  EXPECT_EQ(rows.row(1), nullptr);
  QStringList order;
  for (int i = 0; i < stack->count(); ++i)
    order << stack->itemAt(i)->widget()->objectName();
  EXPECT_EQ(order, (QStringList{"3", "2", "4"}));
}

} // namespace
