#pragma once

// The small pieces every workspace page is built from: the card frames, the
// "Protected" capsule, labelled buttons, eliding and wrapping labels, a flow
// layout for button rows, the segmented picker and a disclosure group. Every
// label that shows data uses plain text.

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QPushButton>
#include <QToolButton>
#include <array>

#include "ui/kit/card_frame.h"
#include "ui/kit/label_slot.h"
#include "ui/kit/theme.h"

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;
class QVBoxLayout;
class SectionTitle;

// A wrapping label: laid out at its full height, never truncated.
QLabel *wrappingLabel(const QString &text, SystemStyle::TextStyle style, bool secondary,
                      QWidget *parent);
// A button with a title beside a named symbol.
QPushButton *labelledButton(const QString &title, const QString &symbol, QWidget *parent);

// A filled circle of one colour: status and legend dots. Its colour is also
// the "dotColor" property, so a test can read what is shown.
class ColorDot : public QWidget {
  Q_OBJECT
public:
  ColorDot(int diameter, const QColor &color, QWidget *parent = nullptr);
  void setColor(const QColor &color);
  QColor color() const { return color_; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  void followPalette();

  QColor color_;
};

// Rows under a text line for the glyphs that reach below the font's descent:
// at some sizes the underscore lies one row under the line the font reports,
// and a label exactly as tall as that line cuts it off.
int descenderRoom(const QFontMetrics &metrics);
// Draws a plain label's text into its contents, less `room` rows at their
// bottom, without cutting it at that edge: the glyphs below the line reach
// into the room. The kit's eliding and wrapping labels are that much taller
// than their text and keep the room inside their contents, never in a
// margin: QLabel repaints only its contents when its text changes, so ink in
// a margin would outlive its text (an old underscore staying, a new one never
// shown).
void paintUnclippedText(QLabel *label, int room);

// The destructive role: the title in the system red while the button can be
// pressed. A disabled button keeps the style's dimmed title, so it never looks
// as if it could act.
void markDestructive(QAbstractButton *button, bool destructive = true);

// A thin horizontal rule in the quaternary text colour.
QFrame *dividerLine(QWidget *parent);
// Paints `color` into the label's foreground, and keeps it there across a
// switch between light and dark (a colour of the palette becomes the same
// colour of the new one).
void setForeground(QWidget *widget, const QColor &color);

// A label cut at its end to `lines` lines (1 or 2), the full text (up to
// ShownText::lineLimit) kept in the "fullText" property and, as plain text,
// in the tooltip.
// A label that remembers its height for the last few widths until its text,
// font or margins change. Layouts ask every word-wrapped label for its height
// on each pass through a page, and working it out lays the text out anew.
class WrappingLabel : public QLabel {
public:
  explicit WrappingLabel(QWidget *parent = nullptr);

  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void changeEvent(QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  // descenderRoom of the label's font.
  int room_ = 0;
  struct Measure {
    int width = -1;
    int height = 0;
  };
  // What the heights were measured for.
  mutable QString text_;
  mutable QMargins margins_;
  mutable int margin_ = 0;
  mutable int indent_ = 0;
  mutable bool wrap_ = false;
  mutable Qt::TextFormat format_ = Qt::AutoText;
  mutable std::array<Measure, 4> measures_{};
  mutable std::size_t next_ = 0;
};

class ElidingLabel : public QLabel {
  Q_OBJECT
public:
  explicit ElidingLabel(int lines = 1, QWidget *parent = nullptr);
  void setFullText(const QString &text);
  QString fullText() const { return fullText_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  int heightForWidth(int width) const override;

protected:
  void resizeEvent(QResizeEvent *event) override;
  void changeEvent(QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  void refresh();
  int lines_;
  // descenderRoom of the label's font.
  int room_ = 0;
  QString fullText_;
};

// The workspace card: a header row of title and symbol, an optional wrapping
// sentence in the secondary style, then the content, spaced 10 apart, on the
// card background with its outline and shadow.
class WorkspaceCard : public CardFrame {
  Q_OBJECT
public:
  WorkspaceCard(const QString &title, const QString &symbol, QWidget *parent = nullptr);

  SectionTitle *titleRow() const { return title_; }
  // The sentence under the header; created on first use.
  void setSentence(const QString &text);
  QLabel *sentence() const { return sentence_; }
  QVBoxLayout *content() const { return stack_; }
  void addWidget(QWidget *widget) { addToStack(widget); }

private:
  void addToStack(QWidget *widget);
  SectionTitle *title_;
  QLabel *sentence_ = nullptr;
  QVBoxLayout *stack_;
};

// A filled rounded rectangle without stroke or shadow: the row card (control
// background, padding 10) and the inner panel (text background, padding 12
// or 14). Both have corner radius 8.
class FilledPanel : public QFrame {
  Q_OBJECT
public:
  enum class Fill { control, text };
  FilledPanel(Fill fill, int padding, QWidget *parent = nullptr);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  Fill fill_;
};

// Paints the text-background panel with a 1-point accentSoft outline over the
// whole of `widget`, for panels that draw themselves.
void paintOutlinedPanel(QWidget *widget);

inline FilledPanel *rowCard(QWidget *parent) {
  return new FilledPanel(FilledPanel::Fill::control, 10, parent);
}
inline FilledPanel *innerPanel(int padding, QWidget *parent) {
  return new FilledPanel(FilledPanel::Fill::text, padding, parent);
}

// Caption2 semibold text on a faint capsule: status badges and the version.
class CapsuleLabel : public QLabel {
  Q_OBJECT
public:
  explicit CapsuleLabel(QWidget *parent = nullptr);
  // The capsule's fill, drawn by a painter into `box`.
  static void paintFill(QPainter &painter, const QRectF &box);
  static const QFont &capsuleFont();

protected:
  void paintEvent(QPaintEvent *event) override;
};

// The "Protected" marker: caption2 semibold secondary text on a faint capsule.
class ProtectedCapsule : public QLabel {
  Q_OBJECT
public:
  explicit ProtectedCapsule(QWidget *parent = nullptr);
  // The capsule drawn at `topLeft` by a painter (table cells); returns its size.
  static QSize paint(QPainter &painter, const QPoint &topLeft, const QPalette &palette);
  static QSize capsuleSize();

protected:
  void paintEvent(QPaintEvent *event) override;
};

// Lays its items left to right and wraps onto new lines instead of widening
// its parent.
class FlowLayout : public QLayout {
public:
  explicit FlowLayout(QWidget *parent = nullptr, int spacing = 8);
  ~FlowLayout() override;

  void addItem(QLayoutItem *item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem *itemAt(int index) const override { return items_.value(index); }
  QLayoutItem *takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect &rect) override;

private:
  int place(const QRect &rect, bool apply) const;
  QList<QLayoutItem *> items_;
};

// A row of exclusive, checkable segments with an optional title before them.
// Choosing a segment emits `activated`; `setCurrentIndex` is silent. Tab
// stops at the chosen segment and the arrow keys choose among them, as in a
// group of radio buttons, which is what a screen reader is told they are,
// or page tabs for a picker that switches pages.
class SegmentedPicker : public QWidget {
  Q_OBJECT
public:
  explicit SegmentedPicker(const QString &title, QWidget *parent = nullptr);
  QToolButton *addSegment(const QString &title, const QString &identifier = {});
  // The segments are pages: told as page tabs of a page tab list named `name`.
  void showsPages(const QString &name);
  void setCurrentIndex(int index);
  int currentIndex() const;
  QToolButton *segment(int index) const;
  int count() const;

signals:
  void activated(int index);

private:
  void keepTabOnChosen();

  QHBoxLayout *row_;
  QButtonGroup *group_;
  bool pages_ = false;
};

// A header button with a disclosure arrow that shows or hides its content.
class DisclosureGroup : public QWidget {
  Q_OBJECT
public:
  DisclosureGroup(const QString &title, QWidget *content, QWidget *parent = nullptr);
  void setExpanded(bool expanded);
  bool isExpanded() const;
  QToolButton *toggle() const { return toggle_; }

signals:
  void expandedChanged(bool expanded);

private:
  QToolButton *toggle_;
  QWidget *content_;
};
