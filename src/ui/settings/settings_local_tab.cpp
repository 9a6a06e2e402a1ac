/*
 * Builds the Local Mac tab: one card holding two wrapping rows of one-shot buttons and a toggle
 * for the action buttons in notifications. The buttons only forward a click to the monitor or the
 * update checker and keep no state, so sync() refreshes just the toggle.
 */
#include <QPushButton>
#include <QVBoxLayout>

#include "monitor/system_monitor.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/update_check.h"
#include "ui/settings/settings_controls.h"
#include "ui/settings/settings_tabs.h"

namespace {

// One button's label, object name and click action for buttonRow.
struct ButtonEntry {
  const char *title;
  const char *name;
  std::function<void()> action;
};

// A row of plain buttons that wraps instead of widening the sheet.
QWidget *buttonRow(const QString &name, const QList<ButtonEntry> &buttons, QWidget *parent) {
  auto *row = new QWidget(parent);
  row->setObjectName(name);
  auto *flow = new FlowLayout(row);
  flow->setContentsMargins(0, 0, 0, 0);
  for (const ButtonEntry &entry : buttons) {
    auto *button = new QPushButton(QString::fromUtf8(entry.title), row);
    button->setObjectName(QString::fromUtf8(entry.name));
    // With the row as context, each connection is tied to the row's lifetime; the action is copied
    // into the connection.
    QObject::connect(button, &QPushButton::clicked, row, entry.action);
    flow->addWidget(button);
  }
  return row;
}

} // namespace

LocalSettingsTab::LocalSettingsTab(SystemMonitor &monitor, UpdateCheck &updates, QWidget *parent)
    : SettingsTab(parent), monitor_(monitor), updates_(updates) {
  auto *stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  auto *card = new SettingsSection(QStringLiteral("Startup And Layout"),
                                   QStringLiteral("settings.card.local"), this);
  stack->addWidget(card);

  // Each button makes one call; the store and the updater report the outcome.
  QWidget *startup = buttonRow(QStringLiteral("settings.local.startup-buttons"),
                               {{"Install to Applications", "settings.local.install",
                                 [this] { monitor_.installToApplications(); }},
                                {"Enable Launch at Login", "settings.local.enable-login",
                                 [this] { monitor_.enableLaunchAtLogin(); }},
                                {"Disable Launch at Login", "settings.local.disable-login",
                                 [this] { monitor_.disableLaunchAtLogin(); }},
                                {"Check for Updates\u2026", "settings.local.check-updates",
                                 [this] { updates_.checkForUpdates(); }}},
                               card);
  // Says what a check does in this build, which may have no feed at all: the
  // program's own sentence, not data, so it needs no escaping.
  startup->findChild<QPushButton *>(QStringLiteral("settings.local.check-updates"))
      ->setToolTip(updates_.checkDescription());
  card->addItem(startup);

  card->addItem(buttonRow(
      QStringLiteral("settings.local.layout-buttons"),
      {{"Setup Wizard", "settings.local.setup-wizard", [this] { monitor_.openSetupWizard(); }},
       {"Expand All Sections", "settings.local.expand-sections",
        [this] { monitor_.expandAllDashboardSections(); }},
       {"Collapse All Sections", "settings.local.collapse-sections",
        [this] { monitor_.collapseAllDashboardSections(); }}},
      card));

  // Kept as a member because it is the only control on this tab whose state sync() has to refresh.
  notificationActions_ = new BoundToggle(
      QStringLiteral("Show action buttons in warning notifications"),
      QStringLiteral("settings.local.notification-actions"),
      [this] { return monitor_.notificationsIncludeActions(); },
      [this](bool on) { monitor_.setNotificationsIncludeActions(on); }, card);
  card->addItem(notificationActions_);
  stack->addStretch(1);
}

void LocalSettingsTab::sync() {
  notificationActions_->sync();
}
