#pragma once

// The Processes page's rows: the visible processes of the latest sample
// (filtered, then ranked by impact), one row each, keyed by pid. A refresh
// with the same pids in the same order only repaints the cells; anything
// else resets the model, and the view restores its selection by pid.

#include <QAbstractTableModel>
#include <QList>
#include <QLocale>
#include <QSet>
#include <optional>

#include "model/local_records.h"

class NeverQuitNames;

// The visible rows: processes whose display name, command or pid text
// contains the trimmed, lower-cased query, stably ranked by impact score.
QList<ProcessSample> visibleProcesses(const QList<ProcessSample> &processes, const QString &filter);

// The shown rows again, each process in the row it had, with its figures
// from `current`. A process that `current` no longer lists, whose number
// now belongs to another program, or that is in `ended` already keeps its
// row and its last figures, and its pid is in `ended` after. Nothing is
// added or dropped, so no row changes meaning.
QList<ProcessSample> rowsKeptInPlace(const QList<ProcessSample> &shown,
                                     const QList<ProcessSample> &current,
                                     QSet<std::int64_t> &ended);

class ProcessTableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { process, cpu, memory, memPercent, impact, pid, action, columnCount_ };
  // The row's process is shown as protected.
  static constexpr int protectedRole = Qt::UserRole + 1;
  static constexpr int groupRole = Qt::UserRole + 2;
  static constexpr int pidRole = Qt::UserRole + 3;
  // The row's process has ended since the row was drawn: nothing to quit.
  static constexpr int endedRole = Qt::UserRole + 4;

  explicit ProcessTableModel(QObject *parent = nullptr);

  // Returns true when the model was reset (the row set or order changed).
  // `ended` holds the pids of rows kept after their process ended;
  // `selected` is the selected process, whose row keeps its selection.
  bool setRows(const QList<ProcessSample> &rows, const NeverQuitNames &neverQuit,
               const QSet<std::int64_t> &ended = {},
               std::optional<std::int64_t> selected = std::nullopt);
  const QList<ProcessSample> &rows() const { return rows_; }
  bool isShownProtected(int row) const { return protected_.value(row); }
  // The row of the pid, or -1.
  int rowOf(std::int64_t pid) const;

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  // A row whose process ended is disabled, so the arrow keys pass over it,
  // unless it is the selected one: a selection it held stays.
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Cell texts, also used by the tests.
  static QString cellText(const ProcessSample &process, int column, const QLocale &locale);

private:
  QList<ProcessSample> rows_;
  QList<bool> protected_;
  QList<bool> ended_;
  std::optional<std::int64_t> selected_;
  QList<QString> names_;
  QList<QString> groups_;
  QLocale locale_;
};
