#pragma once

// The page of the `load` route: the busiest processes of the latest sample
// in one table, ranked by impact, narrowed by the filter, with per-row
// Review and Quit. The table is one view over its own model; the Review and
// Quit buttons of a row are painted by a delegate, not made as widgets.

#include <QStyledItemDelegate>

#include "ui/workspaces/workspace_page.h"

class QLabel;
class QLineEdit;
class QTableView;
class ProcessTableModel;
struct ProcessSample;

class ProcessRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  enum class Button { review, quit };
  using QStyledItemDelegate::QStyledItemDelegate;

  static QRect buttonRect(const QRect &cell, Button button);
  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override;
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
  bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

signals:
  void pressed(int row, ProcessRowDelegate::Button button);
};

class ProcessesPage : public WorkspacePage {
  Q_OBJECT
public:
  explicit ProcessesPage(SystemMonitor &monitor, QWidget *parent = nullptr);
  void sync() override;

  QTableView *table() const { return table_; }
  ProcessTableModel *model() const { return model_; }

  // The row actions, also reached from the delegate's buttons.
  void reviewProcess(const ProcessSample &process);
  void quitProcess(const ProcessSample &process);
  void selectTopRow();

private:
  void onSelectionChanged();

  SystemMonitor &monitor_;
  ProcessTableModel *model_;
  QTableView *table_;
  QLabel *count_;
  QLineEdit *filter_;
};
