/*
 * Builds the Settings page as three blocks: a hub of buttons that call SystemMonitor actions, a
 * panel with one switch per automation rule, and a connection card with two more action buttons.
 * The rule rows come from a static table that pairs each switch with the monitor getter it shows
 * and the property whose change notification refreshes it. sync reads every getter through that
 * table and sets only the switches that differ, with their signals blocked. A click goes to the
 * setter matching the row's index and is followed by sync, so a switch always ends up showing what
 * the store holds.
 */
#include "ui/workspaces/settings_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "monitor/system_monitor.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/switch_toggle.h"

namespace {

using Style = SystemStyle::TextStyle;

// One rule switch: its object name, title, caption, the SystemMonitor getter it shows (a const
// member pointer returning const bool&) and the property whose change notification refreshes it.
struct RuleRow {
  const char *identifier;
  const char *title;
  const char *caption;
  const bool &(SystemMonitor::*shows)() const;
  SystemMonitor::Property property;
};

// Order matters: index i is both rules_[i] and the setter the click handler picks (0 auto-select,
// 1 auto-purge, 2 auto-scan), so reordering this table without that if chain sends clicks to the
// wrong setter. The table is a function-local static, built on first call.
const std::array<RuleRow, 3> &ruleRows() {
  static const std::array<RuleRow, 3> rows{{
      {"settings.autoSelect", "Auto-select safest top offender",
       "When load crosses the warning threshold, select a non-protected top app for review. "
       "Does not quit anything.",
       &SystemMonitor::autoSelectTopOffender, SystemMonitor::Property::autoSelectTopOffender},
      {"settings.autoPurge", "Auto-purge after sustained high memory",
       "Purges reclaimable file caches only after memory pressure stays high, with a 15-minute "
       "cooldown.",
       &SystemMonitor::autoPurgeSustainedMemory, SystemMonitor::Property::autoPurgeSustainedMemory},
      {"settings.autoScan", "Auto-scan Tailscale Macs",
       "Refreshes remote Mac health about every 15 minutes when online Tailnet Macs are "
       "available.",
       &SystemMonitor::autoScanRemoteMacs, SystemMonitor::Property::autoScanRemoteMacs},
  }};
  return rows;
}

struct PageButton {
  const char *identifier;
  const char *title;
  const char *symbol;
  // A member function with no arguments, called on the monitor passed to buttonRow.
  void (SystemMonitor::*action)();
};

// Buttons sit in a flow layout with spacing 8. The lambdas capture the monitor by reference and
// use the row as their context, so the connection ends with the row and the monitor has to outlive
// it.
QWidget *buttonRow(SystemMonitor &monitor, std::initializer_list<PageButton> buttons,
                   QWidget *parent) {
  auto *row = new QWidget(parent);
  auto *flow = new FlowLayout(row, 8);
  for (const PageButton &b : buttons) {
    QPushButton *button =
        labelledButton(QString::fromLatin1(b.title), QString::fromLatin1(b.symbol), row);
    button->setObjectName(QString::fromLatin1(b.identifier));
    flow->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, row,
                     [&monitor, action = b.action] { (monitor.*action)(); });
  }
  return row;
}

} // namespace

SettingsPage::SettingsPage(SystemMonitor &monitor, QWidget *parent)
    : WorkspacePage(parent), monitor_(monitor) {
  setObjectName(QStringLiteral("page.settings"));
  auto *blocks = new QVBoxLayout(this);
  blocks->setContentsMargins(0, 0, 0, 0);
  blocks->setSpacing(18);

  auto *hub =
      new WorkspaceCard(QStringLiteral("Configuration Hub"), QStringLiteral("gearshape"), this);
  hub->setObjectName(QStringLiteral("settings.hub"));
  hub->setSentence(QStringLiteral("Most configuration still lives in the native Settings sheet "
                                  "so it can also be opened from Tarnwick > Settings."));
  // Opening the sheet keeps whichever tab it showed last.
  hub->addWidget(buttonRow(
      monitor_,
      {{"settings.openSettings", "Open Settings", "gearshape", &SystemMonitor::openSettings},
       {"settings.setupWizard", "Setup Wizard", "list.bullet.clipboard",
        &SystemMonitor::openSetupWizard},
       {"settings.install", "Install", "square.and.arrow.down",
        &SystemMonitor::installToApplications}},
      hub));
  blocks->addWidget(hub);

  auto *rules = innerPanel(12, this);
  rules->setObjectName(QStringLiteral("settings.rules"));
  auto *ruleStack = new QVBoxLayout(rules);
  ruleStack->setContentsMargins(0, 0, 0, 0);
  ruleStack->setSpacing(12);
  for (std::size_t i = 0; i < ruleRows().size(); ++i) {
    const RuleRow &rule = ruleRows()[i];
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *label = new QVBoxLayout;
    label->setSpacing(2);
    auto *title = new QLabel(QString::fromLatin1(rule.title), rules);
    title->setTextFormat(Qt::PlainText);
    QFont medium = SystemStyle::font(Style::Body);
    medium.setWeight(QFont::Medium);
    title->setFont(medium);
    label->addWidget(title);
    auto *caption = wrappingLabel(QString::fromLatin1(rule.caption), Style::Body, true, rules);
    label->addWidget(caption);
    row->addLayout(label, 1);
    auto *toggle = new SwitchToggle(rules);
    toggle->setObjectName(QString::fromLatin1(rule.identifier));
    toggle->setAccessibleName(QString::fromLatin1(rule.title));
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    ruleStack->addLayout(row);
    // Kept by index so sync can reach the switch through the same table position.
    rules_[i] = toggle;
    // The switch never writes the property: it asks the store and then shows
    // what the store holds, so a refusal springs back at once.
    connect(toggle, &SwitchToggle::clicked, this, [this, toggle, i] {
      // isChecked already holds the flipped state the user asked for; sync afterwards puts back
      // the store's value if the setter did not take it.
      const bool on = toggle->isChecked();
      if (i == 0) monitor_.setAutoSelectTopOffender(on);
      if (i == 1) monitor_.setAutoPurgeSustainedMemory(on);
      if (i == 2) monitor_.setAutoScanRemoteMacs(on);
      sync();
    });
  }
  blocks->addWidget(rules);

  auto *connection =
      new WorkspaceCard(QStringLiteral("Connection Setup"), QStringLiteral("network"), this);
  connection->setObjectName(QStringLiteral("settings.connection"));
  connection->setSentence(
      QStringLiteral("Remote Mac access uses Tailscale plus SSH. Keep the SSH user and public "
                     "key setup in Settings, then verify each Mac in Remote Macs."));
  connection->addWidget(buttonRow(monitor_,
                                  {{"settings.copyPublicKey", "Copy Public Key", "key.horizontal",
                                    &SystemMonitor::copyLocalPublicKey},
                                   {"settings.exportSetupScript", "Export Setup Script", "terminal",
                                    &SystemMonitor::exportRemoteSetupScript}},
                                  connection));
  blocks->addWidget(connection);

  // A rule changed elsewhere (the settings sheet, the menu-bar panel) shows
  // here at once.
  connect(&monitor_, &SystemMonitor::changed, this, [this](SystemMonitor::Property property) {
    // Only a change to one of the three rule properties restates the switches; every other
    // property notification is ignored.
    for (const RuleRow &rule : ruleRows())
      if (rule.property == property) sync();
  });
  // Sets the switches from the store before the page is first shown.
  sync();
}

void SettingsPage::sync() {
  for (std::size_t i = 0; i < ruleRows().size(); ++i) {
    // Calls the row's getter through its member pointer on this page's monitor.
    const bool on = (monitor_.*ruleRows()[i].shows)();
    // An unchanged switch is skipped, so only switches out of step are touched.
    if (rules_[i]->isChecked() == on) continue;
    // Blocks the switch's signals while it is set, so a store-driven update does not reach
    // listeners as a state change.
    const QSignalBlocker quiet(rules_[i]);
    rules_[i]->setChecked(on);
  }
}
