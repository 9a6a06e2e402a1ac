/*
 * Builds and refreshes four of the Overview's cards. Each constructor creates every widget the
 * card can ever show; each sync reads the snapshot or the SystemMonitor store, derives display
 * data through the overview model helpers, and writes only the widgets whose state differs from
 * what is shown. TopAppMemoryCard switches between a sampling page and six fixed rows;
 * RecommendationsCard routes its buttons through the monitor; RecentActivityCard shows the log's
 * text; SessionInsightsSection fills six summary cards laid out three rows by two.
 */
#include "ui/overview/overview_cards.h"

#include <algorithm>
#include <cmath>

#include "model/values.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "monitor/system_monitor.h"
#include "platform/clock.h"
#include "ui/kit/accessible_roles.h"
#include "ui/kit/busy_indicator.h"
#include "ui/kit/card_parts.h"
#include "ui/kit/card_section_title.h"
#include "ui/kit/card_summary.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/label_slot.h"
#include "ui/kit/overview_cards_model.h"
#include "ui/kit/route_actions.h"
#include "ui/kit/symbol_icon.h"
#include "ui/kit/theme.h"

namespace {
using Style = SystemStyle::TextStyle;
using namespace CardParts;
} // namespace

// --- Top App Memory --------------------------------------------------------

AppMemoryBar::AppMemoryBar(QWidget *parent) : QWidget(parent) {
  // A fixed height of 12 makes the rounded ends a radius of 6 in paintEvent.
  setFixedHeight(12);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Told as a bar named by its app group, filled to the percentage drawn.
  accessible_roles::markValueIndicator(this, QString());
}

void AppMemoryBar::setFraction(double fraction) {
  // Equal fractions return at once, so the accessible value and the repaint happen only on change.
  // The stored fraction is not clamped, but both the accessible value and the drawing clamp it to
  // 0..1: 1.3 reports 100 and fills the whole width, while -0.2 reports 0 and draws only the
  // track.
  if (fraction == fraction_) return;
  fraction_ = fraction;
  accessible_roles::setIndicatorValue(this, std::round(std::clamp(fraction, 0.0, 1.0) * 100));
  update();
}

void AppMemoryBar::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const qreal h = height();
  QColor track = SystemStyle::secondary();
  // The track is the secondary colour at a tenth of its own alpha.
  track.setAlphaF(track.alphaF() * 0.1f);
  painter.setBrush(track);
  painter.drawRoundedRect(QRectF(rect()), h / 2, h / 2);
  // A fraction of 0.25 on a 200-pixel bar fills 50 pixels; a fill of zero width returns after
  // drawing only the track.
  const qreal w = width() * std::clamp(fraction_, 0.0, 1.0);
  if (w <= 0) return;
  painter.setBrush(QBrush(TarnTheme::badgeGradient()));
  // The horizontal radius follows min(h, w) / 2, so a sliver narrower than the bar's height, say 4
  // pixels wide on a 12-pixel bar, gets corners no wider than itself.
  painter.drawRoundedRect(QRectF(0, 0, w, h), std::min(h, w) / 2, h / 2);
}

TopAppMemoryCard::TopAppMemoryCard(QWidget *parent)
    : CardFrame(14, Shadow::Soft, parent),
      subtitle_(textLabel(this, QStringLiteral("overview.topAppMemory.subtitle"),
                          SystemStyle::font(Style::Body), SystemStyle::secondary(), true)),
      chart_(new QStackedWidget(this)), sampling_(new QWidget), rowsPage_(new QWidget) {
  setObjectName(QStringLiteral("overview.topAppMemory"));
  auto *stack = cardStack(this);
  stack->addWidget(
      new SectionTitle(QStringLiteral("Top App Memory"), QStringLiteral("chart.bar.xaxis"), this));
  stack->addWidget(subtitle_);

  chart_->setObjectName(QStringLiteral("overview.topAppMemory.chart"));
  // Both chart pages share this fixed height, so switching between sampling and rows does not
  // change the card's height.
  chart_->setFixedHeight(220);
  auto *samplingStack = new QVBoxLayout(sampling_);
  samplingStack->addStretch(1);
  auto *spinner = new BusyIndicator(24, sampling_);
  spinner->setObjectName(QStringLiteral("overview.topAppMemory.busy"));
  samplingStack->addWidget(spinner, 0, Qt::AlignHCenter);
  auto *samplingLabel = textLabel(sampling_, QStringLiteral("overview.topAppMemory.sampling"),
                                  SystemStyle::font(Style::Body), SystemStyle::secondary());
  samplingLabel->setText(QStringLiteral("Sampling apps…"));
  samplingStack->addWidget(samplingLabel, 0, Qt::AlignHCenter);
  samplingStack->addStretch(1);

  auto *rowsStack = new QVBoxLayout(rowsPage_);
  rowsStack->setContentsMargins(0, 0, 0, 0);
  rowsStack->setSpacing(8);
  // All six rows are built here once; sync only fills, hides or shows them and never creates or
  // deletes widgets.
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Row &row = rows_[i];
    row.widget = new QWidget(rowsPage_);
    row.widget->setObjectName(QStringLiteral("overview.topAppMemory.row%1").arg(i));
    auto *line = new QHBoxLayout(row.widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    row.name = elidingLabel(row.widget, QStringLiteral("overview.topAppMemory.name"),
                            SystemStyle::font(Style::Caption), SystemStyle::primary());
    row.name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The name is fixed at 110 and the size at 48 pixels, and the bar takes the stretch, so the
    // bars in every row start and end at the same x.
    row.name->setFixedWidth(110);
    row.bar = new AppMemoryBar(row.widget);
    row.bar->setObjectName(QStringLiteral("overview.topAppMemory.bar"));
    row.size = textLabel(row.widget, QStringLiteral("overview.topAppMemory.size"),
                         SystemStyle::font(Style::Caption2), SystemStyle::secondary());
    row.size->setFixedWidth(48);
    row.size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A name or size that changes with the samples keeps its room.
    line->addWidget(inLabelSlot(row.name), 0, Qt::AlignVCenter);
    line->addWidget(row.bar, 1, Qt::AlignVCenter);
    line->addWidget(inLabelSlot(row.size), 0, Qt::AlignVCenter);
    rowsStack->addWidget(row.widget);
  }
  rowsStack->addStretch(1);
  auto *footer = textLabel(rowsPage_, QStringLiteral("overview.topAppMemory.footer"),
                           SystemStyle::font(Style::Caption2), SystemStyle::secondary());
  footer->setText(QStringLiteral("Resident memory by app group"));
  rowsStack->addWidget(footer);

  // The sampling page is added first, so it is the one shown until sync first finds rows.
  chart_->addWidget(sampling_);
  chart_->addWidget(rowsPage_);
  stack->addWidget(chart_);
}

void TopAppMemoryCard::sync(const SystemSnapshot &snapshot) {
  const QList<AppMemoryRow> shown = topAppMemoryRows(snapshot.appImpacts);
  setLabelText(subtitle_, shown.isEmpty() ? QStringLiteral("Collecting app impact samples…")
                                          : QStringLiteral("Largest app groups by resident memory "
                                                           "right now"));
  // With no rows the subtitle says samples are still being collected and the sampling page is
  // shown; the rows keep whatever they last held.
  if (shown.isEmpty()) {
    if (chart_->currentWidget() != sampling_) chart_->setCurrentWidget(sampling_);
    return;
  }
  const QLocale locale;
  // Rows past the number returned are hidden and keep stale data: with four entries, rows 4 and 5
  // are hidden.
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row &row = rows_[i];
    const bool used = static_cast<qsizetype>(i) < shown.size();
    if (used) {
      const AppMemoryRow &data = shown[static_cast<qsizetype>(i)];
      setElidedText(row.name, data.name);
      // The bar's accessible name is the app group's name, which is how the value indicator marked
      // in AppMemoryBar's constructor is identified.
      if (row.bar->accessibleName() != data.name) row.bar->setAccessibleName(data.name);
      row.bar->setFraction(data.fraction);
      setLabelText(row.size, appMemorySizeText(data.totalMemoryMB, locale));
    }
    // isHidden() equal to used means the visibility is the opposite of what is wanted, so
    // setVisible is called only when it must change.
    if (row.widget->isHidden() == used) row.widget->setVisible(used);
  }
  if (chart_->currentWidget() != rowsPage_) chart_->setCurrentWidget(rowsPage_);
}

// --- Recommendations -------------------------------------------------------

RecommendationsCard::RecommendationsCard(SystemMonitor &monitor, QWidget *parent)
    : CardFrame(14, Shadow::Soft, parent), monitor_(monitor),
      title_(new SectionTitle(QStringLiteral("System Looks Stable"),
                              QStringLiteral("checkmark.seal.fill"), this)),
      detail_(textLabel(this, QStringLiteral("overview.recommendations.detail"),
                        SystemStyle::font(Style::Body), SystemStyle::secondary(), true)),
      openOptimize_(
          symbolButton(this, QStringLiteral("Open Optimize"), QStringLiteral("wand.and.stars"))),
      analyze_(symbolButton(this, QStringLiteral("Local Analysis"),
                            QStringLiteral("sparkle.magnifyingglass"))),
      remoteAlerts_(symbolButton(this, QStringLiteral("0 Remote Alerts"),
                                 QStringLiteral("network.badge.shield.half.filled"))) {
  // The remote alerts button starts hidden and its initial "0 Remote Alerts" text is replaced by
  // sync before it is ever shown.
  setObjectName(QStringLiteral("overview.recommendations"));
  title_->setObjectName(QStringLiteral("overview.recommendations.title"));
  openOptimize_->setObjectName(QStringLiteral("overview.recommendations.openOptimize"));
  analyze_->setObjectName(QStringLiteral("overview.recommendations.analyze"));
  remoteAlerts_->setObjectName(QStringLiteral("overview.recommendations.remoteAlerts"));
  auto *stack = cardStack(this);
  stack->addWidget(title_);
  stack->addWidget(inLabelSlot(detail_));
  auto *buttons = new FlowLayout(nullptr, 8);
  buttons->addWidget(openOptimize_);
  buttons->addWidget(analyze_);
  buttons->addWidget(remoteAlerts_);
  stack->addLayout(buttons);
  remoteAlerts_->hide();

  connect(openOptimize_, &QPushButton::clicked, this,
          [this] { setRoute(monitor_, AppRoute::optimizationSuggestions); });
  connect(analyze_, &QPushButton::clicked, this, [this] {
    // The AI advisor route is selected before analysis starts.
    monitor_.assignSelectedRoute(AppRoute::aiAdvisor);
    monitor_.analyzeWithAI();
  });
  connect(remoteAlerts_, &QPushButton::clicked, this,
          [this] { setRoute(monitor_, AppRoute::remoteMacs); });
}

void RecommendationsCard::sync(const SystemSnapshot &snapshot) {
  // The advice combines the snapshot with the monitor's warning threshold and remote health; its
  // title, icon and detail are written on every sync.
  const OverviewAdvice advice =
      overviewAdvice(snapshot, monitor_.warningThreshold(), monitor_.remoteHealth());
  title_->setTitle(advice.title);
  title_->setSystemImage(advice.systemImage);
  setLabelText(detail_, advice.detail);
  setButtonText(analyze_, monitor_.openAIKeySaved() ? QStringLiteral("Ask AI")
                                                    : QStringLiteral("Local Analysis"));
  // The analyse button is enabled exactly while no AI work is running; comparing isEnabled() with
  // aiBusy() spots the mismatch that needs a change.
  if (analyze_->isEnabled() == monitor_.aiBusy()) analyze_->setEnabled(!monitor_.aiBusy());
  const bool alerts = advice.remoteAlerts > 0;
  // The text is set only when there are alerts; at zero the button hides and keeps its last text.
  if (alerts)
    setButtonText(remoteAlerts_,
                  QString::number(advice.remoteAlerts) + QStringLiteral(" Remote Alerts"));
  if (remoteAlerts_->isHidden() == alerts) remoteAlerts_->setVisible(alerts);
}

// --- Recent Activity -------------------------------------------------------

RecentActivityCard::RecentActivityCard(SystemMonitor &monitor, QWidget *parent)
    : CardFrame(14, Shadow::Soft, parent), monitor_(monitor),
      text_(textLabel(this, QStringLiteral("overview.recentActivity.text"),
                      SystemStyle::font(Style::Body), SystemStyle::secondary(), true)) {
  setObjectName(QStringLiteral("overview.recentActivity"));
  auto *stack = cardStack(this);
  stack->addWidget(
      new SectionTitle(QStringLiteral("Recent Activity"), QStringLiteral("clock"), this));
  stack->addWidget(inLabelSlot(text_));
  auto *open =
      symbolButton(this, QStringLiteral("Open History"), QStringLiteral("clock.arrow.circlepath"));
  open->setObjectName(QStringLiteral("overview.recentActivity.openHistory"));
  stack->addWidget(open, 0, Qt::AlignLeft);
  connect(open, &QPushButton::clicked, this, [this] { setRoute(monitor_, AppRoute::history); });
  // Syncing in the constructor fills the text before the page's first sync.
  sync();
}

// Only the activity log is read; this card does not use the snapshot.
void RecentActivityCard::sync() {
  setLabelText(text_, recentActivityText(monitor_.activityLog()));
}

// --- Session insights ------------------------------------------------------

SessionInsightsSection::SessionInsightsSection(SystemMonitor &monitor, QWidget *parent)
    : QWidget(parent), monitor_(monitor) {
  setObjectName(QStringLiteral("overview.sessionInsights"));
  // names[i] becomes the object name of cards_[i], and index line * 2 + side fills the grid row by
  // row, so row 0 holds "currentState" and "topRepeater".
  static const char *const names[] = {"currentState", "topRepeater",    "events",
                                      "remoteMacs",   "remoteRepeater", "neverQuit"};
  auto *lines = new QVBoxLayout(this);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(14);
  for (int line = 0; line < 3; ++line) {
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    for (int side = 0; side < 2; ++side) {
      const auto index = static_cast<std::size_t>(line * 2 + side);
      // Cards start with empty title, value and detail and get their content from sync.
      cards_[index] = new SummaryCard(QString(), QString(), QString(), this);
      cards_[index]->setObjectName(QStringLiteral("overview.insight.") +
                                   QString::fromLatin1(names[index]));
      row->addWidget(cards_[index], 1, Qt::AlignTop);
    }
    lines->addLayout(row);
  }
}

void SessionInsightsSection::sync(const SystemSnapshot &snapshot) {
  // Tiles are built from the snapshot, the monitor's session insights, activity log, remote health
  // and protected app names, formatted with the default locale and the services' time zone.
  const std::array<InsightTile, 6> tiles = sessionInsightTiles(
      snapshot, monitor_.sessionInsights(), monitor_.activityLog(), monitor_.remoteHealth(),
      monitor_.protectedAppNames(), QLocale(), monitor_.services().timeZone);
  // tiles and cards_ both hold six entries, so tile i always goes to card i.
  for (std::size_t i = 0; i < tiles.size(); ++i)
    cards_[i]->setContent(tiles[i].title, tiles[i].value, tiles[i].detail);
}
