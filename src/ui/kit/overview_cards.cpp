/*
 * Builds the overview page's cards: top app memory, disk autopilot, recommendations, recent
 * activity and a two-by-three grid of session insight tiles. Each card lays out all its widgets
 * once in its constructor and is then refreshed by a sync call, which pushes text and numbers made
 * by the functions in overview_cards_model into labels, bars and buttons. Most updates first
 * compare with what is already shown (text, visibility, palette, value), so a sync with unchanged
 * data sets nothing. Button clicks go to the SystemMonitor the card was built with, reached
 * through monitor_, so it has to outlive the card.
 */
#include "ui/kit/overview_cards.h"

#include <algorithm>
#include <cmath>

#include "model/values.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "model/home_path.h"
#include "monitor/system_monitor.h"
#include "platform/clock.h"
#include "ui/kit/accessible_roles.h"
#include "ui/kit/busy_indicator.h"
#include "ui/kit/card_section_title.h"
#include "ui/kit/card_summary.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/label_slot.h"
#include "ui/kit/overview_cards_model.h"
#include "ui/kit/plain_tool_tip.h"
#include "ui/kit/route_actions.h"
#include "ui/kit/shown_text.h"
#include "ui/kit/symbol_icon.h"
#include "ui/kit/theme.h"

namespace {

using Style = SystemStyle::TextStyle;

// Plain text format keeps a sample's text from ever being read as rich text. The colour goes into
// the palette's WindowText role, and wraps defaults to false, giving a one-line QLabel.
QLabel *textLabel(QWidget *parent, const QString &name, const QFont &font, const QColor &color,
                  bool wraps = false) {
  // A wrapping label keeps its heights: a relayout of the page asks each one.
  auto *label = wraps ? new WrappingLabel(parent) : new QLabel(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  label->setWordWrap(wraps);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

// Returns early when WindowText already holds the colour, so a repeated sync makes no setPalette
// call and no palette change event. ButtonText is set too, so the same helper tints a
// QPushButton's label, as sync does for the emergency button.
void setTextColor(QWidget *widget, const QColor &color) {
  if (widget->palette().color(QPalette::WindowText) == color) return;
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::ButtonText, color);
  widget->setPalette(palette);
}

// A one-line label that keeps its whole text (as "fullText") and shows as much
// of it as its width allows, cut with an ellipsis, again after every resize.
class ElidingLabel : public QLabel {
public:
  explicit ElidingLabel(QWidget *parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }
  // The bounded form is what is stored and compared, so the same text arriving again returns
  // before the tooltip or the elision is touched. The tooltip is built from the text as passed in.
  void setFullText(const QString &text) {
    const QString bounded = boundedText(text, ShownText::lineLimit);
    if (property("fullText").toString() == bounded) return;
    setProperty("fullText", bounded);
    setToolTip(plainToolTip(text));
    elide();
  }

protected:
  // Runs after the base handler so the cut is redone at the new width; without it, a label that
  // grew would keep an ellipsis cut for its old size.
  void resizeEvent(QResizeEvent *event) override {
    QLabel::resizeEvent(event);
    elide();
  }

private:
  // The stored text is flattened to one line, then cut to width() pixels in the label's current
  // font. setText runs only when the cut differs, so a resize that keeps the same cut does not
  // change the text.
  void elide() {
    const QString shown = fontMetrics().elidedText(oneLineText(property("fullText").toString()),
                                                   Qt::ElideRight, width());
    if (text() != shown) setText(shown);
  }
};

// The Ignored horizontal policy lets the layout give the label any width whatever its text length,
// so a long name never widens the card; elide then fits the text to the width it gets.
ElidingLabel *elidingLabel(QWidget *parent, const QString &name, const QFont &font,
                           const QColor &color) {
  auto *label = new ElidingLabel(parent);
  label->setObjectName(name);
  label->setFont(font);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

// The cast is unchecked, so the label passed in must have been made by elidingLabel.
void setElidedText(QLabel *label, const QString &text) {
  static_cast<ElidingLabel *>(label)->setFullText(text);
}

// An empty symbol gives a text-only button; otherwise the icon is set and the symbol name is also
// kept as the "symbolName" property.
QPushButton *symbolButton(QWidget *parent, const QString &title, const QString &symbol) {
  auto *button = new QPushButton(title, parent);
  if (!symbol.isEmpty()) {
    button->setIcon(symbolIcon(symbol));
    button->setProperty("symbolName", symbol);
  }
  return button;
}

// Skipping an equal text means an unchanged sync does not set the button's text again.
void setButtonText(QPushButton *button, const QString &text) {
  if (button->text() != text) button->setText(text);
}

// The layout is installed on the card itself with 10 px between items; callers add the card's
// parts top to bottom in display order.
QVBoxLayout *cardStack(QWidget *card) {
  auto *stack = new QVBoxLayout(card);
  stack->setSpacing(10);
  return stack;
}

} // namespace

// --- Top App Memory --------------------------------------------------------

AppMemoryBar::AppMemoryBar(QWidget *parent) : QWidget(parent) {
  // Fixed 12 px height with an expanding width, so the bar takes whatever the row leaves between
  // the name and size labels.
  setFixedHeight(12);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Told as a bar named by its app group, filled to the percentage drawn.
  accessible_roles::markValueIndicator(this, QString());
}

// fraction_ keeps the value as given and is clamped again when painting. The accessible value is
// the clamped fraction as a rounded percent: 0.734 gives 73 and 1.2 gives 100.
void AppMemoryBar::setFraction(double fraction) {
  if (fraction == fraction_) return;
  fraction_ = fraction;
  accessible_roles::setIndicatorValue(this, std::round(std::clamp(fraction, 0.0, 1.0) * 100));
  update();
}

// Draws the full-width track first, then the gradient fill from the left edge over it. A corner
// radius of half the height gives both pill-shaped ends.
void AppMemoryBar::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const qreal h = height();
  QColor track = SystemStyle::secondary();
  // The track is the secondary colour at a tenth of its own alpha, a faint groove under the fill.
  track.setAlphaF(track.alphaF() * 0.1f);
  painter.setBrush(track);
  painter.drawRoundedRect(QRectF(rect()), h / 2, h / 2);
  // For example, a 200 px bar at fraction 0.5 fills 100 px; at zero the method returns before
  // drawing any fill.
  const qreal w = width() * std::clamp(fraction_, 0.0, 1.0);
  if (w <= 0) return;
  painter.setBrush(QBrush(TarnTheme::badgeGradient()));
  // The horizontal radius is capped at half the fill's width, so a sliver narrower than the bar is
  // tall (w 6, h 12 gives radius 3) stays inside its own rectangle.
  painter.drawRoundedRect(QRectF(0, 0, w, h), std::min(h, w) / 2, h / 2);
}

// sampling_ and rowsPage_ start with no parent and are reparented when added to chart_ at the end.
// The first page added, sampling_, is the stack's current page until sync has rows to show.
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
  // A fixed chart height means switching between the sampling page and the rows page never changes
  // the card's height.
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
  // Every row is built now, one per slot of rows_, and sync only fills and hides them. Fixed
  // widths for the name (110 px) and size (48 px) keep the bars lined up across rows whatever the
  // texts.
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Row &row = rows_[i];
    row.widget = new QWidget(rowsPage_);
    row.widget->setObjectName(QStringLiteral("overview.topAppMemory.row%1").arg(i));
    auto *line = new QHBoxLayout(row.widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    row.name = elidingLabel(row.widget, QStringLiteral("overview.topAppMemory.name"),
                            SystemStyle::font(Style::Caption), SystemStyle::primary());
    // The Fixed policy overrides the Ignored one set by elidingLabel, so the name keeps exactly
    // its 110 px.
    row.name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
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
  // The stretch pushes the footer to the bottom of the fixed-height chart when only a few rows are
  // visible.
  rowsStack->addStretch(1);
  auto *footer = textLabel(rowsPage_, QStringLiteral("overview.topAppMemory.footer"),
                           SystemStyle::font(Style::Caption2), SystemStyle::secondary());
  footer->setText(QStringLiteral("Resident memory by app group"));
  rowsStack->addWidget(footer);

  chart_->addWidget(sampling_);
  chart_->addWidget(rowsPage_);
  stack->addWidget(chart_);
}

// With no rows, the subtitle asks for patience and the sampling page is shown; the rows keep their
// last values, hidden behind it. Otherwise the first shown.size() rows are filled and every other
// row is hidden.
void TopAppMemoryCard::sync(const SystemSnapshot &snapshot) {
  const QList<AppMemoryRow> shown = topAppMemoryRows(snapshot.appImpacts);
  setLabelText(subtitle_, shown.isEmpty() ? QStringLiteral("Collecting app impact samples…")
                                          : QStringLiteral("Largest app groups by resident memory "
                                                           "right now"));
  if (shown.isEmpty()) {
    if (chart_->currentWidget() != sampling_) chart_->setCurrentWidget(sampling_);
    return;
  }
  // A default QLocale is the application's default locale, so sizes use its decimal separator.
  const QLocale locale;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row &row = rows_[i];
    const bool used = static_cast<qsizetype>(i) < shown.size();
    if (used) {
      const AppMemoryRow &data = shown[static_cast<qsizetype>(i)];
      setElidedText(row.name, data.name);
      // The bar's accessible name is the app group name, as promised by the constructor's comment,
      // and is set only when it changes.
      if (row.bar->accessibleName() != data.name) row.bar->setAccessibleName(data.name);
      row.bar->setFraction(data.fraction);
      setLabelText(row.size, appMemorySizeText(data.totalMemoryMB, locale));
    }
    // isHidden() equal to used means the row's visibility is the opposite of what is wanted, so
    // setVisible runs only then. A hidden row keeps its old texts until it is used again.
    if (row.widget->isHidden() == used) row.widget->setVisible(used);
  }
  if (chart_->currentWidget() != rowsPage_) chart_->setCurrentWidget(rowsPage_);
}

// --- Disk Autopilot --------------------------------------------------------

DiskAutopilotCard::DiskAutopilotCard(SystemMonitor &monitor, QWidget *parent,
                                     const QString &identifier)
    : CardFrame(14, Shadow::Soft, parent), monitor_(monitor),
      status_(textLabel(this, identifier + QStringLiteral(".status"),
                        SystemStyle::font(Style::Body), SystemStyle::secondary(), true)),
      free_(textLabel(this, identifier + QStringLiteral(".free"),
                      SystemStyle::sizedFont(17, QFont::DemiBold), SystemStyle::primary())),
      capacity_(textLabel(this, identifier + QStringLiteral(".capacity"),
                          SystemStyle::font(Style::Caption), SystemStyle::secondary())),
      trust_(textLabel(this, identifier + QStringLiteral(".trust"),
                       SystemStyle::sizedFont(10, QFont::DemiBold), TarnTheme::warning())),
      review_(
          symbolButton(this, QStringLiteral("Review Cleanup"), QStringLiteral("magnifyingglass"))),
      findOffenders_(
          symbolButton(this, QStringLiteral("Find Offenders"), QStringLiteral("chart.bar.xaxis"))),
      emergency_(new QPushButton(QStringLiteral("Emergency Stop"), this)),
      trustBar_(new QProgressBar(this)),
      rules_(textLabel(this, identifier + QStringLiteral(".rules"),
                       SystemStyle::font(Style::Caption), SystemStyle::secondary(), true)),
      areas_(new QWidget(this)),
      areasEmpty_(textLabel(this, identifier + QStringLiteral(".areasEmpty"),
                            SystemStyle::font(Style::Caption), SystemStyle::secondary(), true)) {
  // Every object name is prefixed by identifier, so more than one of these cards can exist with
  // distinct names.
  setObjectName(identifier);
  auto *stack = cardStack(this);
  stack->addWidget(
      new SectionTitle(QStringLiteral("Disk Autopilot"), QStringLiteral("internaldrive"), this));
  stack->addWidget(status_);

  review_->setObjectName(identifier + QStringLiteral(".review"));
  findOffenders_->setObjectName(identifier + QStringLiteral(".findOffenders"));
  emergency_->setObjectName(identifier + QStringLiteral(".emergency"));
  trustBar_->setObjectName(identifier + QStringLiteral(".trustBar"));
  // The 0 to 100 range matches the whole percent sync passes through clampToInt.
  trustBar_->setRange(0, 100);
  trustBar_->setTextVisible(false);
  trustBar_->setFixedHeight(6);
  trustBar_->setAccessibleName(QStringLiteral("Disk cleanup trust"));

  // The free space and the trust label, then the buttons; on a narrow card
  // the buttons continue on the next line.
  auto *usageRow = new QHBoxLayout;
  usageRow->setSpacing(16);
  auto *usage = new QVBoxLayout;
  usage->setSpacing(2);
  usage->addWidget(inLabelSlot(free_));
  usage->addWidget(inLabelSlot(capacity_));
  usageRow->addLayout(usage);
  usageRow->addStretch(1);
  usageRow->addWidget(trust_, 0, Qt::AlignVCenter);
  stack->addLayout(usageRow);
  auto *controls = new FlowLayout(nullptr, 16);
  controls->addWidget(review_);
  controls->addWidget(findOffenders_);
  controls->addWidget(emergency_);
  stack->addLayout(controls);
  stack->addWidget(trustBar_);
  stack->addWidget(rules_);

  // This explanation is shown in place of areas_ until the monitor has measured offenders; sync
  // switches between the two.
  areasEmpty_->setText(QStringLiteral(
      "Choose Find Offenders to rank large user storage areas. The scan is read-only and does "
      "not make those folders eligible for automatic cleanup."));
  stack->addWidget(areasEmpty_);

  areas_->setObjectName(identifier + QStringLiteral(".areas"));
  auto *areasStack = new QVBoxLayout(areas_);
  areasStack->setContentsMargins(0, 0, 0, 0);
  areasStack->setSpacing(10);
  areasStack->addWidget(dividerLine(areas_));
  auto *heading = textLabel(areas_, identifier + QStringLiteral(".areasHeading"),
                            SystemStyle::sizedFont(11, QFont::DemiBold), SystemStyle::primary());
  heading->setText(QStringLiteral("Largest Measured Storage Areas"));
  areasStack->addWidget(heading);
  auto *note = textLabel(areas_, identifier + QStringLiteral(".areasNote"),
                         SystemStyle::font(Style::Caption), SystemStyle::secondary(), true);
  note->setText(QStringLiteral(
      "“Other / unreadable data” includes unreadable folders, the file system's own records, and "
      "categories not measured separately. Folders your account may not read are counted here; "
      "their permissions decide how complete the breakdown can be."));
  areasStack->addWidget(note);
  // Each area row's rank is fixed to its slot number, 1 for the first, because sync fills the rows
  // in the order of the monitor's list.
  for (std::size_t i = 0; i < areaRows_.size(); ++i) {
    AreaRow &row = areaRows_[i];
    row.widget = new QWidget(areas_);
    row.widget->setObjectName(identifier + QStringLiteral(".area%1").arg(i));
    auto *line = new QHBoxLayout(row.widget);
    line->setContentsMargins(0, 3, 0, 3);
    line->setSpacing(10);
    row.rank = textLabel(row.widget, identifier + QStringLiteral(".area.rank"),
                         SystemStyle::sizedFont(10, QFont::Bold), SystemStyle::secondary());
    row.rank->setFixedWidth(18);
    row.rank->setAlignment(Qt::AlignCenter);
    row.rank->setText(QString::number(i + 1));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    row.name = elidingLabel(row.widget, identifier + QStringLiteral(".area.name"),
                            SystemStyle::sizedFont(12, QFont::Medium), SystemStyle::primary());
    row.path = elidingLabel(row.widget, identifier + QStringLiteral(".area.path"),
                            SystemStyle::font(Style::Caption), SystemStyle::secondary());
    names->addWidget(row.name);
    names->addWidget(row.path);
    row.size = textLabel(row.widget, identifier + QStringLiteral(".area.size"),
                         SystemStyle::sizedFont(12, QFont::DemiBold), SystemStyle::primary());
    row.reveal = new QPushButton(QStringLiteral("Reveal"), row.widget);
    row.reveal->setObjectName(identifier + QStringLiteral(".area.reveal"));
    QFont small = row.reveal->font();
    small.setPixelSize(11);
    row.reveal->setFont(small);
    line->addWidget(row.rank, 0, Qt::AlignVCenter);
    line->addLayout(names, 1);
    line->addWidget(row.size, 0, Qt::AlignVCenter);
    line->addWidget(row.reveal, 0, Qt::AlignVCenter);
    areasStack->addWidget(row.widget);
    // The lambda captures the slot index, not the offender, and reads the monitor's list at click
    // time; the bounds check returns quietly when the list has become shorter than this slot.
    connect(row.reveal, &QPushButton::clicked, this, [this, i] {
      const QList<DiskStorageOffender> &areas = monitor_.diskStorageOffenders();
      if (static_cast<qsizetype>(i) < areas.size())
        monitor_.revealStorageArea(areas[static_cast<qsizetype>(i)]);
    });
  }
  stack->addWidget(areas_);

  // The status is set before the scan starts, so the status label reads the scanning text from the
  // next sync on. The completion callback captures only the monitor, not the card, and hands the
  // plan to the monitor to present.
  connect(review_, &QPushButton::clicked, this, [this] {
    monitor_.assignDiskAutopilotStatus(QStringLiteral("Scanning old user cache files…"));
    SystemMonitor *store = &monitor_;
    monitor_.reviewOldCacheFiles(
        [store](const DiskCleanupPlan &plan) { store->presentDiskCleanupReview(plan); });
  });
  connect(findOffenders_, &QPushButton::clicked, this, [this] { monitor_.measureStorageAreas(); });
  // One button toggles: it clears an engaged emergency stop and otherwise engages one; sync
  // relabels it to match.
  connect(emergency_, &QPushButton::clicked, this, [this] {
    if (monitor_.automationEmergencyStopEngaged())
      monitor_.clearEmergencyStop();
    else
      monitor_.engageEmergencyStop();
  });
}

// Reads the snapshot only for the disk figures; the status, trust, scan state, stop state, rules
// and offender list all come from the monitor at the time of the call.
void DiskAutopilotCard::sync(const SystemSnapshot &snapshot) {
  const QLocale locale;
  setLabelText(status_, monitor_.diskAutopilotStatus());
  setLabelText(free_, diskFreeText(snapshot.disk, locale));
  setLabelText(capacity_, diskCapacityText(snapshot.disk, locale));

  // Trust is computed from the stored trust records and the monitor's clock, so its label and bar
  // can change with time even when no record does.
  const DiskTrust trust = diskTrust(monitor_.aiTrustRecords(), monitor_.services().clock->now());
  setLabelText(trust_, diskTrustLabel(trust));
  // One tint is used for both the trust label and the trust bar's Highlight role: the good colour
  // once autonomy is unlocked, the warning colour before.
  const QColor tint = trust.unlocked ? TarnTheme::good() : TarnTheme::warning();
  setTextColor(trust_, tint);
  if (trustBar_->palette().color(QPalette::Highlight) != tint) {
    QPalette palette = trustBar_->palette();
    palette.setColor(QPalette::Highlight, tint);
    trustBar_->setPalette(palette);
  }
  const int percent = clampToInt(trust.percent);
  if (trustBar_->value() != percent) trustBar_->setValue(percent);

  // While a storage scan runs, Find Offenders reads "Scanning" and is disabled, so a second scan
  // cannot be started from here.
  const bool scanning = monitor_.diskStorageScanInProgress();
  setButtonText(findOffenders_,
                scanning ? QStringLiteral("Scanning") : QStringLiteral("Find Offenders"));
  // isEnabled() equal to scanning means the enabled state is the wrong one, so setEnabled runs
  // only then.
  if (findOffenders_->isEnabled() == scanning) findOffenders_->setEnabled(!scanning);
  const bool stopped = monitor_.automationEmergencyStopEngaged();
  setButtonText(emergency_,
                stopped ? QStringLiteral("Resume Manual Mode") : QStringLiteral("Emergency Stop"));
  emergency_->setProperty("destructive", !stopped);
  // The button text is red while it offers Emergency Stop and the primary colour while it offers
  // to resume.
  setTextColor(emergency_, stopped ? SystemStyle::primary() : SystemStyle::red());

  setLabelText(rules_, diskRuleText(monitor_.diskCleanupAgeDays(), monitor_.diskMaxCleanupGB(),
                                    monitor_.shownUserCachesFolder()));

  const QList<DiskStorageOffender> &areas = monitor_.diskStorageOffenders();
  // Exactly one of the explanation and the areas list is visible: the explanation when there are
  // no offenders, the list otherwise. Each setVisible runs only when the current state differs
  // from that.
  if (areasEmpty_->isHidden() != !areas.isEmpty()) areasEmpty_->setVisible(areas.isEmpty());
  if (areas_->isHidden() == !areas.isEmpty()) areas_->setVisible(!areas.isEmpty());
  // The home path lets each area's path be shown abbreviated by abbreviatingHome.
  const QString &home = monitor_.services().homePath;
  // Same scheme as the top app rows: the first areas.size() rows are filled in order and the rest
  // are hidden with their old texts.
  for (std::size_t i = 0; i < areaRows_.size(); ++i) {
    const AreaRow &row = areaRows_[i];
    const bool used = static_cast<qsizetype>(i) < areas.size();
    if (used) {
      const DiskStorageOffender &area = areas[static_cast<qsizetype>(i)];
      setElidedText(row.name, area.name);
      setElidedText(row.path, abbreviatingHome(area.path, home));
      setLabelText(row.size, storageAreaSizeText(area.bytes, locale));
    }
    if (row.widget->isHidden() == used) row.widget->setVisible(used);
  }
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
  // The title starts as the stable-state heading and icon; sync replaces both with the current
  // advice.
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
  // Hidden until a sync finds at least one remote alert.
  remoteAlerts_->hide();

  connect(openOptimize_, &QPushButton::clicked, this,
          [this] { setRoute(monitor_, AppRoute::optimizationSuggestions); });
  // The route is set before the analysis starts, so the analysis runs with the advisor as the
  // selected route.
  connect(analyze_, &QPushButton::clicked, this, [this] {
    monitor_.assignSelectedRoute(AppRoute::aiAdvisor);
    monitor_.analyzeWithAI();
  });
  connect(remoteAlerts_, &QPushButton::clicked, this,
          [this] { setRoute(monitor_, AppRoute::remoteMacs); });
}

// Title, icon and detail are all chosen by overviewAdvice from the snapshot, the warning threshold
// and the remote hosts' health.
void RecommendationsCard::sync(const SystemSnapshot &snapshot) {
  const OverviewAdvice advice =
      overviewAdvice(snapshot, monitor_.warningThreshold(), monitor_.remoteHealth());
  title_->setTitle(advice.title);
  title_->setSystemImage(advice.systemImage);
  setLabelText(detail_, advice.detail);
  setButtonText(analyze_, monitor_.openAIKeySaved() ? QStringLiteral("Ask AI")
                                                    : QStringLiteral("Local Analysis"));
  // Analysis is disabled while the monitor reports it busy, and enabled again once it is not.
  if (analyze_->isEnabled() == monitor_.aiBusy()) analyze_->setEnabled(!monitor_.aiBusy());
  const bool alerts = advice.remoteAlerts > 0;
  // The text is only updated when there are alerts; while the button is hidden it keeps its last
  // count.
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
  // The card shows a single line from the activity log and a button that routes to the history
  // page.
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
  // Filled once here so the text is right before any outside sync; sync takes no snapshot because
  // it reads only the monitor's activity log.
  sync();
}

void RecentActivityCard::sync() {
  setLabelText(text_, recentActivityText(monitor_.activityLog()));
}

// --- Session insights ------------------------------------------------------

SessionInsightsSection::SessionInsightsSection(SystemMonitor &monitor, QWidget *parent)
    : QWidget(parent), monitor_(monitor) {
  // names is in the same order as the tiles returned by sessionInsightTiles, so card i gets both
  // name i and tile i.
  setObjectName(QStringLiteral("overview.sessionInsights"));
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
      cards_[index] = new SummaryCard(QString(), QString(), QString(), this);
      cards_[index]->setObjectName(QStringLiteral("overview.insight.") +
                                   QString::fromLatin1(names[index]));
      row->addWidget(cards_[index], 1, Qt::AlignTop);
    }
    lines->addLayout(row);
  }
}

// All six tiles are rebuilt and handed to their cards on every call.
void SessionInsightsSection::sync(const SystemSnapshot &snapshot) {
  const std::array<InsightTile, 6> tiles = sessionInsightTiles(
      snapshot, monitor_.sessionInsights(), monitor_.activityLog(), monitor_.remoteHealth(),
      monitor_.protectedAppNames(), QLocale(), monitor_.services().timeZone);
  for (std::size_t i = 0; i < tiles.size(); ++i)
    cards_[i]->setContent(tiles[i].title, tiles[i].value, tiles[i].detail);
}
