#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/kit/label_slot.h"

namespace {

// Counts the layout passes asked of a window.
class LayoutRequests : public QObject {
public:
  int count = 0;

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::LayoutRequest) ++count;
    return false;
  }
};

struct SlotWindow {
  QWidget window;
  QLabel *label = new QLabel;
  LabelSlot *slot = nullptr;
  QLabel *neighbour = new QLabel(QStringLiteral("below"));
  LayoutRequests requests;

  explicit SlotWindow(bool wrap) {
    auto *column = new QVBoxLayout(&window);
    label->setWordWrap(wrap);
    label->setText(QStringLiteral("memory pressure at 04:37:02"));
    label->setObjectName(QStringLiteral("clock"));
    slot = new LabelSlot(label);
    column->addWidget(slot);
    column->addWidget(neighbour);
    column->addStretch(1);
    window.resize(260, 300);
    window.show();
    QApplication::processEvents();
    window.installEventFilter(&requests);
  }
};

// A new text of the same size repaints the label and lays out nothing; one
// that needs more room lays the window out again and the label gets it.
TEST(LabelSlot, PassesOnOnlyChangesOfSize) {
  for (bool wrap : {false, true}) {
    SCOPED_TRACE(wrap);
    SlotWindow w(wrap);
    EXPECT_EQ(w.label->geometry(), w.slot->rect());
    const QRect neighbourBefore = w.neighbour->geometry();

    w.label->setText(QStringLiteral("memory pressure at 04:37:20"));
    QApplication::processEvents();
    EXPECT_EQ(w.requests.count, 0);

    // Longer than the window is wide: a wrapped label takes more lines, a
    // plain one more width.
    w.label->setText(QStringLiteral("04:37:06 memory pressure is higher than it was at the "
                                    "last sample and still rising"));
    QApplication::processEvents();
    EXPECT_GE(w.requests.count, 1);
    EXPECT_EQ(w.label->geometry(), w.slot->rect());
    if (wrap) {
      EXPECT_GT(w.slot->height(), w.label->fontMetrics().height() * 2);
      EXPECT_GT(w.neighbour->y(), neighbourBefore.y());
    } else {
      EXPECT_EQ(w.slot->sizeHint(), w.label->sizeHint());
    }
  }
}

// A label whose width layouts ignore (one that shows what fits of its text)
// or hold fixed lays out nothing when only its wanted width changes.
TEST(LabelSlot, PassesOnNothingLayoutsIgnore) {
  for (const bool fixedWidth : {false, true}) {
    SCOPED_TRACE(fixedWidth);
    QWidget window;
    auto *label = new QLabel(QStringLiteral("Recurring top app: Files"));
    if (fixedWidth)
      label->setFixedWidth(110);
    else
      label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(&window);
    column->addWidget(new LabelSlot(label));
    column->addStretch(1);
    window.resize(260, 200);
    window.show();
    QApplication::processEvents();
    LayoutRequests requests;
    window.installEventFilter(&requests);

    label->setText(QStringLiteral("Recurring top app: a much longer application name"));
    QApplication::processEvents();
    EXPECT_EQ(requests.count, 0);
    // A taller font still gets its room.
    label->setFont(QFont(label->font().family(), label->font().pointSize() * 3));
    QApplication::processEvents();
    EXPECT_GE(requests.count, 1);
  }
}

TEST(LabelSlot, FollowsTheLabelsVisibilityAndCatchesUpOnChangesWhileHidden) {
  SlotWindow w(true);
  w.label->hide();
  EXPECT_TRUE(w.slot->isHidden());
  w.label->show();
  EXPECT_FALSE(w.slot->isHidden());

  // A change while the whole window is hidden reaches no layout at once; it
  // is passed on when the slot shows again.
  w.window.hide();
  w.label->setText(QStringLiteral("a text long enough to wrap onto a few lines in a window this "
                                  "narrow, so the slot must grow"));
  QApplication::processEvents();
  w.window.show();
  QApplication::processEvents();
  EXPECT_EQ(w.slot->height(), w.label->heightForWidth(w.slot->width()));
  EXPECT_EQ(w.label->geometry(), w.slot->rect());
}

// A screen reader reads a label's text as its name, on one line: a text of
// several lines is named with its breaks read as blanks, and the name keeps
// following the text, also once it is one line again.
TEST(LabelText, NamesTheLabelOnOneLine) {
  QLabel label;
  const struct {
    const char *text;
    const char *name;
  } steps[] = {
      {"Memory is tight.\nHeavy holds most of it.", "Memory is tight. Heavy holds most of it."},
      {"Heavy is busy.\r\n\r\n  Quit it from the Processes page.",
       "Heavy is busy. Quit it from the Processes page."},
      {"One line now.", "One line now."},
      {"Two\u2028lines.", "Two lines."},
  };
  for (const auto &step : steps) {
    SCOPED_TRACE(step.text);
    setLabelText(&label, QString::fromUtf8(step.text));
    EXPECT_EQ(label.text(), QString::fromUtf8(step.text)) << "the text keeps its breaks";
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&label);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), step.name);
  }
}

} // namespace
