#pragma once

// A row of controls that keeps its order and continues on a new line when the
// width runs out, so a narrow card never cuts or squeezes a button.

#include <QLayout>
#include <QList>

class FlowRow : public QLayout {
public:
  explicit FlowRow(int spacing, QWidget *parent = nullptr);
  ~FlowRow() override;

  void addItem(QLayoutItem *item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem *itemAt(int index) const override { return items_.value(index); }
  QLayoutItem *takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect &rect) override;

private:
  // Places the items within `rect` (or only measures) and gives the height.
  int arrange(const QRect &rect, bool place) const;

  QList<QLayoutItem *> items_;
  int gap_;
};
