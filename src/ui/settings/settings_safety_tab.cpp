/*
 * Builds the Safety tab: an emergency-stop panel whose title, detail, button text and button style
 * follow the monitor's stop state, then the Never Quit list and a fixed guardrails caption. The
 * constructor leaves the changing texts empty and fills them by calling sync(), which the button
 * handler also calls after it toggles the stop. The guardrails caption includes the caches folder
 * only once, at construction, and sync() does not refresh it.
 */
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "monitor/system_monitor.h"
#include "sampling/sort_orders.h"
#include "sampling/stable_merge_sort.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/theme.h"
#include "ui/settings/settings_controls.h"
#include "ui/settings/settings_tabs.h"

QString SafetySettingsTab::neverQuitText(const QSet<QString> &names) {
  if (names.isEmpty()) return QStringLiteral("No custom app groups are protected yet.");
  // A QSet has no order and no duplicates; copying it into a list and sorting it gives a steady
  // text, so {"Zoom", "Mail", "Arc"} becomes "Arc, Mail, Zoom".
  QStringList sorted(names.begin(), names.end());
  stableMergeSort(sorted, StringOrder{});
  return sorted.join(QStringLiteral(", "));
}

SafetySettingsTab::SafetySettingsTab(SystemMonitor &monitor, QWidget *parent)
    : SettingsTab(parent), monitor_(monitor) {
  auto *stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  auto *card = new SettingsSection(QStringLiteral("Never Quit And Guardrails"),
                                   QStringLiteral("settings.card.safety"), this);
  stack->addWidget(card);

  auto *panel = new QHBoxLayout;
  auto *texts = new QVBoxLayout;
  texts->setSpacing(3);
  stopTitle_ = new QLabel(card);
  stopTitle_->setObjectName(QStringLiteral("settings.safety.stop-title"));
  stopTitle_->setTextFormat(Qt::PlainText);
  stopTitle_->setFont(SystemStyle::sizedFont(12, QFont::DemiBold));
  texts->addWidget(stopTitle_);
  stopDetail_ = settingsCaption(QString(), QStringLiteral("settings.safety.stop-detail"), card);
  texts->addWidget(stopDetail_);
  // Stretch factor 1 gives the texts the spare width and leaves the button on the right.
  panel->addLayout(texts, 1);
  // Neither state asks for a confirmation: stopping must be immediate, and
  // resuming switches nothing back on.
  stopButton_ = new QPushButton(card);
  stopButton_->setObjectName(QStringLiteral("settings.safety.stop-button"));
  connect(stopButton_, &QPushButton::clicked, this, [this] {
    if (monitor_.automationEmergencyStopEngaged())
      monitor_.clearEmergencyStop();
    else
      monitor_.engageEmergencyStop();
    // Refreshing right after the call shows the new state without waiting for the next sync from
    // outside.
    sync();
  });
  panel->addWidget(stopButton_);
  card->addRow(panel);

  card->addItem(dividerLine(card));
  neverQuit_ = wrappingLabel(QString(), SystemStyle::TextStyle::Body, true, card);
  neverQuit_->setObjectName(QStringLiteral("settings.safety.never-quit"));
  card->addItem(neverQuit_);
  card->addItem(settingsCaption(
      QStringLiteral("AI cannot quit local or remote processes. Disk Autopilot is restricted to "
                     "old regular files in ") +
          monitor_.shownUserCachesFolder() +
          QStringLiteral(", moves them to Trash, and cannot touch Documents, Desktop, Downloads, "
                         "app data, or symlinks. Remote purge is disabled per Mac until enabled "
                         "in that Mac's profile."),
      QStringLiteral("settings.safety.guardrails"), card));
  stack->addStretch(1);
  sync();
}

void SafetySettingsTab::sync() {
  const bool engaged = monitor_.automationEmergencyStopEngaged();
  setLabelText(stopTitle_, engaged ? QStringLiteral("Emergency Stop Engaged")
                                   : QStringLiteral("Automation Emergency Stop"));
  setLabelText(stopDetail_,
               engaged ? QStringLiteral("All automatic actions are off. Resume returns to manual "
                                        "Apprentice mode and leaves every automation disabled.")
                       : QStringLiteral("Immediately disables automatic cleanup, purge, remote "
                                        "scans, and AI autonomous execution."));
  const QString buttonTitle =
      engaged ? QStringLiteral("Resume Manual Mode") : QStringLiteral("Emergency Stop");
  // Comparing first skips setText when the title is unchanged.
  if (stopButton_->text() != buttonTitle) stopButton_->setText(buttonTitle);
  // Only the Emergency Stop state is styled as destructive; the Resume Manual Mode button is not.
  markDestructive(stopButton_, !engaged);
  setLabelText(neverQuit_, neverQuitText(monitor_.protectedAppNames()));
}
