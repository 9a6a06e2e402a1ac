/*
 * Builds the Live Performance Timeline card: a caption, a row of four stat cells with the averages
 * at its far end, a fixed-height graph, and a legend with the first time, the warning text and the
 * last time. The card is built once. setData derives one TimelineModel from the snapshot, history
 * and activity log and restates each widget from it in place. The graph compares what it is given
 * with what it holds and repaints only on a change.
 */
#include "ui/overview/live_timeline.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "model/local_records.h"
#include "ui/kit/card_section_title.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/label_slot.h"
#include "ui/kit/live_text_label.h"
#include "ui/kit/performance_graph.h"
#include "ui/kit/theme.h"
#include "ui/overview/live_timeline_model.h"
#include "ui/overview/live_timeline_stat_cell.h"

namespace {

// The colour is set here once and never changes. Plain text keeps figures and times from being
// read as markup.
QLabel *plainLabel(QWidget *parent, const QString &name, SystemStyle::TextStyle style,
                   const QColor &color) {
  auto *label = new LiveTextLabel(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setFont(SystemStyle::font(style));
  setForeground(label, color);
  return label;
}

} // namespace

LiveTimelineCard::LiveTimelineCard(QWidget *parent)
    : CardFrame(14, Shadow::Soft, parent),
      caption_(plainLabel(this, QStringLiteral("overview.timeline.caption"),
                          SystemStyle::TextStyle::Body, SystemStyle::secondary())),
      averages_(plainLabel(this, QStringLiteral("overview.timeline.averages"),
                           SystemStyle::TextStyle::Caption, SystemStyle::secondary())),
      graph_(new StableLineGraph(this)),
      firstTime_(plainLabel(this, QStringLiteral("overview.timeline.first"),
                            SystemStyle::TextStyle::Caption2, SystemStyle::secondary())),
      warn_(plainLabel(this, QStringLiteral("overview.timeline.warn"),
                       SystemStyle::TextStyle::Caption2, TarnTheme::critical())),
      lastTime_(plainLabel(this, QStringLiteral("overview.timeline.last"),
                           SystemStyle::TextStyle::Caption2, SystemStyle::secondary())) {
  setObjectName(QStringLiteral("overview.timeline"));
  caption_->setWordWrap(true);

  auto *card = new QVBoxLayout(this);
  card->setSpacing(10);
  card->addWidget(new SectionTitle(QStringLiteral("Live Performance Timeline"),
                                   QStringLiteral("waveform.path.ecg"), this));
  card->addWidget(inLabelSlot(caption_));

  auto *statsRow = new QHBoxLayout;
  statsRow->setSpacing(18);
  // The order of this table fixes the stats_ indices that setData writes: 0 CPU now, 1 memory now,
  // 2 CPU peak, 3 memory peak. Reordering one without the other mislabels the figures. CPU cells
  // use the accent dot and memory cells use orange.
  const struct {
    const char *name;
    const char *label;
    QColor dot;
  } cells[] = {{"overview.timeline.cpuNow", "CPU now", TarnTheme::accent()},
               {"overview.timeline.memoryNow", "Memory now", SystemStyle::orange()},
               {"overview.timeline.cpuPeak", "CPU peak", TarnTheme::accent()},
               {"overview.timeline.memoryPeak", "Memory peak", SystemStyle::orange()}};
  // The loop indexes cells by the size of stats_, so the two must keep the same length.
  for (std::size_t i = 0; i < stats_.size(); ++i) {
    stats_[i] = new TimelineStatCell(QString::fromLatin1(cells[i].label), cells[i].dot, this);
    stats_[i]->setObjectName(QString::fromLatin1(cells[i].name));
    statsRow->addWidget(stats_[i], 0, Qt::AlignVCenter);
  }
  // The stretch pushes the averages to the right edge of the row.
  statsRow->addStretch(1);
  statsRow->addWidget(inLabelSlot(averages_), 0, Qt::AlignVCenter);

  graph_->setObjectName(QStringLiteral("overview.timeline.graph"));
  // Only the height is fixed; the graph's own size policy lets it expand across the card's width.
  graph_->setFixedHeight(190);

  auto *legend = new QHBoxLayout;
  legend->addWidget(inLabelSlot(firstTime_));
  // The two stretches keep the warning text centred between the first and last times.
  legend->addStretch(1);
  legend->addWidget(warn_);
  legend->addStretch(1);
  legend->addWidget(inLabelSlot(lastTime_));

  auto *inner = new QVBoxLayout;
  inner->setSpacing(10);
  inner->addLayout(statsRow);
  inner->addWidget(graph_);
  inner->addLayout(legend);
  card->addLayout(inner);
}

void LiveTimelineCard::setData(const SystemSnapshot &snapshot, const QList<HistoryPoint> &history,
                               const QList<ActivityEvent> &activityLog, double warningThreshold) {
  // The model is derived once per call, and every label and the graph read from that one result.
  const TimelineModel model = deriveTimeline(snapshot, history, activityLog);
  setLabelText(caption_, timelineCaption(model.elapsedSeconds));
  stats_[0]->setValue(model.cpuNow);
  stats_[1]->setValue(model.memoryNow);
  stats_[2]->setValue(model.peakCPU);
  stats_[3]->setValue(model.peakMemory);
  setLabelText(averages_, timelineAveragesText(model.averageCPU, model.averageMemory));
  // The same threshold feeds the graph's dashed line and the warn_ text below, so the two always
  // agree. setGraph marks its cached image stale only when the series, threshold or event
  // fractions differ, so an unchanged sample triggers no redraw.
  graph_->setGraph(timelineSeries(model), warningThreshold, model.eventFractions);
  setLabelText(firstTime_, timelineTimeText(model.firstDate));
  setLabelText(warn_, timelineWarnText(warningThreshold));
  setLabelText(lastTime_, timelineTimeText(model.lastDate));
}
