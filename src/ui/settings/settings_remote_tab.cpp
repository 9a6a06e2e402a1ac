#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "monitor/system_monitor.h"
#include "ui/kit/kit_widgets.h"
#include "ui/settings/settings_controls.h"
#include "ui/settings/settings_tabs.h"

RemoteSettingsTab::RemoteSettingsTab(SystemMonitor &monitor, QWidget *parent)
    : SettingsTab(parent), monitor_(monitor) {
  auto *stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  auto *card = new SettingsSection(QStringLiteral("Remote Access"),
                                   QStringLiteral("settings.card.remote"), this);
  stack->addWidget(card);

  auto *userRow = new QWidget(card);
  userRow->setObjectName(QStringLiteral("settings.remote.user-row"));
  auto *row = new FlowLayout(userRow);
  row->setContentsMargins(0, 0, 0, 0);
  auto *label = new QLabel(QStringLiteral("SSH User"), userRow);
  label->setTextFormat(Qt::PlainText);
  row->addWidget(label);
  // The store validates every edit and keeps the trimmed name, or refuses it
  // and keeps the previous one; the field shows what it kept.
  sshUser_ = new BoundField(
      QStringLiteral("remote username"), QStringLiteral("settings.remote.ssh-user"),
      [this] { return monitor_.sshUsername(); },
      [this](const QString &text) { monitor_.updateSSHUsername(text); }, userRow);
  sshUser_->setFixedWidth(200);
  // The label names the field for a screen reader.
  label->setBuddy(sshUser_);
  row->addWidget(sshUser_);
  // The wrapping row tops its items; the label sits level with the field.
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setMinimumHeight(sshUser_->sizeHint().height());
  auto *copyKey =
      labelledButton(QStringLiteral("Copy Public Key"), QStringLiteral("key.horizontal"), userRow);
  copyKey->setObjectName(QStringLiteral("settings.remote.copy-public-key"));
  connect(copyKey, &QPushButton::clicked, this, [this] { monitor_.copyLocalPublicKey(); });
  row->addWidget(copyKey);
  card->addItem(userRow);

  keyStatus_ = settingsCaption(monitor_.localPublicKeyStatus(),
                               QStringLiteral("settings.remote.key-status"), card);
  card->addItem(keyStatus_);
  stack->addStretch(1);
  sync();
}

void RemoteSettingsTab::sync() {
  sshUser_->sync();
  setLabelText(keyStatus_, monitor_.localPublicKeyStatus());
}
