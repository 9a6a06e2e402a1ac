#pragma once

// A holder for a label whose text changes with every sample (a clock, a
// figure, a running caption). QLabel::setText asks every layout up to the
// window to lay out again, and laying out a page of cards costs far more than
// measuring one label; the slot measures the label after each change and
// passes the change on to the layouts around it only when what the label
// needs (its size hints, its height at the width it has) changed.
//
// The slot takes the label's place in a layout and lays the label over its
// whole area; hiding or showing the label hides or shows the slot.

#include <QSize>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QString;

// The way a label shows data: as plain text, whatever markup it holds, and cut
// to ShownText::blockLimit characters. The text is set only when it differs,
// so an unchanged sync costs no relayout.
void setLabelText(QLabel *label, const QString &text);

class LabelSlot : public QWidget {
  Q_OBJECT
public:
  explicit LabelSlot(QLabel *label, QWidget *parent = nullptr);

  QLabel *label() const { return label_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

protected:
  bool event(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  // What the slot has told the layouts about the label since it last asked
  // them to lay out again: the layouts keep these answers, so a change of the
  // label matters only where a fresh answer would differ from a kept one.
  struct Told {
    std::optional<QSize> hint;
    std::optional<QSize> minimum;
    std::vector<std::pair<int, int>> heightAtWidth;
  };
  bool labelDiffersFromWhatWasTold() const;
  void copyLimits();
  void passOnChange();

  QLabel *label_;
  mutable Told told_;
};

// Wraps `label` in a LabelSlot and returns the slot, for adding to a layout.
LabelSlot *inLabelSlot(QLabel *label);
