#pragma once

// The page of the `load` route: the busiest processes of the latest sample
// in one table, ranked by impact, narrowed by the filter, with per-row
// Review and Quit. The table is one view over its own model; the Review and
// Quit buttons of a row are painted by a delegate, not made as widgets.
//
// A row never changes its process under a resting pointer: while the
// pointer is over the table, a refresh renews each row's figures in place
// and neither moves, adds nor drops a row, so a Review or Quit aimed at a
// row acts on the process the row showed. A confirmation raised while the
// rows are held (a row's Quit, a menu command) holds them while it is open,
// and after it closes while the pointer is over the table. The ranking
// comes back as the pointer leaves the table. A row kept after its process
// ended is greyed and takes no click.

#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>

#include "ui/workspaces/workspace_page.h"

class QLabel;
class QLineEdit;
class QTableView;
class QWindow;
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

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  bool pointerOnTable() const;
  // The pointer's place is within the table, whatever window is over it.
  bool pointerWithinTable() const;
  // A refresh keeps the rows in place: the pointer is over the table, or a
  // confirmation raised while it was holds them.
  bool rowsHeld() const;
  void onConfirmationChanged();
  // Ends a hold a confirmation left, and stops watching the pointer.
  void endHold();
  // The ranking again, when nothing holds the shown rows any longer.
  void showRankingUnlessHeld();
  void onSelectionChanged();
  // After a change of filter: the table from its first row, and those rows
  // in the page's view when the page had been scrolled past them.
  void showFirstMatches();

  SystemMonitor &monitor_;
  ProcessTableModel *model_;
  QTableView *table_;
  QLabel *count_;
  QLineEdit *filter_;
  // The visible rows in ranking order, as of the last sync.
  QList<ProcessSample> ranked_;
  // Rows held in place whose process has ended.
  QSet<std::int64_t> ended_;
  QString shownFilter_;
  // What holds the rows besides a pointer the table knows is over it: a
  // confirmation raised while they were held, then, once it closed with the
  // pointer over the table, that pointer until it leaves the table (seen in
  // the pointer moves of `watchedWindow_`, the table's window).
  enum class Hold { none, confirmation, afterConfirmation };
  Hold hold_ = Hold::none;
  QPointer<QWindow> watchedWindow_;
};
