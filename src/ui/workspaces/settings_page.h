#pragma once

// The Settings page: a hub that opens the settings sheet and the setup
// wizard and installs the app, the three automation rules as switches that
// always show the store (a refused change springs back), and the two SSH
// setup actions for remote Macs.

#include <array>

#include "ui/workspaces/workspace_page.h"

class SwitchToggle;

class SettingsPage : public WorkspacePage {
  Q_OBJECT
public:
  explicit SettingsPage(SystemMonitor &monitor, QWidget *parent = nullptr);
  void sync() override;

private:
  SystemMonitor &monitor_;
  // Auto-select, auto-purge and auto-scan, in that order.
  std::array<SwitchToggle *, 3> rules_{};
};
