/*
 * Builds the History page from the SystemMonitor store in five blocks: the recent load graph, the
 * remote timeline, the session insights, the activity log, and the report exports. Free functions
 * turn the store's history and activity log into graph series, event-marker fractions and header
 * text. sync pushes these into the graph, reconciles the insight cards and the activity rows by
 * id, shows either the empty message or the list, and gives every row but the last a divider. The
 * constructor ends with sync.
 */
#include "ui/workspaces/history_page.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "model/values.h"
#include "monitor/report.h"
#include "monitor/system_monitor.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/performance_graph.h"
#include "ui/kit/shown_text.h"
#include "ui/kit/symbol_icon.h"
#include "ui/kit/theme.h"
#include "ui/workspaces/remote_timeline_card.h"

namespace {

using Style = SystemStyle::TextStyle;

// The panel's fixed height is this plus 24, shared between the graph and its legend.
constexpr int kGraphPanelHeight = 150; // graph and legend together
constexpr int kInsightMinimumHeight = 118;

// A coloured 7-pixel dot followed by a small plain-text caption.
QWidget *legendEntry(const QColor &color, const QString &text, QWidget *parent) {
  auto *entry = new QWidget(parent);
  auto *row = new QHBoxLayout(entry);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  row->addWidget(new ColorDot(7, color, entry));
  auto *label = new QLabel(text, entry);
  label->setTextFormat(Qt::PlainText);
  label->setFont(SystemStyle::font(Style::Caption2));
  row->addWidget(label);
  return entry;
}

// Converts the date to milliseconds the same way chatMessageTime does, but formats the time of day
// with seconds in the locale's style.
QString eventTime(double date, const QTimeZone &zone) {
  const std::int64_t ms = roundHalfAwayToInt64(unixSecondsFromReference(date) * 1000);
  const QLocale locale;
  return locale.toString(QDateTime::fromMSecsSinceEpoch(ms, zone).time(),
                         timeWithSecondsFormat(locale));
}

} // namespace

// The window runs from the first to the last history date. With empty history both ends are now,
// and span never drops below 1, so the division is defined. Only the first kHistoryMarkedEvents
// log entries are considered, and only those inside the window are kept. For example, start 100,
// end 160 and an event at 130 give (130 - 100) / 60 = 0.5.
QList<double> historyEventFractions(const QList<HistoryPoint> &history,
                                    const QList<ActivityEvent> &activityLog, double now) {
  const double start = history.isEmpty() ? now : history.first().date;
  const double end = history.isEmpty() ? start : history.last().date;
  const double span = std::max(end - start, 1.0);
  QList<double> fractions;
  // The min lets a log shorter than the limit be read whole without indexing past its end.
  const qsizetype newest = std::min(kHistoryMarkedEvents, activityLog.size());
  for (qsizetype i = 0; i < newest; ++i) {
    const double date = activityLog[i].date;
    if (date >= start && date <= end) fractions.append((date - start) / span);
  }
  return fractions;
}

// Multiplies the point count by 4; for example, 30 points read "Last 120s".
QString recentLoadHeaderText(qsizetype pointCount) {
  return QStringLiteral("Last %1s").arg(pointCount * 4);
}

// Splits the points into two parallel lists of equal length in history order. The names and
// colours match the legend the constructor draws.
QList<StableGraphSeries> historySeries(const QList<HistoryPoint> &history) {
  QList<double> cpu;
  QList<double> memory;
  cpu.reserve(history.size());
  memory.reserve(history.size());
  for (const HistoryPoint &point : history) {
    cpu.append(point.cpu);
    memory.append(point.memory);
  }
  return {
      {QStringLiteral("CPU"), TarnTheme::accent(), cpu, false},
      {QStringLiteral("Memory"), SystemStyle::orange(), memory, false},
  };
}

// Only the exact title "Warning" gets the triangle; every other title gets the checkmark.
// ActivityEventRow::setEvent compares against this same name to pick the warning colour.
QString activityEventSymbol(const QString &title) {
  return title == QStringLiteral("Warning") ? QStringLiteral("exclamationmark.triangle.fill")
                                            : QStringLiteral("checkmark.circle");
}

// InsightCard

InsightCard::InsightCard(QWidget *parent) : QFrame(parent) {
  setObjectName(QStringLiteral("history.insight"));
  // The frame's 14-pixel margins supply the padding, so the layout itself uses zero margins.
  setContentsMargins(14, 14, 14, 14);
  setMinimumHeight(kInsightMinimumHeight);
  auto *stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(8);
  // Top only: a leading alignment would hold each text to its hint width.
  stack->setAlignment(Qt::AlignTop);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("history.insight.title"));
  title_->setTextFormat(Qt::PlainText);
  title_->setFont(SystemStyle::font(Style::Headline));
  stack->addWidget(title_);
  value_ = new ElidingLabel(1, this);
  value_->setObjectName(QStringLiteral("history.insight.value"));
  value_->setFont(SystemStyle::sizedFont(26, QFont::DemiBold));
  stack->addWidget(value_);
  detail_ = wrappingLabel({}, Style::Callout, true, this);
  detail_->setObjectName(QStringLiteral("history.insight.detail"));
  stack->addWidget(detail_);
}

// The value goes through setFullText rather than setText, so the eliding label keeps the whole
// text.
void InsightCard::setInsight(const SessionInsight &insight) {
  setLabelText(title_, oneLineText(insight.title));
  value_->setFullText(insight.value);
  setLabelText(detail_, insight.detail);
}

// Fills a rounded rectangle with the text background and draws no outline.
void InsightCard::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(TarnTheme::textBackground());
  painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

// ActivityEventRow

ActivityEventRow::ActivityEventRow(QWidget *parent) : QWidget(parent) {
  // The row stacks the symbol-and-text line above a divider that sync can hide.
  setObjectName(QStringLiteral("history.activity.row"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto *row = new QHBoxLayout;
  row->setContentsMargins(0, 8, 0, 8);
  row->setSpacing(10);
  symbol_ = new QLabel(this);
  symbol_->setObjectName(QStringLiteral("history.activity.symbol"));
  // A fixed width keeps the titles aligned whichever symbol is shown.
  symbol_->setFixedWidth(18);
  symbol_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  row->addWidget(symbol_, 0, Qt::AlignTop);

  auto *texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto *header = new QHBoxLayout;
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("history.activity.title"));
  title_->setTextFormat(Qt::PlainText);
  QFont medium = SystemStyle::font(Style::Body);
  medium.setWeight(QFont::Medium);
  title_->setFont(medium);
  header->addWidget(title_);
  header->addStretch(1);
  time_ = new QLabel(this);
  time_->setObjectName(QStringLiteral("history.activity.time"));
  time_->setTextFormat(Qt::PlainText);
  time_->setFont(SystemStyle::font(Style::Caption));
  setForeground(time_, SystemStyle::secondary());
  header->addWidget(time_);
  texts->addLayout(header);
  detail_ = wrappingLabel({}, Style::Body, true, this);
  detail_->setObjectName(QStringLiteral("history.activity.detail"));
  texts->addWidget(detail_);
  row->addLayout(texts, 1);
  column->addLayout(row);

  divider_ = dividerLine(this);
  divider_->setObjectName(QStringLiteral("history.activity.divider"));
  column->addWidget(divider_);
}

void ActivityEventRow::setEvent(const ActivityEvent &event, const QString &time) {
  const QString symbol = activityEventSymbol(event.title);
  // Reads the label's symbolName property and calls setLabelSymbol only when the name differs, so
  // an unchanged row is not redrawn.
  if (symbol_->property("symbolName").toString() != symbol) {
    const bool warns = symbol == QStringLiteral("exclamationmark.triangle.fill");
    setLabelSymbol(symbol_, symbol, 15, warns ? TarnTheme::warning() : TarnTheme::good());
  }
  setLabelText(title_, oneLineText(event.title));
  setLabelText(time_, time);
  setLabelText(detail_, event.detail);
}

void ActivityEventRow::setDividerShown(bool shown) {
  divider_->setVisible(shown);
}

// isHidden reports the row's own setting even while the page is not shown, whereas isVisible would
// also reflect hidden ancestors.
bool ActivityEventRow::dividerShown() const {
  return !divider_->isHidden();
}

// HistoryPage

HistoryPage::HistoryPage(SystemMonitor &monitor, QWidget *parent)
    : WorkspacePage(parent), monitor_(monitor) {
  // Each block below is a separate widget in a vertical stack with 18-pixel spacing.
  setObjectName(QStringLiteral("page.history"));
  auto *blocks = new QVBoxLayout(this);
  blocks->setContentsMargins(0, 0, 0, 0);
  blocks->setSpacing(18);

  // 1. The recent load: the whole in-memory history.
  auto *recent = new QWidget(this);
  recent->setObjectName(QStringLiteral("history.recentLoad"));
  auto *recentStack = new QVBoxLayout(recent);
  recentStack->setContentsMargins(0, 0, 0, 0);
  recentStack->setSpacing(10);
  loadHeader_ = new QLabel(recent);
  loadHeader_->setObjectName(QStringLiteral("history.recentLoad.header"));
  loadHeader_->setTextFormat(Qt::PlainText);
  loadHeader_->setFont(SystemStyle::font(Style::Caption));
  setForeground(loadHeader_, SystemStyle::secondary());
  recentStack->addWidget(loadHeader_);
  auto *graphPanel = innerPanel(12, recent);
  graphPanel->setObjectName(QStringLiteral("history.recentLoad.panel"));
  // The height is fixed, so the recent-load panel does not grow or shrink with the number of
  // points.
  graphPanel->setFixedHeight(kGraphPanelHeight + 24);
  auto *graphStack = new QVBoxLayout(graphPanel);
  graphStack->setContentsMargins(0, 0, 0, 0);
  graphStack->setSpacing(8);
  graph_ = new StableLineGraph(graphPanel);
  graph_->setObjectName(QStringLiteral("history.graph"));
  // The graph takes whatever the legend leaves of the panel's fixed height.
  graph_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  graphStack->addWidget(graph_, 1);
  auto *legend = new QHBoxLayout;
  legend->setSpacing(14);
  legend->addWidget(legendEntry(TarnTheme::accent(), QStringLiteral("CPU"), graphPanel));
  legend->addWidget(legendEntry(SystemStyle::orange(), QStringLiteral("Memory"), graphPanel));
  legend->addStretch(1);
  graphStack->addLayout(legend);
  recentStack->addWidget(graphPanel);
  blocks->addWidget(recent);

  // 2. The remote timeline, as the Remote Macs page shows it.
  remoteTimeline_ = new RemoteTimelineCard(monitor_, this);
  blocks->addWidget(remoteTimeline_);

  // 3. The session insights; an empty list leaves the block without content.
  insights_ = new QWidget(this);
  insights_->setObjectName(QStringLiteral("history.insights"));
  auto *insightStack = new QVBoxLayout(insights_);
  insightStack->setContentsMargins(0, 0, 0, 0);
  insightStack->setSpacing(10);
  // Cards are keyed by insight id, so an insight keeps its card across syncs.
  insightCards_ = std::make_unique<KeyedRows<QUuid, InsightCard>>(insightStack);
  blocks->addWidget(insights_);

  // 4. The activity log.
  auto *activity = new QWidget(this);
  activity->setObjectName(QStringLiteral("history.activity"));
  auto *activityStack = new QVBoxLayout(activity);
  activityStack->setContentsMargins(0, 0, 0, 0);
  activityStack->setSpacing(10);
  auto *header = new QHBoxLayout;
  eventCount_ = new QLabel(activity);
  eventCount_->setObjectName(QStringLiteral("history.activity.count"));
  eventCount_->setTextFormat(Qt::PlainText);
  eventCount_->setFont(SystemStyle::font(Style::Body));
  setForeground(eventCount_, SystemStyle::secondary());
  header->addWidget(eventCount_);
  header->addStretch(1);
  clear_ = labelledButton(QStringLiteral("Clear"), QStringLiteral("trash"), activity);
  clear_->setObjectName(QStringLiteral("history.activity.clear"));
  clear_->setFont(SystemStyle::font(Style::Callout));
  header->addWidget(clear_);
  activityStack->addLayout(header);
  // sync shows exactly one of this message and the log panel, depending on whether the log is
  // empty.
  emptyLog_ = wrappingLabel(QStringLiteral("Actions and warnings will appear here."), Style::Body,
                            true, activity);
  emptyLog_->setObjectName(QStringLiteral("history.activity.empty"));
  emptyLog_->setContentsMargins(0, 8, 0, 8);
  activityStack->addWidget(emptyLog_);
  logPanel_ = innerPanel(12, activity);
  logPanel_->setObjectName(QStringLiteral("history.activity.list"));
  auto *rows = new QVBoxLayout(logPanel_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  eventRows_ = std::make_unique<KeyedRows<QUuid, ActivityEventRow>>(rows);
  activityStack->addWidget(logPanel_);
  blocks->addWidget(activity);
  // Clearing goes through the store, and the list empties on the next sync.
  connect(clear_, &QPushButton::clicked, this, [this] { monitor_.clearActivityLog(); });

  // 5. The report exports.
  auto *receipts = new WorkspaceCard(QStringLiteral("Exportable Receipts"),
                                     QStringLiteral("doc.text.magnifyingglass"), this);
  receipts->setObjectName(QStringLiteral("history.receipts"));
  auto *note = wrappingLabel(
      QStringLiteral("Diagnostics exports include local load, remote health, AI recommendations, "
                     "action settings, and recent activity without exposing your OpenAI key."),
      Style::Body, true, receipts);
  note->setObjectName(QStringLiteral("history.receipts.note"));
  receipts->addWidget(note);
  auto *buttons = new QWidget(receipts);
  auto *flow = new FlowLayout(buttons, 8);
  auto *copy = labelledButton(QStringLiteral("Copy Report"), QStringLiteral("doc.on.doc"), buttons);
  copy->setObjectName(QStringLiteral("history.copyReport"));
  auto *exportButton = labelledButton(QStringLiteral("Export Diagnostics"),
                                      QStringLiteral("square.and.arrow.up"), buttons);
  exportButton->setObjectName(QStringLiteral("history.exportDiagnostics"));
  flow->addWidget(copy);
  flow->addWidget(exportButton);
  receipts->addWidget(buttons);
  blocks->addWidget(receipts);
  // Copy and export are both left entirely to the store.
  connect(copy, &QPushButton::clicked, this, [this] { monitor_.copyReport(); });
  connect(exportButton, &QPushButton::clicked, this, [this] { monitor_.exportDiagnostics(); });

  sync();
}

// Every part is recomputed from the store, so repeated calls are harmless.
void HistoryPage::sync() {
  const QList<HistoryPoint> &history = monitor_.history();
  const QList<ActivityEvent> &log = monitor_.activityLog();

  setLabelText(loadHeader_, recentLoadHeaderText(history.size()));
  // The clock's now matters only when history is empty; in that case the window has zero length,
  // so only events dated exactly now are marked.
  graph_->setGraph(historySeries(history), std::nullopt,
                   historyEventFractions(history, log, monitor_.services().clock->now()));

  remoteTimeline_->sync();

  insightCards_->reconcile(
      monitor_.sessionInsights(), [](const SessionInsight &insight) { return insight.id; },
      [this](const SessionInsight &) { return new InsightCard(insights_); },
      [](InsightCard *card, const SessionInsight &insight) { card->setInsight(insight); });
  // An empty insight list hides the whole block, so it takes no space.
  insights_->setVisible(!monitor_.sessionInsights().isEmpty());

  setLabelText(eventCount_, QStringLiteral("%1 events").arg(log.size()));
  // Clear is disabled when there is nothing to clear.
  clear_->setEnabled(!log.isEmpty());
  emptyLog_->setVisible(log.isEmpty());
  logPanel_->setVisible(!log.isEmpty());
  // Only the first kHistoryShownEvents entries get rows; mid returns the whole log when it is
  // shorter than that.
  const QList<ActivityEvent> shown = log.mid(0, kHistoryShownEvents);
  // The zone is copied once and referenced by the update lambda for every row.
  const QTimeZone zone = monitor_.services().timeZone;
  eventRows_->reconcile(
      shown, [](const ActivityEvent &event) { return event.id; },
      [this](const ActivityEvent &) { return new ActivityEventRow(logPanel_); },
      [&zone](ActivityEventRow *row, const ActivityEvent &event) {
        row->setEvent(event, eventTime(event.date, zone));
      });
  // The last row is recomputed on every sync, because it changes as events arrive. For example,
  // three rows get shown, shown, hidden.
  const QList<ActivityEventRow *> &rows = eventRows_->rows();
  for (qsizetype i = 0; i < rows.size(); ++i)
    rows[i]->setDividerShown(i + 1 < rows.size());
}
