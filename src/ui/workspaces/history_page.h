#pragma once

// The History page: the whole in-memory load history with the newest events
// marked on it, the remote timeline, the session insight cards, the activity
// log with its Clear button, and the two report exports.

#include <QFrame>
#include <QList>
#include <QUuid>
#include <memory>

#include "model/local_records.h"
#include "ui/kit/keyed_rows.h"
#include "ui/kit/performance_graph_plan.h"
#include "ui/workspaces/workspace_page.h"

class ElidingLabel;
class QLabel;
class QPushButton;
class RemoteTimelineCard;
class StableLineGraph;

// How many of the newest events may be marked on the graph, and how many
// activity rows the log shows.
inline constexpr qsizetype kHistoryMarkedEvents = 12;
inline constexpr qsizetype kHistoryShownEvents = 10;

// Where the newest events sit on the whole history, newest first: the window
// runs from the first point's date to the last one's (both included), or is
// the single instant `now` without history; the span is at least 1 second.
QList<double> historyEventFractions(const QList<HistoryPoint> &history,
                                    const QList<ActivityEvent> &activityLog, double now);

// "Last 720s": four seconds per point, whatever the points' real dates.
QString recentLoadHeaderText(qsizetype pointCount);

// "CPU" (accent) then "Memory" (standard orange), neither filled.
QList<StableGraphSeries> historySeries(const QList<HistoryPoint> &history);

// One session insight: headline title, a large one-line value and a wrapping
// detail, at least 118 high.
class InsightCard : public QFrame {
  Q_OBJECT
public:
  explicit InsightCard(QWidget *parent = nullptr);
  void setInsight(const SessionInsight &insight);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QLabel *title_;
  ElidingLabel *value_;
  QLabel *detail_;
};

// One activity-log entry: the warning triangle for a "Warning", the green
// check for every other title, the title and time, the detail, and a divider
// under it unless it is the last row shown.
class ActivityEventRow : public QWidget {
  Q_OBJECT
public:
  explicit ActivityEventRow(QWidget *parent = nullptr);
  void setEvent(const ActivityEvent &event, const QString &time);
  void setDividerShown(bool shown);
  bool dividerShown() const;

private:
  QLabel *symbol_;
  QLabel *title_;
  QLabel *time_;
  QLabel *detail_;
  QFrame *divider_;
};

// The symbol of an event's row: only the exact title "Warning" warns.
QString activityEventSymbol(const QString &title);

class HistoryPage : public WorkspacePage {
  Q_OBJECT
public:
  explicit HistoryPage(SystemMonitor &monitor, QWidget *parent = nullptr);
  void sync() override;

  StableLineGraph *graph() const { return graph_; }

private:
  SystemMonitor &monitor_;
  QLabel *loadHeader_;
  StableLineGraph *graph_;
  RemoteTimelineCard *remoteTimeline_;
  QWidget *insights_;
  std::unique_ptr<KeyedRows<QUuid, InsightCard>> insightCards_;
  QLabel *eventCount_;
  QPushButton *clear_;
  QLabel *emptyLog_;
  QWidget *logPanel_;
  std::unique_ptr<KeyedRows<QUuid, ActivityEventRow>> eventRows_;
};
