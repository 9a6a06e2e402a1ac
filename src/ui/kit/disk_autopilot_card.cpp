/*
 * Builds a card showing free disk space, cleanup trust, the cleanup rule and the largest measured
 * storage areas, and keeps it current from a SystemMonitor. The constructor creates every widget
 * once, including one row per slot of areaRows_, and wires the buttons to monitor calls: review
 * old cache files, measure storage areas, toggle the emergency stop and reveal an area. sync then
 * reads the monitor and the given snapshot and rewrites texts, colours and visibility in place,
 * hiding rows that have no area rather than destroying them. The reveal handlers look up their
 * area by row index at click time, so they act on the monitor's current list.
 */
#include "ui/kit/disk_autopilot_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/home_path.h"
#include "monitor/system_monitor.h"
#include "platform/clock.h"
#include "ui/kit/accessible_roles.h"
#include "ui/kit/card_parts.h"
#include "ui/kit/card_section_title.h"
#include "ui/kit/kept_progress_bar.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/label_slot.h"
#include "ui/kit/overview_cards_model.h"
#include "ui/kit/palette_follower.h"
#include "ui/kit/symbol_icon.h"
#include "ui/kit/theme.h"

namespace {
using Style = SystemStyle::TextStyle;
using namespace CardParts;
} // namespace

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
      trustBar_(new KeptProgressBar(this)),
      rules_(textLabel(this, identifier + QStringLiteral(".rules"),
                       SystemStyle::font(Style::Caption), SystemStyle::secondary(), true)),
      areas_(new QWidget(this)),
      areasEmpty_(textLabel(this, identifier + QStringLiteral(".areasEmpty"),
                            SystemStyle::font(Style::Caption), SystemStyle::secondary(), true)) {
  setObjectName(identifier);
  auto *stack = cardStack(this);
  stack->addWidget(
      new SectionTitle(QStringLiteral("Disk Autopilot"), QStringLiteral("internaldrive"), this));
  stack->addWidget(status_);

  review_->setObjectName(identifier + QStringLiteral(".review"));
  findOffenders_->setObjectName(identifier + QStringLiteral(".findOffenders"));
  emergency_->setObjectName(identifier + QStringLiteral(".emergency"));
  trustBar_->setObjectName(identifier + QStringLiteral(".trustBar"));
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
      "“Other (not measured or unreadable)” includes folders outside the measured areas (such as "
      "the rest of your home folder, other accounts' folders and the temporary folder), "
      "unreadable folders, and the file system's own records. Folders your account may not read "
      "are counted here; their permissions decide how complete the breakdown can be."));
  areasStack->addWidget(note);
  // All rows are built up front, one per slot of areaRows_, and each keeps its fixed rank i + 1
  // because row i always shows the monitor's i-th area.
  for (std::size_t i = 0; i < areaRows_.size(); ++i) {
    AreaRow &row = areaRows_[i];
    row.widget = new QWidget(areas_);
    // Only the row widget carries its index in its name; the labels inside every row share one
    // name per role, so they are told apart through their row.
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
    // The handler keeps the index, not an area, and rereads the list when clicked; the bound check
    // covers a list that has shrunk or emptied since the row was last shown.
    connect(row.reveal, &QPushButton::clicked, this, [this, i] {
      const QList<DiskStorageOffender> &areas = monitor_.diskStorageOffenders();
      if (static_cast<qsizetype>(i) < areas.size())
        monitor_.revealStorageArea(areas[static_cast<qsizetype>(i)]);
    });
  }
  stack->addWidget(areas_);

  // The status is set before the review starts, so the card shows the scanning text on its next
  // sync while the review runs.
  connect(review_, &QPushButton::clicked, this, [this] {
    monitor_.assignDiskAutopilotStatus(QStringLiteral("Scanning old user cache files…"));
    SystemMonitor *store = &monitor_;
    // The completion captures only the monitor, not the card, so presenting the plan does not go
    // through the card.
    monitor_.reviewOldCacheFiles(
        [store](const DiskCleanupPlan &plan) { store->presentDiskCleanupReview(plan); });
  });
  connect(findOffenders_, &QPushButton::clicked, this, [this] { monitor_.measureStorageAreas(); });
  // One button both engages and clears the stop, choosing by the state at click time; sync labels
  // it to match that same state.
  connect(emergency_, &QPushButton::clicked, this, [this] {
    if (monitor_.automationEmergencyStopEngaged())
      monitor_.clearEmergencyStop();
    else
      monitor_.engageEmergencyStop();
  });
}

// Fills every label from the current monitor state and the snapshot's disk figures, formatted in
// the default locale, and shows or hides the area rows to match the offender list.
void DiskAutopilotCard::sync(const SystemSnapshot &snapshot) {
  const QLocale locale;
  setLabelText(status_, monitor_.diskAutopilotStatus());
  setLabelText(free_, diskFreeText(snapshot.disk, locale));
  setLabelText(capacity_, diskCapacityText(snapshot.disk, locale));

  // Trust is worked out from the recorded trust history against the clock's current time; whether
  // it is unlocked picks one tint for both the label and the bar's highlight.
  const DiskTrust trust = diskTrust(monitor_.aiTrustRecords(), monitor_.services().clock->now());
  setLabelText(trust_, diskTrustLabel(trust));
  const QColor tint = trust.unlocked ? TarnTheme::good() : TarnTheme::warning();
  setTextColor(trust_, tint);
  setFollowedColour(trustBar_, {QPalette::Highlight}, tint);
  const int percent = clampToInt(trust.percent);
  if (trustBar_->value() != percent) trustBar_->setValue(percent);

  const bool scanning = monitor_.diskStorageScanInProgress();
  setButtonText(findOffenders_,
                scanning ? QStringLiteral("Scanning") : QStringLiteral("Find Offenders"));
  // The button is enabled exactly when no scan runs, and the call is made only when the two
  // disagree: with a scan running and the button still enabled, true == true, so it is disabled.
  if (findOffenders_->isEnabled() == scanning) findOffenders_->setEnabled(!scanning);
  const bool stopped = monitor_.automationEmergencyStopEngaged();
  setButtonText(emergency_,
                stopped ? QStringLiteral("Resume Manual Mode") : QStringLiteral("Emergency Stop"));
  // While the stop is off the button offers the stop, marked destructive and drawn red; once
  // engaged it offers resuming, in the primary colour, and the property is cleared.
  emergency_->setProperty("destructive", !stopped);
  setTextColor(emergency_, stopped ? SystemStyle::primary() : SystemStyle::red());

  setLabelText(rules_, diskRuleText(monitor_.diskCleanupAgeDays(), monitor_.diskMaxCleanupGB(),
                                    monitor_.shownUserCachesFolder()));

  const QList<DiskStorageOffender> &areas = monitor_.diskStorageOffenders();
  // The explanatory note shows only when no areas have been measured and the area list only when
  // some have; each call is made only when the widget's hidden state disagrees. With an empty list
  // and a hidden note, isHidden() is true and !isEmpty() is false, so the note is shown.
  if (areasEmpty_->isHidden() != !areas.isEmpty()) areasEmpty_->setVisible(areas.isEmpty());
  if (areas_->isHidden() == !areas.isEmpty()) areas_->setVisible(!areas.isEmpty());
  const QString &home = monitor_.services().homePath;
  // Rows past the end of the list are hidden and keep their old text; with four areas, rows 0 to 3
  // are filled and shown and rows 4 and 5 hidden, and any areas beyond the row count are not
  // shown.
  for (std::size_t i = 0; i < areaRows_.size(); ++i) {
    const AreaRow &row = areaRows_[i];
    const bool used = static_cast<qsizetype>(i) < areas.size();
    if (used) {
      const DiskStorageOffender &area = areas[static_cast<qsizetype>(i)];
      setElidedText(row.name, area.name);
      // The path is shown relative to the home path taken from the monitor's services.
      setElidedText(row.path, abbreviatingHome(area.path, home));
      setLabelText(row.size, storageAreaSizeText(area.bytes, locale));
    }
    if (row.widget->isHidden() == used) row.widget->setVisible(used);
  }
}
