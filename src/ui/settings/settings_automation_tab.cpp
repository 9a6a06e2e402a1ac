/*
 * Builds the Automation tab: a card of three rule toggles and a Disk Autopilot card with an enable
 * toggle, a caption, three step sliders and a review button. Each control reads and writes one
 * SystemMonitor setting through a pair of lambdas. The toggles and sliders are kept in toggles_
 * and sliders_ so that sync() can ask each of them to re-read the store; the review button holds
 * no state and is not refreshed. The static text helpers format the number beside each slider, and
 * the slider also uses them to size that text to its widest end.
 */
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "actions/disk_autopilot_safety_policy.h"
#include "model/values.h"
#include "monitor/system_monitor.h"
#include "ui/kit/kit_widgets.h"
#include "ui/settings/settings_controls.h"
#include "ui/settings/settings_tabs.h"

namespace {

// The value truncated toward zero to a whole number. A stored value that is not
// a finite number shows as such ("nan", "inf") rather than as a made-up 0.
QString wholeNumber(double value) {
  // Adding 0.0 turns the negative zero that std::trunc gives for inputs between -1 and 0 into
  // positive zero, so -0.4 is passed on as 0.0 rather than -0.0.
  return formatFixed(std::trunc(value) + 0.0, 0);
}

} // namespace

QString AutomationSettingsTab::minimumFreeText(double gigabytes) {
  return wholeNumber(gigabytes) + QStringLiteral(" GB free");
}

QString AutomationSettingsTab::cacheAgeText(double days) {
  return wholeNumber(days) + QStringLiteral(" days");
}

QString AutomationSettingsTab::maxPerRunText(double gigabytes) {
  // Finite values use the user's locale with one decimal, so 1.5 reads "1.5 GB" under an English
  // locale and "1,5 GB" under a German one; infinity and NaN go to formatFixed instead.
  const QString number =
      std::isfinite(gigabytes) ? QLocale().toString(gigabytes, 'f', 1) : formatFixed(gigabytes, 1);
  return number + QStringLiteral(" GB");
}

AutomationSettingsTab::AutomationSettingsTab(SystemMonitor &monitor, QWidget *parent)
    : SettingsTab(parent), monitor_(monitor) {
  auto *stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(18);

  // The store refuses to switch a rule on under the emergency stop; the
  // toggle then shows it off again.
  auto *rules = new SettingsSection(QStringLiteral("Auto Rules"),
                                    QStringLiteral("settings.card.auto-rules"), this);
  stack->addWidget(rules);
  // Each entry pairs a label and object name with a read and a set lambda on the monitor; the loop
  // below turns every entry, in this order, into a BoundToggle.
  const struct {
    const char *title;
    const char *name;
    std::function<bool()> read;
    std::function<void(bool)> set;
  } ruleToggles[] = {
      {"Auto-select safest top offender", "settings.automation.auto-select",
       [this] { return monitor_.autoSelectTopOffender(); },
       [this](bool on) { monitor_.setAutoSelectTopOffender(on); }},
      {"Auto-purge after sustained high memory", "settings.automation.auto-purge",
       [this] { return monitor_.autoPurgeSustainedMemory(); },
       [this](bool on) { monitor_.setAutoPurgeSustainedMemory(on); }},
      {"Auto-scan Tailscale Macs", "settings.automation.auto-scan",
       [this] { return monitor_.autoScanRemoteMacs(); },
       [this](bool on) { monitor_.setAutoScanRemoteMacs(on); }},
  };
  for (const auto &rule : ruleToggles) {
    auto *toggle = new BoundToggle(QString::fromUtf8(rule.title), QString::fromUtf8(rule.name),
                                   rule.read, rule.set, rules);
    rules->addItem(toggle);
    toggles_ << toggle;
  }

  auto *autopilot = new SettingsSection(QStringLiteral("AI Disk Autopilot"),
                                        QStringLiteral("settings.card.disk-autopilot"), this);
  stack->addWidget(autopilot);
  auto *enabled = new BoundToggle(
      QStringLiteral("Enable Disk Autopilot"), QStringLiteral("settings.autopilot.enabled"),
      [this] { return monitor_.diskAutopilotEnabled(); },
      [this](bool on) { monitor_.setDiskAutopilotEnabled(on); }, autopilot);
  autopilot->addItem(enabled);
  toggles_ << enabled;
  autopilot->addItem(settingsCaption(
      QStringLiteral("Uses the Advisor autonomy mode above. Apprentice prepares reviews, Trusted "
                     "keeps execution manual, and Autopilot may act only after 3 successful "
                     "reviewed disk cleanups reach 75% trust."),
      QStringLiteral("settings.autopilot.caption"), autopilot));

  // Positions run in steps of 5 from the policy's minimum to its maximum free space; if that span
  // is not a multiple of 5, rounding either makes the last position fall short of the maximum or
  // lets StepSlider::valueAt cap it there.
  sliders_ << new StepSlider(
      QStringLiteral("Act below"), QStringLiteral("settings.autopilot.act-below"),
      {DiskAutopilotSafetyPolicy::minimumFreeSpaceGB, DiskAutopilotSafetyPolicy::maximumFreeSpaceGB,
       5},
      90, [this] { return monitor_.diskMinimumFreeGB(); },
      [this](double value) { monitor_.setDiskMinimumFreeGB(value); }, &minimumFreeText, autopilot);
  sliders_ << new StepSlider(
      QStringLiteral("Minimum cache age"), QStringLiteral("settings.autopilot.cache-age"),
      {7, 90, 1}, 70, [this] { return monitor_.diskCleanupAgeDays(); },
      [this](double value) { monitor_.setDiskCleanupAgeDays(value); }, &cacheAgeText, autopilot);
  // Four positions, 0 to 3, stand for 0.5, 1.0, 1.5 and 2.0 GB; a stored 1.3 puts the knob on
  // position 2, but its text still reads 1.3.
  sliders_ << new StepSlider(
      QStringLiteral("Maximum per run"), QStringLiteral("settings.autopilot.max-per-run"),
      {0.5, 2.0, 0.5}, 70, [this] { return monitor_.diskMaxCleanupGB(); },
      [this](double value) { monitor_.setDiskMaxCleanupGB(value); }, &maxPerRunText, autopilot);
  // The sliders were built with the card as parent but are placed only here, so the order of
  // sliders_ is the order on screen.
  for (StepSlider *slider : sliders_)
    autopilot->addItem(slider);

  // Never disabled: a second press while a scan runs starts another scan,
  // and the store presents each result as it arrives.
  auto *review = labelledButton(QStringLiteral("Review Eligible Cache Files"),
                                QStringLiteral("internaldrive"), autopilot);
  review->setObjectName(QStringLiteral("settings.autopilot.review"));
  connect(review, &QPushButton::clicked, this, [this] { monitor_.reviewEligibleCacheFiles(); });
  auto *reviewRow = new QHBoxLayout;
  reviewRow->addWidget(review);
  reviewRow->addStretch(1);
  autopilot->addRow(reviewRow);
  stack->addStretch(1);
}

// Each control compares the store with the value it last showed and redraws only on a change, so
// calling this often is cheap and leaves a dragged slider alone.
void AutomationSettingsTab::sync() {
  for (BoundToggle *toggle : toggles_)
    toggle->sync();
  for (StepSlider *slider : sliders_)
    slider->sync();
}
