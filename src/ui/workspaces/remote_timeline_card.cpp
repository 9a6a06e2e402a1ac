/*
 * Builds the Remote Timeline card and turns the store's remote history into memory lines for its
 * graph. remoteTimelineSeries trims the history to the newest kRemoteTimelineSamples points,
 * groups them by host, orders hosts by name and each host's points by date, and gives each host a
 * palette colour by its position. sync restates the caption and the scan button, then hands the
 * series to the graph only when they differ, and rebuilds the legend only when its host and colour
 * pairs change. The constructor ends with sync, so the card shows the store's state as soon as it
 * exists.
 */
#include "ui/workspaces/remote_timeline_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "monitor/system_monitor.h"
#include "sampling/sort_orders.h"
#include "ui/kit/card_section_title.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/performance_graph.h"

namespace {

// Builds one legend entry: a 7-pixel dot in the series colour beside the host name, with the
// colour also kept on the entry as its "seriesColor" property.
QWidget *makeLegendItem(const QString &host, const QColor &color, QWidget *parent) {
  auto *item = new QWidget(parent);
  item->setObjectName(QStringLiteral("remote.timeline.legend-item"));
  item->setProperty("seriesColor", color);
  auto *row = new QHBoxLayout(item);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  row->addWidget(new ColorDot(7, color, item), 0, Qt::AlignVCenter);
  auto *name = new ElidingLabel(1, item);
  name->setObjectName(QStringLiteral("remote.timeline.legend-host"));
  name->setFont(SystemStyle::font(SystemStyle::TextStyle::Caption2));
  name->setFullText(host);
  // Counted in the entry's width, so the flow gives the name its room and
  // only a name wider than the whole card is cut.
  name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  row->addWidget(name, 0, Qt::AlignVCenter);
  return item;
}

} // namespace

// remoteTimelineSeries indexes this list modulo its size, so with these five colours the host at
// position 5 (zero-based) takes the first colour again.
QList<QColor> remoteTimelinePalette() {
  return {TarnTheme::accent(), SystemStyle::orange(), TarnTheme::mint(), SystemStyle::purple(),
          SystemStyle::pink()};
}

QList<StableGraphSeries> remoteTimelineSeries(const QList<RemoteHistoryPoint> &history) {
  // Trimming comes before grouping, so a host whose samples all lie outside the newest 80 gets no
  // line at all; with 100 points, only the last 80 are grouped.
  const QList<RemoteHistoryPoint> newest =
      history.size() > kRemoteTimelineSamples ? history.last(kRemoteTimelineSamples) : history;
  QList<RemoteHostHistory> hosts = groupRemoteHistoryByHost(newest);
  // The stable sort keeps the grouping's order for names StringOrder treats as equal.
  std::stable_sort(hosts.begin(), hosts.end(),
                   [](const RemoteHostHistory &a, const RemoteHostHistory &b) {
                     return StringOrder{}(a.hostName, b.hostName);
                   });
  const QList<QColor> palette = remoteTimelinePalette();
  QList<StableGraphSeries> series;
  for (qsizetype i = 0; i < hosts.size(); ++i) {
    QList<RemoteHistoryPoint> points = hosts[i].points;
    std::stable_sort(points.begin(), points.end(), RemoteHistoryDateOrder{});
    StableGraphSeries line;
    line.id = hosts[i].hostName;
    // The colour follows the position after sorting, so a new host whose name sorts first shifts
    // the colour of every host after it.
    line.color = palette[i % palette.size()];
    for (const RemoteHistoryPoint &point : points)
      line.values.append(point.memory);
    line.fillsArea = false;
    series.append(line);
  }
  return series;
}

RemoteTimelineCard::RemoteTimelineCard(SystemMonitor &monitor, QWidget *parent)
    : CardFrame(14, Shadow::Soft, parent), monitor_(monitor) {
  setObjectName(QStringLiteral("remote.timeline"));
  auto *stack = new QVBoxLayout(this);
  stack->setSpacing(10);
  stack->addWidget(new SectionTitle(QStringLiteral("Remote Timeline"),
                                    QStringLiteral("chart.xyaxis.line"), this));

  caption_ = wrappingLabel({}, SystemStyle::TextStyle::Body, true, this);
  caption_->setObjectName(QStringLiteral("remote.timeline.caption"));
  stack->addWidget(caption_);

  scan_ = labelledButton(QStringLiteral("Scan Remote Macs"), QStringLiteral("network"), this);
  scan_->setObjectName(QStringLiteral("remote.timeline.scan"));
  stack->addWidget(scan_, 0, Qt::AlignLeft);
  // Stays enabled during a scan: a second press only asks for another one.
  connect(scan_, &QPushButton::clicked, this, [this] { monitor_.scanRemoteMacs(); });

  graphBlock_ = new QWidget(this);
  graphBlock_->setObjectName(QStringLiteral("remote.timeline.block"));
  graphBlock_->setMinimumHeight(180);
  auto *block = new QVBoxLayout(graphBlock_);
  block->setContentsMargins(0, 0, 0, 0);
  block->setSpacing(8);
  graph_ = new StableLineGraph(graphBlock_);
  graph_->setObjectName(QStringLiteral("remote.timeline.graph"));
  graph_->setFixedHeight(150);
  block->addWidget(graph_);
  legend_ = new QWidget(graphBlock_);
  legend_->setObjectName(QStringLiteral("remote.timeline.legend"));
  legendFlow_ = new FlowLayout(legend_, 12);
  legendFlow_->setContentsMargins(0, 0, 0, 0);
  block->addWidget(legend_);
  block->addStretch(1);
  stack->addWidget(graphBlock_);

  // Runs only once every child widget exists, because sync dereferences them all.
  sync();
}

void RemoteTimelineCard::sync() {
  const QList<RemoteHistoryPoint> &history = monitor_.remoteHistory();
  setLabelText(
      caption_,
      history.isEmpty()
          ? QStringLiteral("Run a remote scan to begin tracking remote CPU and memory trends.")
          : QString::number(history.size()) +
                QStringLiteral(" remote samples retained across recent scans."));
  // With no history the caption and scan button show and the graph block hides; the early return
  // leaves the graph and legend holding whatever they last had.
  scan_->setVisible(history.isEmpty());
  graphBlock_->setVisible(!history.isEmpty());
  if (history.isEmpty()) return;

  const QList<StableGraphSeries> series = remoteTimelineSeries(history);
  // Comparing first means a sync with unchanged data never resets the graph.
  if (graph_->series() != series) graph_->setGraph(series, std::nullopt, {});
  syncLegend(series);
}

void RemoteTimelineCard::syncLegend(const QList<StableGraphSeries> &series) {
  QList<QPair<QString, QColor>> wanted;
  for (const StableGraphSeries &line : series)
    wanted.append({line.id, line.color});
  // Same hosts, same order and same colours leave the legend widgets untouched; any difference
  // rebuilds every entry.
  if (wanted == legendShown_) return;
  // takeAt(0) until it returns null empties the flow; both the entry widget and its layout item
  // are deleted.
  while (QLayoutItem *item = legendFlow_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const auto &[host, color] : wanted)
    legendFlow_->addWidget(makeLegendItem(host, color, legend_));
  legendShown_ = wanted;
}
