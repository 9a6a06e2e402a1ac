#pragma once

// The five tabs of the settings sheet. Each holds its cards, reads the store
// on sync() and changes it only through the store's operations (or, where a
// setting has no operation of its own, its published property).

#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>

class BoundField;
class BoundToggle;
class QLabel;
class QPushButton;
class SegmentedPicker;
class StepSlider;
class SystemMonitor;
class UpdateCheck;

class SettingsTab : public QWidget {
  Q_OBJECT
public:
  using QWidget::QWidget;
  virtual void sync() = 0;
};

// "AI": the key, the model, the privacy switches and the autonomy mode.
class AISettingsTab : public SettingsTab {
  Q_OBJECT
public:
  AISettingsTab(SystemMonitor &monitor, QWidget *parent = nullptr);
  void sync() override;

private:
  SystemMonitor &monitor_;
  QLabel *keyStatus_;
  QPushButton *removeKey_;
  BoundField *keyField_;
  QPushButton *saveKey_;
  BoundField *model_;
  QList<BoundToggle *> toggles_;
  SegmentedPicker *autonomy_;
  QLabel *autonomyDetail_;
};

// "Remote": the SSH user and this machine's public key.
class RemoteSettingsTab : public SettingsTab {
  Q_OBJECT
public:
  RemoteSettingsTab(SystemMonitor &monitor, QWidget *parent = nullptr);
  void sync() override;

private:
  SystemMonitor &monitor_;
  BoundField *sshUser_;
  QLabel *keyStatus_;
};

// "Local Mac": installation, login item, updates, the wizard, the overview's
// layout and the notification buttons.
class LocalSettingsTab : public SettingsTab {
  Q_OBJECT
public:
  LocalSettingsTab(SystemMonitor &monitor, UpdateCheck &updates, QWidget *parent = nullptr);
  void sync() override;

private:
  SystemMonitor &monitor_;
  UpdateCheck &updates_;
  BoundToggle *notificationActions_;
};

// "Automation": the three rules of the sampling loop and Disk Autopilot.
class AutomationSettingsTab : public SettingsTab {
  Q_OBJECT
public:
  AutomationSettingsTab(SystemMonitor &monitor, QWidget *parent = nullptr);
  void sync() override;

  // The texts beside the sliders.
  static QString minimumFreeText(double gigabytes);
  static QString cacheAgeText(double days);
  static QString maxPerRunText(double gigabytes);

private:
  SystemMonitor &monitor_;
  QList<BoundToggle *> toggles_;
  QList<StepSlider *> sliders_;
};

// "Safety": the emergency stop, the Never Quit list and the guardrails.
class SafetySettingsTab : public SettingsTab {
  Q_OBJECT
public:
  SafetySettingsTab(SystemMonitor &monitor, QWidget *parent = nullptr);
  void sync() override;

  // The Never Quit names in code-point order, or the empty-list sentence.
  static QString neverQuitText(const QSet<QString> &names);

private:
  SystemMonitor &monitor_;
  QLabel *stopTitle_;
  QLabel *stopDetail_;
  QPushButton *stopButton_;
  QLabel *neverQuit_;
};
