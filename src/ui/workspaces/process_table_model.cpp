/*
 * Turns process samples into the Processes table's rows: filtering and ranking them, keeping
 * already-shown rows in place while they are held, and serving them to a Qt view. setRows caches
 * each row's protected flag, ended flag, display name and group, so data() and flags() read by row
 * index instead of recomputing. Those caches are replaced together with rows_ and stay the same
 * length. A refresh with the same pid sequence only signals changed cells; any other refresh
 * resets the model.
 */
#include "ui/workspaces/process_table_model.h"

#include <QFont>
#include <QHash>

#include "sampling/process_classification.h"
#include "sampling/sort_orders.h"
#include "sampling/stable_merge_sort.h"

QList<ProcessSample> visibleProcesses(const QList<ProcessSample> &processes,
                                      const QString &filter) {
  // An empty query keeps every process. The pid test is a substring match, so "12" keeps pid 1234.
  const QString query = filter.trimmed().toLower();
  QList<ProcessSample> rows;
  rows.reserve(processes.size());
  for (const ProcessSample &process : processes) {
    if (query.isEmpty() || process.displayName().toLower().contains(query) ||
        process.command.toLower().contains(query) || QString::number(process.pid).contains(query))
      rows.append(process);
  }
  // The stable sort keeps input order among equal impact scores, so tied rows do not swap between
  // refreshes.
  stableMergeSort(rows, ImpactScoreOrder{});
  return rows;
}

QList<ProcessSample> rowsKeptInPlace(const QList<ProcessSample> &shown,
                                     const QList<ProcessSample> &current,
                                     QSet<std::int64_t> &ended) {
  // The pointers point into `current` and are used only within this call. If a pid appears twice,
  // the later entry replaces the earlier one.
  QHash<std::int64_t, const ProcessSample *> byPid;
  byPid.reserve(current.size());
  for (const ProcessSample &process : current)
    byPid.insert(process.pid, &process);
  QList<ProcessSample> rows;
  rows.reserve(shown.size());
  for (const ProcessSample &before : shown) {
    const ProcessSample *now = byPid.value(before.pid);
    // The same pid with a different command means the number was reused, so the row counts as
    // ended. Once a pid is in `ended`, its row keeps its old figures even if the pid shows up
    // again.
    if (now && now->command == before.command && !ended.contains(before.pid)) {
      rows.append(*now);
    } else {
      rows.append(before);
      ended.insert(before.pid);
    }
  }
  return rows;
}

ProcessTableModel::ProcessTableModel(QObject *parent) : QAbstractTableModel(parent) {}

bool ProcessTableModel::setRows(const QList<ProcessSample> &rows, const NeverQuitNames &neverQuit,
                                const QSet<std::int64_t> &ended,
                                std::optional<std::int64_t> selected) {
  // Pids [5,7] against shown [5,7] only repaint; [7,5] or [5] reset the model.
  bool samePids = rows.size() == rows_.size();
  for (qsizetype i = 0; samePids && i < rows.size(); ++i)
    samePids = rows.at(i).pid == rows_.at(i).pid;
  QList<bool> flags;
  QList<bool> endedFlags;
  QList<QString> names;
  QList<QString> groups;
  flags.reserve(rows.size());
  endedFlags.reserve(rows.size());
  names.reserve(rows.size());
  groups.reserve(rows.size());
  for (const ProcessSample &process : rows) {
    const QString group = process.appGroupName();
    flags.append(process.isProtected() || neverQuit.contains(group));
    endedFlags.append(ended.contains(process.pid));
    names.append(process.displayName());
    groups.append(group);
  }
  // The default locale is taken again on each call, so cell texts follow a locale change from the
  // next refresh on.
  locale_ = QLocale();
  selected_ = selected;
  if (samePids) {
    rows_ = rows;
    protected_ = std::move(flags);
    ended_ = std::move(endedFlags);
    names_ = std::move(names);
    groups_ = std::move(groups);
    // An empty model is skipped because index(-1, …) would be invalid.
    if (!rows_.isEmpty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount_ - 1));
    return false;
  }
  // Swapping all the caches between begin and end of the reset means a view never sees rows_ and
  // the caches disagree in length.
  beginResetModel();
  rows_ = rows;
  protected_ = std::move(flags);
  ended_ = std::move(endedFlags);
  names_ = std::move(names);
  groups_ = std::move(groups);
  endResetModel();
  return true;
}

int ProcessTableModel::rowOf(std::int64_t pid) const {
  for (qsizetype i = 0; i < rows_.size(); ++i)
    if (rows_.at(i).pid == pid) return static_cast<int>(i);
  return -1;
}

int ProcessTableModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ProcessTableModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : columnCount_;
}

QString ProcessTableModel::cellText(const ProcessSample &process, int column,
                                    const QLocale &locale) {
  switch (column) {
  case Column::process:
    return process.displayName();
  case cpu:
    return locale.toString(process.cpu, 'f', 1) + QLatin1Char('%');
  case memory:
    // Megabytes are shown as gigabytes: 2048 MB gives "2.00 GB".
    return locale.toString(process.rssMB / 1024.0, 'f', 2) + QStringLiteral(" GB");
  case memPercent:
    return locale.toString(process.memoryPercent, 'f', 1) + QLatin1Char('%');
  case impact:
    return locale.toString(impactScore(process), 'f', 0);
  case pid:
    return QString::number(process.pid);
  default:
    return {};
  }
}

QVariant ProcessTableModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const int row = index.row();
  const ProcessSample &process = rows_.at(row);
  switch (role) {
  case Qt::DisplayRole:
    // The name column reads the cached display name; every other column is formatted on each
    // request.
    if (index.column() == Column::process) return names_.at(row);
    return cellText(process, index.column(), locale_);
  case Qt::TextAlignmentRole:
    if (index.column() == Column::process || index.column() == action)
      return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  case protectedRole:
    return protected_.at(row);
  case endedRole:
    return ended_.at(row);
  case groupRole:
    return groups_.at(row);
  case pidRole:
    return QVariant::fromValue<qlonglong>(process.pid);
  default:
    return {};
  }
}

Qt::ItemFlags ProcessTableModel::flags(const QModelIndex &index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  // The selected ended row stays enabled. With no selection, `selected_` is empty, so every ended
  // row is disabled.
  if (index.isValid() && index.row() < ended_.size() && ended_.at(index.row()) &&
      rows_.at(index.row()).pid != selected_)
    flags &= ~Qt::ItemIsEnabled;
  return flags;
}

QVariant ProcessTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char *titles[] = {"Process", "CPU", "Memory", "Mem %", "Impact ↓", "PID", "Action"};
  // columnCount_ equals the seven titles, so this check keeps the array index in range.
  if (section < 0 || section >= columnCount_) return {};
  return QString::fromUtf8(titles[section]);
}
