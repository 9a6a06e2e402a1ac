/*
 * Builds the AI settings tab and keeps it in step with the monitor. Each field and toggle reads
 * and writes the monitor through getter and setter closures; each button or picker handler calls a
 * monitor action and then sync. sync re-derives the key status text and colour, the enabled state
 * of the key controls, the bound fields and toggles, and the selected autonomy segment, so the tab
 * holds no setting of its own beyond widget state.
 */
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "monitor/system_monitor.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/theme.h"
#include "ui/settings/settings_controls.h"
#include "ui/settings/settings_tabs.h"

namespace {

QString modeName(AIAutonomyMode mode) {
  // Each autonomy segment is identified by this prefix followed by the mode's raw value.
  return QStringLiteral("settings.ai.autonomy.") + rawValue(mode);
}

} // namespace

AISettingsTab::AISettingsTab(SystemMonitor &monitor, QWidget *parent)
    : SettingsTab(parent), monitor_(monitor) {
  auto *stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  auto *card = new SettingsSection(QStringLiteral("AI Intelligence"),
                                   QStringLiteral("settings.card.ai"), this);
  stack->addWidget(card);

  // Whether a key is stored; the key itself is never shown anywhere.
  auto *status = new QHBoxLayout;
  keyStatus_ = new QLabel(card);
  keyStatus_->setObjectName(QStringLiteral("settings.ai.key-status"));
  // Plain text keeps a keyring problem message from being read as markup.
  keyStatus_->setTextFormat(Qt::PlainText);
  status->addWidget(keyStatus_);
  status->addStretch(1);
  removeKey_ = new QPushButton(QStringLiteral("Remove Key"), card);
  removeKey_->setObjectName(QStringLiteral("settings.ai.remove-key"));
  markDestructive(removeKey_, true);
  // Removing the key is followed by sync so the status line and button states reflect the monitor
  // at once.
  connect(removeKey_, &QPushButton::clicked, this, [this] {
    monitor_.removeOpenAIKey();
    sync();
  });
  status->addWidget(removeKey_);
  card->addRow(status);

  keyField_ = new BoundField(
      QStringLiteral("Paste OpenAI API key"), QStringLiteral("settings.ai.key-field"),
      [this] { return monitor_.openAIKeyInput(); },
      [this](const QString &text) { monitor_.assignOpenAIKeyInput(text); }, card);
  keyField_->setAccessibleName(QStringLiteral("OpenAI API key"));
  // Password echo and the input hints keep the typed key masked and out of prediction and
  // automatic capitals.
  keyField_->setEchoMode(QLineEdit::Password);
  keyField_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                 Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
  card->addItem(keyField_);

  auto *controlsRow = new QWidget(card);
  controlsRow->setObjectName(QStringLiteral("settings.ai.key-controls"));
  auto *controls = new FlowLayout(controlsRow);
  controls->setContentsMargins(0, 0, 0, 0);
  saveKey_ = labelledButton(QStringLiteral("Save Key"), QStringLiteral("key"), controlsRow);
  saveKey_->setObjectName(QStringLiteral("settings.ai.save-key"));
  connect(saveKey_, &QPushButton::clicked, this, [this] {
    monitor_.saveOpenAIKey();
    sync();
  });
  controls->addWidget(saveKey_);
  model_ = new BoundField(
      QStringLiteral("Model"), QStringLiteral("settings.ai.model"),
      [this] { return monitor_.openAIModel(); },
      [this](const QString &text) { monitor_.updateOpenAIModel(text); }, controlsRow);
  model_->setAccessibleName(QStringLiteral("Model"));
  model_->setFixedWidth(180);
  controls->addWidget(model_);
  auto *safeActions = new BoundToggle(
      QStringLiteral("Allow AI safe actions"), QStringLiteral("settings.ai.safe-actions"),
      [this] { return monitor_.aiSafeActionsEnabled(); },
      [this](bool on) { monitor_.setAISafeActionsEnabled(on); }, controlsRow);
  controls->addWidget(safeActions);
  // toggles_ collects the three bound toggles (safe actions, redact and preview) so sync can
  // refresh them in one loop.
  toggles_ << safeActions;
  card->addItem(controlsRow);

  card->addItem(settingsCaption(
      QStringLiteral("Default model is gpt-5.6-luna for efficient analysis. The key is stored in "
                     "the desktop keyring (the Secret Service) and is never included in reports."),
      QStringLiteral("settings.ai.key-note"), card));

  auto *redact = new BoundToggle(
      QStringLiteral("Redact process details before AI analysis"),
      QStringLiteral("settings.ai.redact"), [this] { return monitor_.aiRedactProcessDetails(); },
      [this](bool on) { monitor_.setAIRedactProcessDetails(on); }, card);
  card->addItem(redact);
  auto *preview = new BoundToggle(
      QStringLiteral("Require preview confirmation before AI analysis"),
      QStringLiteral("settings.ai.require-preview"), [this] { return monitor_.aiRequirePreview(); },
      [this](bool on) { monitor_.setAIRequirePreview(on); }, card);
  card->addItem(preview);
  toggles_ << redact << preview;

  autonomy_ = new SegmentedPicker(QStringLiteral("Advisor Autonomy"), card);
  autonomy_->setObjectName(QStringLiteral("settings.ai.autonomy"));
  // Segments are added in allAIAutonomyModes order, so a segment's index equals the mode's
  // position in that list; the activated handler and sync both rely on this.
  for (AIAutonomyMode mode : allAIAutonomyModes)
    autonomy_->addSegment(title(mode), modeName(mode));
  connect(autonomy_, &SegmentedPicker::activated, this, [this](int index) {
    // An index outside the list is ignored, and the following sync puts the picker back on the
    // monitor's current mode.
    if (index >= 0 && index < static_cast<int>(allAIAutonomyModes.size()))
      monitor_.setAIAutonomyMode(allAIAutonomyModes[static_cast<std::size_t>(index)]);
    sync();
  });
  card->addItem(autonomy_);
  autonomyDetail_ = settingsCaption(QString(), QStringLiteral("settings.ai.autonomy-detail"), card);
  card->addItem(autonomyDetail_);

  auto *copyPreview = labelledButton(QStringLiteral("Copy AI Payload Preview"),
                                     QStringLiteral("doc.text.magnifyingglass"), card);
  copyPreview->setObjectName(QStringLiteral("settings.ai.copy-preview"));
  connect(copyPreview, &QPushButton::clicked, this, [this] { monitor_.copyAIPayloadPreview(); });
  auto *copyRow = new QHBoxLayout;
  copyRow->addWidget(copyPreview);
  copyRow->addStretch(1);
  card->addRow(copyRow);
  stack->addStretch(1);
  sync();
}

void AISettingsTab::sync() {
  const bool saved = monitor_.openAIKeySaved();
  // While the keychain has yet to answer a save or a removal, neither can be
  // asked again and the key being saved cannot be edited.
  const bool busy = monitor_.openAIKeyBusy();
  // A keyring that could not say is not reported as holding no key.
  const QString problem = monitor_.openAIKeyProblem();
  // The status text is chosen in order: waiting while busy, saved when a key is held, otherwise
  // the problem text if there is one, else "No OpenAI key saved".
  if (busy)
    setLabelText(keyStatus_, QStringLiteral("Waiting for the keyring…"));
  else if (saved)
    setLabelText(keyStatus_, QStringLiteral("OpenAI key saved in the keyring"));
  else
    setLabelText(keyStatus_, problem.isEmpty() ? QStringLiteral("No OpenAI key saved") : problem);
  // The colour is secondary while busy, good when a key is saved and warning otherwise, including
  // when a problem is shown.
  const QColor statusColor =
      busy ? SystemStyle::secondary() : (saved ? TarnTheme::good() : TarnTheme::warning());
  // The palette is compared first so the foreground is set only when the colour actually changes.
  if (keyStatus_->palette().color(QPalette::WindowText) != statusColor)
    setForeground(keyStatus_, statusColor);
  // Removing is possible only with a saved key and no request outstanding.
  if (removeKey_->isEnabled() != (saved && !busy)) removeKey_->setEnabled(saved && !busy);

  keyField_->sync();
  if (keyField_->isEnabled() == busy) keyField_->setEnabled(!busy);
  // A key made only of spaces counts as empty, so Save stays disabled for input such as "   ".
  const bool typed = !monitor_.openAIKeyInput().trimmed().isEmpty();
  if (saveKey_->isEnabled() != (typed && !busy)) saveKey_->setEnabled(typed && !busy);
  model_->sync();
  for (BoundToggle *toggle : toggles_)
    toggle->sync();

  const AIAutonomyMode mode = monitor_.aiAutonomyMode();
  // A mode missing from allAIAutonomyModes leaves the picker's selection as it was.
  for (std::size_t i = 0; i < allAIAutonomyModes.size(); ++i)
    if (allAIAutonomyModes[i] == mode) autonomy_->setCurrentIndex(static_cast<int>(i));
  setLabelText(autonomyDetail_, detail(mode));
}
